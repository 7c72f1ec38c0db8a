// bench-libs: qv_app qv_bench_gui_support
// Figures of the main window's status icons: one forced update of the frame's
// icons (five sizes, badge drawn, icon bundle set; the tray icon is off), its
// parts (the five badged pictures alone), and as the peer the frame's plain
// application icons set without any badge, in the same run.
// Goal: a forced update under 2 ms.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <wx/image.h>

#include "app/MainWindow.h"
#include "app/status_icons.h"
#include "bench/support/gui_bench.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "engine/ScanScheduler.h"
#include "tests/app/MainWindowInspector.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/pictures.h"

namespace {

constexpr int kRounds = 200;

using qv::bench::pumpEvents;
using qv::bench::Timings;

// kRounds runs after one to warm up, in milliseconds.
Timings measure(const std::function<void()>& work) {
    std::vector<double> times;
    work();  // warm up
    for (int i = 0; i < kRounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(qv::bench::msSince(start));
    }
    return qv::bench::summarise(times);
}

void print(const char* what, const Timings& figures) {
    std::printf("%-48s median %7.3f ms  worst %7.3f ms\n", what, figures.median, figures.worst);
}

}  // namespace

int main(int argc, char** argv) {
    return qv::bench::runWithToolkit(argc, argv, [] {
        wxInitAllImageHandlers();
        auto config = std::make_shared<AppConfig>();  // defaults: no tray icon
        auto themes = std::make_shared<ThemeManager>();
        auto database = std::make_shared<DatabaseManager>();  // closed: no results, no targets
        auto* frame = new MainWindow("status icons bench", themes, config, database);
        frame->Show();
        pumpEvents();
        // Paused: the grey badge whatever the (empty) results.
        MainWindowInspector::scheduler(*frame).stop();
        frame->updateStatusIcons(true);

        print("updateStatusIcons(true), 5 sizes with badge", measure([&] { frame->updateStatusIcons(true); }));
        print("makeStatusIconBitmap, 5 sizes with badge", measure([] {
                  for (const int size : {16, 24, 32, 48, 64}) (void)makeStatusIconBitmap(size, 4);
              }));
        print("drawStatusBadge on a 64 px picture",
              measure([base = getAppBitmap(64)] { (void)drawStatusBadge(base, badgeGrey); }));
        print("peer: SetIcons(getAppIcons()), no badge", measure([&] { frame->SetIcons(getAppIcons()); }));

        frame->Destroy();
        pumpEvents();
    });
}
