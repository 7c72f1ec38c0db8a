// bench-libs: qv_app qv_test_gui_support qv_bench_gui_support PkgConfig::QV_GTK3 PkgConfig::QV_X11
//
// A language switch and a theme switch in the main window with 1000 targets
// x 10 services, each timed from the command to the end of the repaint it
// causes (the handler, the event loop's pending work, and the frame's
// repaint done at once). Goal: under 300 ms each. The peer, measured in the
// same run, is a bare wx frame with a menu bar of the same shape and a
// wxGrid of the same cells doing the nearest thing by hand: a new menu bar,
// new column titles, and a full repaint.
//
// The main window runs on a scripted sensor that holds its probes, in a
// private home (the switches write the settings file), on a private X server
// unless DISPLAY names one.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/menu.h>

#include "app/MainWindow.h"
#include "app/command_ids.h"
#include "bench/support/gui_bench.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/Service.h"
#include "core/Target.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "tests/app/MainWindowInspector.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/FakeSensor.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XServer.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTargets = 1000;
constexpr int kServices = 10;
constexpr int kRounds = 20;
constexpr double kGoalMs = 300.0;

using qv::bench::pumpEvents;
using qv::bench::Timings;

// Runs work kRounds times, each round ending with the window's repaint.
Timings measure(wxWindow& window, const std::function<void(int)>& work) {
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        work(round);
        pumpEvents();
        window.Refresh();
        window.Update();
        times.push_back(qv::bench::msSince(start));
    }
    return qv::bench::summarise(times);
}

void print(const char* what, const Timings& stats) {
    std::printf("  %-52s median %8.2f ms, max %8.2f ms\n", what, stats.median, stats.worst);
}

// Every text of the English file with "XX " in front, placeholders kept.
std::string prefixedLanguage(const std::string& english) {
    std::istringstream in(english);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == ';' || equals == std::string::npos) continue;
        std::string text = line.substr(equals + 1);
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        out << line.substr(0, equals) << "= XX " << text << "\n";
    }
    return out.str();
}

void fillTheStore() {
    TargetStore& store = TargetStore::instance();
    for (int t = 0; t < kTargets; ++t) {
        Target target;
        char name[32];
        std::snprintf(name, sizeof name, "host%04d", t);
        target.hostname = name;
        target.ipAddress = "127.0." + std::to_string(t / 250) + "." + std::to_string(t % 250 + 1);
        target.group = "group " + std::to_string(t % 10);
        for (int s = 0; s < kServices; ++s) {
            target.services.push_back(
                Service("svc" + std::to_string(s), Protocol::TCP, static_cast<std::uint16_t>(8000 + s), false));
        }
        store.addTarget(target);
    }
}

wxMenuBar* peerMenuBar(const char* prefix) {
    auto* bar = new wxMenuBar;
    const int counts[] = {6, 5, 16, 3};
    int id = 20000;
    for (int m = 0; m < 4; ++m) {
        auto* menu = new wxMenu;
        for (int i = 0; i < counts[m]; ++i) menu->Append(id++, wxString::Format("%s item %d", prefix, i));
        bar->Append(menu, wxString::Format("%s menu %d", prefix, m));
    }
    return bar;
}

void runPeer() {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "peer", wxDefaultPosition, wxSize(800, 600));
    auto* grid = new wxGrid(frame, wxID_ANY);
    const int columns = kServices + 2;
    grid->CreateGrid(kTargets, columns);
    grid->BeginBatch();
    for (int r = 0; r < kTargets; ++r) {
        for (int c = 0; c < columns; ++c) grid->SetCellValue(r, c, wxString::Format("r%d c%d", r, c));
    }
    grid->EndBatch();
    frame->SetMenuBar(peerMenuBar("en"));
    frame->Show();
    pumpEvents();

    const Timings relabel = measure(*frame, [&](int round) {
        const char* prefix = round % 2 == 0 ? "xx" : "en";
        wxMenuBar* old = frame->GetMenuBar();
        frame->SetMenuBar(peerMenuBar(prefix));
        delete old;
        grid->BeginBatch();
        for (int c = 0; c < columns; ++c) grid->SetColLabelValue(c, wxString::Format("%s column %d", prefix, c));
        grid->EndBatch();
        grid->ForceRefresh();
    });
    const Timings recolour = measure(*frame, [&](int round) {
        const wxColour colour = round % 2 == 0 ? wxColour(220, 235, 220) : wxColour(225, 228, 232);
        grid->BeginBatch();
        for (int r = 0; r < kTargets; ++r) {
            for (int c = 0; c < columns; ++c) grid->SetCellBackgroundColour(r, c, colour);
        }
        grid->EndBatch();
        grid->ForceRefresh();
    });
    std::printf("peer: bare frame, same-shaped menu bar, wxGrid %d x %d\n", kTargets, columns);
    print("new menu bar and column titles, repaint", relabel);
    print("every cell's background, repaint", recolour);
    frame->Destroy();
    pumpEvents();
}

}  // namespace

