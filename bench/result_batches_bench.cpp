// bench-libs: qv_app qv_bench_gui_support
// What results cost the main window's GUI thread as the number of targets
// grows, on a real window (1280x1024, groups on):
// - a batch of 100 results applied and painted, at 1000, 5000 and 20 000
//   targets x 3 services, side by side in one run;
// - one whole scan pass of 5000 targets x 3 services through the real scan
//   engine, in the batches it delivers, every result saved in a database
//   file as the program saves it: the GUI thread's CPU time from the
//   pass's start to its end, and the part of it spent taking and applying
//   the results, with the number of batches. The engine's
//   probes are a stand-in that takes about as long as loopback probes do
//   (ICMP 80 us, TCP 60 us, HTTP 1 ms) and answers Available;
// - a rebuild of the grid at 5000 targets x 10 services, against wxGrid
//   filling the same cells in the same run.
// Only the main window's public operations are used, so the same file
// measures earlier versions of the window too. Run under a display
// (xvfb-run). Goals: a batch at 20 000 targets within 1.5x of one at 1000;
// the rebuild within 1.5x of wxGrid's fill.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/timer.h>

#include "app/MainWindow.h"
#include "bench/support/gui_bench.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "engine/ScanScheduler.h"
#include "engine/Sensor.h"
#include "tests/app/MainWindowInspector.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/FakeSensor.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/resource_paths.h"
#include "ui/toolkit/wxCellView.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using qv::bench::pumpEvents;
using qv::bench::Timings;

const char* const kServiceNames[] = {"ICMP", "TCP", "HTTP", "SSH", "DNS", "NTP", "SNMP", "IKE", "VPN", "HTTPS"};

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void printStats(const char* what, const Timings& stats) {
    std::printf("  %-52s %9.3f ms median (best %.3f, worst %.3f)\n", what, stats.median, stats.best, stats.worst);
}

std::string hostName(int t) {
    char name[32];
    std::snprintf(name, sizeof name, "127.%d.%d.%d", 1 + t / 65536 % 254, t / 256 % 256, t % 256);
    return name;
}

void emptyStore() {
    TargetStore& store = TargetStore::instance();
    while (!store.targets().empty()) store.removeTarget(0);
}

void fillStore(int targets, int services) {
    emptyStore();
    TargetStore& store = TargetStore::instance();
    for (int t = 0; t < targets; ++t) {
        Target target;
        target.hostname = hostName(t);
        target.ipAddress = target.hostname;
        target.group = "group-" + std::to_string(t % 10);
        for (int s = 0; s < services; ++s) {
            const Protocol protocol = s == 0 ? Protocol::ICMP : (s == 2 ? Protocol::HTTP : Protocol::TCP);
            target.services.push_back(
                Service(kServiceNames[s], protocol, static_cast<std::uint16_t>(s == 0 ? 0 : 8000 + s), false));
        }
        store.addTarget(target);
    }
}

// A batch as a pass brings it: results of targets spread over the list,
// most available with a latency of a few milliseconds, some timing out.
std::vector<ScanResult> resultBatch(int targets, int services, int size, unsigned& seed) {
    std::vector<ScanResult> batch;
    batch.reserve(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int cell = static_cast<int>((seed >> 8) % static_cast<unsigned>(targets * services));
        ScanResult result;
        result.hostname = hostName(cell / services);
        result.svcName = kServiceNames[cell % services];
        result.protocol = Protocol::TCP;
        const unsigned roll = (seed >> 4) % 100;
        result.status = roll < 3 ? ProbeStatus::Timeout : (roll < 5 ? ProbeStatus::Refused : ProbeStatus::Available);
        result.latencyMs = result.status == ProbeStatus::Available ? static_cast<std::int64_t>(roll % 12) : -1;
        batch.push_back(result);
    }
    return batch;
}

// Probes that take about as long as loopback probes and answer Available.
class LoopbackLikeSensor : public Sensor {
public:
    ProbeResult probeIcmp(const std::string&, std::int32_t) override { return answer(80); }
    ProbeResult probeTcp(const std::string&, std::uint16_t, std::int32_t) override { return answer(60); }
    ProbeResult probeUdp(const std::string&, std::uint16_t, std::int32_t) override { return answer(60); }
    ProbeResult probeHttp(const std::string&, std::uint16_t, std::int32_t, std::int32_t) override {
        return answer(1000);
    }
    ProbeResult probeHttps(const std::string&, std::uint16_t, std::int32_t, std::int32_t) override {
        return answer(1000);
    }

private:
    static ProbeResult answer(int microseconds) {
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
        ProbeResult result;
        result.status = ProbeStatus::Available;
        result.latencyMs = microseconds >= 1000 ? 1 : 0;
        return result;
    }
};

