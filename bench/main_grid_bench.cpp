// bench-libs: qv_app qv_bench_gui_support
// Figures of the main window's grid, on a real window: a whole rebuild
// (refreshGrid(true)) at 100, 1000 and 5000 targets x 10 services, against
// wxGrid filling the same cells in the same run; a batch of 1000 results
// applied and painted; and the uptime reload over the last 7 days (mode 2) of
// the shared 10-million-row history. The engine runs, but its probes wait
// inside a sensor that holds them until the end, so no result of its own
// arrives. Run under a display (xvfb-run) with QV_BENCH_CACHE set.
// Goals: a rebuild at 1000 targets under 50 ms and within 3 x wxGrid's fill;
// a batch of 1000 results under 16 ms; the uptime reload under 100 ms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <wx/frame.h>
#include <wx/grid.h>

#include "app/MainWindow.h"
#include "bench/support/gui_bench.h"
#include "bench/support/history_fixture.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "tests/app/MainWindowInspector.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/FakeSensor.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/resource_paths.h"
#include "ui/toolkit/wxCellView.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kServices = 10;
constexpr int kRuns = 7;
constexpr int kBatch = 1000;

using qv::bench::pumpEvents;
using qv::bench::Timings;

Timings measure(int runs, const std::function<void()>& work) {
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        samples.push_back(qv::bench::msSince(start));
    }
    return qv::bench::summarise(samples);
}

void printStats(const char* what, const Timings& stats) {
    std::printf("  %-46s %8.2f ms median (best %.2f, worst %.2f)\n", what, stats.median, stats.best, stats.worst);
}

void fillStore(int targets) {
    TargetStore& store = TargetStore::instance();
    while (!store.targets().empty()) store.removeTarget(0);
    for (int t = 0; t < targets; ++t) {
        Target target;
        char name[32];
        std::snprintf(name, sizeof name, "host-%03d", t);
        target.hostname = name;
        target.ipAddress = "10." + std::to_string(t / 65536 % 256) + "." + std::to_string(t / 256 % 256) + "." +
                           std::to_string(t % 256);
        target.group = "group-" + std::to_string(t % 10);
        for (int s = 0; s < kServices; ++s) {
            target.services.push_back(
                Service(qv::bench::serviceName(s), Protocol::TCP, static_cast<std::uint16_t>(8000 + s), false));
        }
        store.addTarget(target);
    }
}

std::vector<ScanResult> resultBatch(int targets, int round) {
    std::vector<ScanResult> batch;
    batch.reserve(kBatch);
    for (int i = 0; i < kBatch; ++i) {
        ScanResult result;
        char name[32];
        std::snprintf(name, sizeof name, "host-%03d", i / kServices % targets);
        result.hostname = name;
        result.svcName = qv::bench::serviceName(i % kServices);
        result.protocol = Protocol::TCP;
        result.status = (i + round) % 25 == 0 ? ProbeStatus::Refused : ProbeStatus::Available;
        result.latencyMs = 10 + (i * 7 + round) % 90;
        batch.push_back(result);
    }
    return batch;
}

// wxGrid filled with the texts the main grid shows for the same targets,
// with or without sizing its columns to them.
Timings peerFill(bool autoSize) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "wxGrid peer", wxPoint(0, 0), wxSize(1000, 800));
    auto* peer = new wxGrid(frame, wxID_ANY);
    peer->CreateGrid(0, 2 + kServices);
    qv::bench::showAndWaitForPaint(*frame, *peer->GetGridWindow());
    const Timings stats =
        measure(kRuns, [&] { qv::bench::fillGridPeer(*peer, TargetStore::instance().targets(), kServices, autoSize); });
    frame->Destroy();
    pumpEvents();
    return stats;
}

}  // namespace