int main(int argc, char** argv) {
    qv::test::setUpPrivateEnvironment();
    qv::test::XServer server;
    if (std::getenv("DISPLAY") == nullptr) {
        std::string error;
        if (!server.start(error)) {
            std::fprintf(stderr, "no X server: %s\n", error.c_str());
            return 1;
        }
    }
    const int result = qv::bench::runWithToolkit(argc, argv, [] {
        const fs::path languages = qv::test::makeTempDir("lang");
        const std::string english = qv::test::readFile(qv::test::sourceDir() / "lang" / "en.lng");
        qv::test::writeFile(languages / "en.lng", english);
        qv::test::writeFile(languages / "xx.lng", prefixedLanguage(english));
        Translator& translator = Translator::instance();
        translator.loadLanguages(languages);
        translator.setLanguage("en");
        int englishId = 0;
        int otherId = 0;
        for (std::size_t position = 0; position < translator.languages().size(); ++position) {
            const int id = qv::kIdLanguageFirst + static_cast<int>(position);
            if (translator.languages()[position].code == "en") englishId = id;
            if (translator.languages()[position].code == "xx") otherId = id;
        }
        fillTheStore();

        auto config = std::make_shared<AppConfig>();
        auto themes = std::make_shared<ThemeManager>();
        auto database = std::make_shared<DatabaseManager>();  // never opened: no results
        auto desktop = std::make_shared<qv::test::FakeDesktopServices>();
        auto sensor = std::make_shared<qv::test::FakeSensor>();
        sensor->hold();  // the first pass stays in flight, quietly
        MainWindowSeams seams;
        seams.sensor = sensor;
        seams.probeWorkers = 2;
        auto* frame = new MainWindow("Quorvantile", themes, config, database, desktop, seams);
        frame->Show();
        pumpEvents();

        const auto send = [&](int id) {
            wxCommandEvent event(wxEVT_MENU, id);
            event.SetEventObject(frame);
            frame->ProcessWindowEvent(event);
        };
        wxCellViewDefaultDataSource* source = MainWindowInspector::gridSource(*frame);
        std::printf("main window: %d targets x %d services in the store; grid %u rows x %u columns\n", kTargets,
                    kServices, source->getRowCount(), source->getColumnCount());
        if (source->getRowCount() == 0) std::printf("  (the grid is empty: its fill is not built in yet)\n");

        const Timings language = measure(*frame, [&](int round) { send(round % 2 == 0 ? otherId : englishId); });
        const Timings theme =
            measure(*frame, [&](int round) { send(round % 2 == 0 ? qv::kIdThemeFirst + 2 : qv::kIdThemeFirst + 5); });
        print("language switch (en <-> xx), repaint", language);
        print("theme switch (Green <-> Slate), repaint", theme);
        // Where a language switch spends its time: its steps one by one.
        std::printf("  steps of the language switch:\n");
        print("  grid rebuild from the results held, repaint",
              measure(*frame, [&](int) { frame->refreshGrid(false); }));
        print("  toolbar state", measure(*frame, [&](int) { frame->updateToolbarState(); }));
        print("  paused state", measure(*frame, [&](int) { frame->updatePausedState(); }));
        print("  new menu bar (the old one freed)", measure(*frame, [&](int) {
                  wxMenuBar* old = frame->GetMenuBar();
                  frame->createMenuBar();
                  delete old;
              }));

        sensor->release();
        frame->Destroy();
        pumpEvents();

        runPeer();

        // Judged on the median: other work on a loaded machine can stretch a
        // single round; the maximum is printed above for a look.
        std::printf("goals (median): language switch under %.0f ms: %s; theme switch under %.0f ms: %s\n", kGoalMs,
                    language.median < kGoalMs ? "met" : "MISSED", kGoalMs, theme.median < kGoalMs ? "met" : "MISSED");
    });
    qv::test::tearDownPrivateEnvironment();
    return result;
}