struct Parts {
    std::shared_ptr<AppConfig> config;
    std::shared_ptr<ThemeManager> themes;
    std::shared_ptr<qv::test::FakeDesktopServices> desktop;
};

MainWindow* openWindow(const Parts& parts, std::shared_ptr<Sensor> sensor, unsigned workers) {
    MainWindowSeams seams;
    seams.sensor = std::move(sensor);
    seams.probeWorkers = workers;
    auto* window =
        new MainWindow("bench", parts.themes, parts.config, std::make_shared<DatabaseManager>(), parts.desktop, seams);
    window->SetSize(1280, 1024);
    qv::bench::showAndWaitForPaint(*window, *MainWindowInspector::grid(*window));
    return window;
}

void closeWindow(MainWindow* window) {
    window->Destroy();
    pumpEvents();
}

// A batch of 100 results applied and painted, at each size.
void batchesBySize(const Parts& parts) {
    constexpr int kServices = 3;
    constexpr int kBatch = 100;
    constexpr int kRuns = 60;
    std::printf("a batch of %d results applied + painted, targets x %d services\n", kBatch, kServices);
    double at1000 = 0;
    double at20000 = 0;
    for (const int targets : {1000, 5000, 20000}) {
        fillStore(targets, kServices);
        auto sensor = std::make_shared<qv::test::FakeSensor>();
        sensor->hold();
        MainWindow* window = openWindow(parts, sensor, 2);
        wxCellView* grid = MainWindowInspector::grid(*window);
        unsigned seed = 4711;
        // Every cell has a result first, as after the first pass.
        for (int done = 0; done < targets * kServices; done += 1000) {
            window->applyScanResults(resultBatch(targets, kServices, 1000, seed));
        }
        grid->Update();
        pumpEvents();
        std::vector<double> samples;
        for (int run = 0; run < kRuns + 5; ++run) {
            const std::vector<ScanResult> batch = resultBatch(targets, kServices, kBatch, seed);
            const auto start = Clock::now();
            window->applyScanResults(batch);
            grid->Update();
            if (run >= 5) samples.push_back(qv::bench::msSince(start));
        }
        const Timings stats = qv::bench::summarise(samples);
        char what[64];
        std::snprintf(what, sizeof what, "%d targets", targets);
        printStats(what, stats);
        if (targets == 1000) at1000 = stats.median;
        if (targets == 20000) at20000 = stats.median;
        sensor->release();
        closeWindow(window);
    }
    std::printf("  20 000 targets / 1000 targets: %.2fx (goal: at most 1.5x)\n", at20000 / at1000);
}

// One whole pass through the real engine.
void wholePass(const Parts& parts) {
    constexpr int kTargets = 5000;
    constexpr int kServices = 3;
    std::printf("one whole pass of %d targets x %d services through the scan engine (16 workers)\n", kTargets,
                kServices);
    fillStore(kTargets, kServices);
    std::vector<double> cpu;
    std::vector<double> handling;
    std::vector<double> wall;
    std::vector<double> batches;
    for (int run = 0; run < 3; ++run) {
        // A window with the stand-in probes: its first pass, which starts
        // at the engine's first tick, is the one measured.
        bool started = false;
        bool finished = false;
        int results = 0;
        double cpuStart = 0;
        double cpuEnd = 0;
        Clock::time_point wallStart;
        Clock::time_point wallEnd;
        MainWindowSeams seams;
        seams.sensor = std::make_shared<LoopbackLikeSensor>();
        seams.probeWorkers = 16;
        const fs::path file = fs::path(std::getenv("XDG_DATA_HOME")) / ("pass-" + std::to_string(run) + ".db");
        auto database = std::make_shared<DatabaseManager>();
        if (!database->open(file.string()) || !database->initialize()) {
            std::printf("  the database %s did not open\n", file.c_str());
            return;
        }
        auto* measured = new MainWindow("bench", parts.themes, parts.config, database, parts.desktop, seams);
        measured->Bind(wxEVT_SCAN_STARTED, [&](wxThreadEvent& event) {
            if (!started) {
                started = true;
                cpuStart = threadCpuMs();
                wallStart = Clock::now();
            }
            event.Skip();
        });
        // The window's own handler, timed: the results taken from the engine
        // and applied, as the window does it.
        double applying = 0;
        measured->Bind(wxEVT_SCAN_RESULTS, [&](wxThreadEvent&) {
            ++results;
            const auto start = Clock::now();
            measured->applyScanResults(MainWindowInspector::scheduler(*measured).takeResults());
            applying += qv::bench::msSince(start);
        });
        // The toolkit's own event loop runs the pass, as in the program; it
        // ends with the pass, or after 300 s.
        wxGUIEventLoop loop;
        measured->Bind(wxEVT_SCAN_FINISHED, [&](wxThreadEvent& event) {
            if (started && !finished) {
                finished = true;
                cpuEnd = threadCpuMs();
                wallEnd = Clock::now();
                loop.ScheduleExit();
            }
            event.Skip();
        });
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.ScheduleExit(); });
        guard.StartOnce(300'000);
        measured->SetSize(1280, 1024);
        measured->Show();
        loop.Run();
        guard.Stop();
        if (finished) {
            cpu.push_back(cpuEnd - cpuStart);
            handling.push_back(applying);
            wall.push_back(std::chrono::duration<double, std::milli>(wallEnd - wallStart).count());
            batches.push_back(results);
        } else {
            std::printf("  the pass did not end within 300 s\n");
        }
        closeWindow(measured);
        database.reset();
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ignored);
    }
    if (cpu.empty()) return;
    const Timings cpuStats = qv::bench::summarise(cpu);
    const Timings wallStats = qv::bench::summarise(wall);
    const Timings batchStats = qv::bench::summarise(batches);
    printStats("GUI thread: results taken and applied", qv::bench::summarise(handling));
    printStats("GUI thread CPU time for the pass (with painting)", cpuStats);
    printStats("the pass, start to end (wall)", wallStats);
    std::printf("  %-52s %9.0f median (%.0f results a batch)\n", "batches (results events)", batchStats.median,
                kTargets * kServices / batchStats.median);
}