int main(int argc, char** argv) {
    // The settings this bench changes go to a folder of its own.
    char home[] = "/tmp/qv-main-grid-bench-XXXXXX";
    if (mkdtemp(home) == nullptr) return 1;
    setenv("XDG_CONFIG_HOME", home, 1);
    setenv("XDG_DATA_HOME", home, 1);
    const int result = qv::bench::runWithToolkit(argc, argv, [] {
        Translator::instance().loadLanguages(getLangDir());
        Translator::instance().setLanguage("en");

        auto config = std::make_shared<AppConfig>();
        config->setUptimeMode(0);
        config->setShowGroups(true);
        config->setThemeColorsOnly(false);
        config->setLargeText(false);
        config->setAlarmMode(1);
        auto themes = std::make_shared<ThemeManager>();
        // A clock the bench sets; nothing else of the desktop is used.
        auto desktop = std::make_shared<qv::test::FakeDesktopServices>();
        desktop->now = 0;
        desktop->notificationResult = false;
        // Probes wait inside the sensor until the bench ends.
        const auto heldSensor = [] {
            auto sensor = std::make_shared<qv::test::FakeSensor>();
            sensor->hold();
            return sensor;
        };
        auto sensor = heldSensor();

        std::printf("main window grid: targets x %d services, groups on, 1280x1024 window\n", kServices);
        bool rebuildGoal = true;
        bool batchGoal = true;
        for (const int targets : {100, 1000, 5000}) {
            fillStore(targets);
            MainWindowSeams seams;
            seams.sensor = sensor;
            seams.probeWorkers = 2;
            auto* window = new MainWindow("bench", themes, config, std::make_shared<DatabaseManager>(), desktop, seams);
            window->SetSize(1280, 1024);
            wxCellView* grid = MainWindowInspector::grid(*window);
            qv::bench::showAndWaitForPaint(*window, *grid);

            std::printf("%d targets (%d rows with the group headers)\n", targets, targets + 10);
            const Timings rebuild = measure(kRuns, [&] { window->refreshGrid(true); });
            const Timings rebuildPainted = measure(kRuns, [&] {
                window->refreshGrid(true);
                grid->Update();
            });
            window->applyScanResults(resultBatch(targets, 0));
            const Timings rebuildResults = measure(kRuns, [&] {
                window->refreshGrid(false);
                grid->Update();
            });
            const Timings peer = peerFill(false);
            const Timings peerSized = peerFill(true);
            printStats("refreshGrid(true)", rebuild);
            printStats("refreshGrid(true) + paint", rebuildPainted);
            printStats("refreshGrid(false) with results + paint", rebuildResults);
            printStats("peer: wxGrid fill + paint", peer);
            printStats("peer: wxGrid fill + autosize + paint", peerSized);
            pumpEvents();

            int round = 1;
            const Timings batch = measure(kRuns, [&] {
                window->applyScanResults(resultBatch(targets, round++));
                grid->Update();
            });
            printStats("batch of 1000 results applied + painted", batch);
            if (targets == 1000) {
                rebuildGoal = rebuild.median < 50 && rebuild.median <= 3 * peer.median;
                batchGoal = batch.median < 16;
            }
            sensor->release();
            window->Destroy();
            pumpEvents();
            sensor = heldSensor();
        }

        // The uptime reload, mode 2, over the shared history's 100 hosts.
        const fs::path history = qv::bench::historyFile("history-10m", qv::bench::kTicks10M);
        const fs::path copy = qv::bench::workingCopy(history, "main-grid-uptime");
        auto database = std::make_shared<DatabaseManager>();
        bool uptimeGoal = false;
        if (database->open(copy.string()) && database->initialize()) {
            fillStore(qv::bench::kHosts);
            config->setUptimeMode(2);
            desktop->now = qv::bench::kHistoryStart + qv::bench::kTicks10M * qv::bench::kPeriodSeconds;
            MainWindowSeams seams;
            seams.sensor = sensor;
            seams.probeWorkers = 2;
            auto* window = new MainWindow("bench", themes, config, database, desktop, seams);
            window->Show();
            window->refreshGrid(true);
            pumpEvents();
            std::printf("uptime reload, last 7 days, %lld history rows, %d hosts\n",
                        static_cast<long long>(qv::bench::kTicks10M) * qv::bench::kHosts * kServices,
                        qv::bench::kHosts);
            const Timings uptime = measure(kRuns, [&] { window->reloadUptime(true); });
            printStats("reloadUptime(true), mode 2", uptime);
            uptimeGoal = uptime.median < 100;
            sensor->release();
            window->Destroy();
            pumpEvents();
        } else {
            std::printf("uptime reload: the history copy did not open\n");
        }
        database.reset();
        qv::bench::removeDatabase(copy);

        std::printf(
            "goals: rebuild at 1000 under 50 ms and within 3x wxGrid: %s; batch of 1000 under 16 ms: %s; "
            "uptime reload under 100 ms: %s\n",
            rebuildGoal ? "met" : "MISSED", batchGoal ? "met" : "MISSED", uptimeGoal ? "met" : "MISSED");
        TargetStore& store = TargetStore::instance();
        while (!store.targets().empty()) store.removeTarget(0);
    });
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return result;
}