// The whole grid rebuilt at 5000 targets x 10 services, against wxGrid.
void rebuildAgainstWxGrid(const Parts& parts) {
    constexpr int kTargets = 5000;
    constexpr int kServices = 10;
    constexpr int kRuns = 7;
    std::printf("grid rebuild, %d targets x %d services\n", kTargets, kServices);
    fillStore(kTargets, kServices);
    auto sensor = std::make_shared<qv::test::FakeSensor>();
    sensor->hold();
    MainWindow* window = openWindow(parts, sensor, 2);
    wxCellView* grid = MainWindowInspector::grid(*window);
    const auto measure = [&](const std::function<void()>& work) {
        std::vector<double> samples;
        for (int i = 0; i < kRuns; ++i) {
            const auto start = Clock::now();
            work();
            samples.push_back(qv::bench::msSince(start));
        }
        return qv::bench::summarise(samples);
    };
    const Timings rebuild = measure([&] {
        window->refreshGrid(true);
        grid->Update();
    });
    printStats("refreshGrid(true) + paint", rebuild);
    sensor->release();
    closeWindow(window);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "wxGrid peer", wxPoint(0, 0), wxSize(1280, 1024));
    auto* peer = new wxGrid(frame, wxID_ANY);
    peer->CreateGrid(0, 2 + kServices);
    qv::bench::showAndWaitForPaint(*frame, *peer->GetGridWindow());
    const Timings fill =
        measure([&] { qv::bench::fillGridPeer(*peer, TargetStore::instance().targets(), kServices, false); });
    printStats("peer: wxGrid fill + paint", fill);
    std::printf("  rebuild / wxGrid fill: %.2fx (goal: at most 1.5x)\n", rebuild.median / fill.median);
    frame->Destroy();
    pumpEvents();
}

}  // namespace

int main(int argc, char** argv) {
    // The settings this bench changes go to a folder of its own.
    char home[] = "/tmp/qv-result-batches-bench-XXXXXX";
    if (mkdtemp(home) == nullptr) return 1;
    setenv("XDG_CONFIG_HOME", home, 1);
    setenv("XDG_DATA_HOME", home, 1);
    const int result = qv::bench::runWithToolkit(argc, argv, [] {
        Translator::instance().loadLanguages(getLangDir());
        Translator::instance().setLanguage("en");
        Parts parts;
        parts.config = std::make_shared<AppConfig>();
        parts.config->setUptimeMode(0);
        parts.config->setShowGroups(true);
        parts.config->setThemeColorsOnly(false);
        parts.config->setLargeText(false);
        parts.config->setAlarmMode(1);
        parts.config->setScanPeriod(30);
        parts.themes = std::make_shared<ThemeManager>();
        parts.desktop = std::make_shared<qv::test::FakeDesktopServices>();
        parts.desktop->now = 1'700'000'000;
        parts.desktop->notificationResult = false;

        const std::string only = std::getenv("QV_BENCH_ONLY") != nullptr ? std::getenv("QV_BENCH_ONLY") : "";
        if (only.empty() || only == "batches") batchesBySize(parts);
        if (only.empty() || only == "pass") wholePass(parts);
        if (only.empty() || only == "rebuild") rebuildAgainstWxGrid(parts);
        emptyStore();
    });
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return result;
}
