// bench-libs: qv_app
// Figures of the main window's grid, on a real window: a whole rebuild
// (refreshGrid(true)) at 100, 1000 and 5000 targets x 10 services, against
// wxGrid filling the same cells in the same run; a batch of 1000 results
// applied and painted; and the uptime reload over the last 7 days (mode 2) of
// the shared 10-million-row history. The engine runs, but its probes wait
// inside a sensor of this program until the end, so no result of its own
// arrives. Run under a display (xvfb-run) with QV_BENCH_CACHE set.
// Goals: a rebuild at 1000 targets under 50 ms and within 3 x wxGrid's fill;
// a batch of 1000 results under 16 ms; the uptime reload under 100 ms.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/MainWindow.h"
#include "bench/support/history_fixture.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "engine/Sensor.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/resource_paths.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/windows/DesktopServices.h"

namespace fs = std::filesystem;

// The bench reaches the grid the way the window's tests do.
struct MainWindowInspector {
    static wxCellView* grid(MainWindow& window) { return window.grid; }
};

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kServices = 10;
constexpr int kRuns = 7;
constexpr int kBatch = 1000;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Stats {
    double median;
    double best;
    double worst;
};

Stats measure(int runs, const std::function<void()>& work) {
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        samples.push_back(msSince(start));
    }
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.front(), samples.back()};
}

void printStats(const char* what, const Stats& stats) {
    std::printf("  %-46s %8.2f ms median (best %.2f, worst %.2f)\n", what, stats.median, stats.best, stats.worst);
}

void pump() {
    for (int i = 0; i < 200; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (loop != nullptr && loop->Pending()) loop->Dispatch();
        wxTheApp->ProcessIdle();
        if ((loop == nullptr || !loop->Pending()) && !wxTheApp->HasPendingEvents()) break;
    }
}

// Probes wait here until the bench ends.
class WaitingSensor : public Sensor {
public:
    ProbeResult probeIcmp(const std::string&, std::int32_t) override { return wait(); }
    ProbeResult probeTcp(const std::string&, std::uint16_t, std::int32_t) override { return wait(); }
    ProbeResult probeUdp(const std::string&, std::uint16_t, std::int32_t) override { return wait(); }
    ProbeResult probeHttp(const std::string&, std::uint16_t, std::int32_t, std::int32_t) override { return wait(); }
    ProbeResult probeHttps(const std::string&, std::uint16_t, std::int32_t, std::int32_t) override { return wait(); }
    void release() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        wake.notify_all();
    }

private:
    ProbeResult wait() {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return released; });
        return ProbeResult{};
    }
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
};

// A clock the bench sets; nothing else of the desktop is used.
class BenchDesktop : public DesktopServices {
public:
    std::int64_t nowSeconds() override { return now; }
    bool openUrl(const wxString&) override { return false; }
    wxString chooseFile(wxWindow*, const wxString&, const wxString&, const wxString&, long) override { return {}; }
    void playSound(const fs::path&) override {}
    void ringBell() override {}
    bool showNotification(wxNotificationMessage&, const wxString&, const wxString&) override { return false; }
    bool hasSystemTray() override { return false; }
    bool resolveHostAddress(const std::string&, std::string&) override { return false; }
    std::int64_t now = 0;
};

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
Stats peerFill(int targets, bool autoSize) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "wxGrid peer", wxPoint(0, 0), wxSize(1000, 800));
    auto* peer = new wxGrid(frame, wxID_ANY);
    peer->CreateGrid(0, 2 + kServices);
    frame->Show();
    pump();
    const TargetStore& store = TargetStore::instance();
    const Stats stats = measure(kRuns, [&] {
        peer->BeginBatch();
        if (peer->GetNumberRows() > 0) peer->DeleteRows(0, peer->GetNumberRows());
        peer->AppendRows(targets);
        for (int r = 0; r < targets; ++r) {
            const Target& target = store.targets()[static_cast<std::size_t>(r)];
            peer->SetCellValue(r, 0, wxString::FromUTF8(target.hostname));
            peer->SetCellValue(r, 1, wxString::FromUTF8(target.ipAddress));
            for (int c = 0; c < kServices; ++c) peer->SetCellValue(r, 2 + c, "n/a");
        }
        if (autoSize) peer->AutoSizeColumns(false);
        peer->EndBatch();
        peer->GetGridWindow()->Update();
    });
    frame->Destroy();
    pump();
    return stats;
}

}  // namespace

int main(int argc, char** argv) {
    // The settings this bench changes go to a folder of its own.
    char home[] = "/tmp/qv-main-grid-bench-XXXXXX";
    if (mkdtemp(home) == nullptr) return 1;
    setenv("XDG_CONFIG_HOME", home, 1);
    setenv("XDG_DATA_HOME", home, 1);
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot initialise the GUI (no display?)\n");
        return 1;
    }
    wxLog::SetActiveTarget(new wxLogStderr());
    Translator::instance().loadLanguages(getLangDir());
    Translator::instance().setLanguage("en");
    {
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);

        auto config = std::make_shared<AppConfig>();
        config->setUptimeMode(0);
        config->setShowGroups(true);
        config->setThemeColorsOnly(false);
        config->setLargeText(false);
        config->setAlarmMode(1);
        auto themes = std::make_shared<ThemeManager>();
        auto desktop = std::make_shared<BenchDesktop>();
        auto sensor = std::make_shared<WaitingSensor>();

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
            window->Show();
            pump();
            wxCellView* grid = MainWindowInspector::grid(*window);

            std::printf("%d targets (%d rows with the group headers)\n", targets, targets + 10);
            const Stats rebuild = measure(kRuns, [&] { window->refreshGrid(true); });
            const Stats rebuildPainted = measure(kRuns, [&] {
                window->refreshGrid(true);
                grid->Update();
            });
            window->applyScanResults(resultBatch(targets, 0));
            const Stats rebuildResults = measure(kRuns, [&] {
                window->refreshGrid(false);
                grid->Update();
            });
            const Stats peer = peerFill(targets, false);
            const Stats peerSized = peerFill(targets, true);
            printStats("refreshGrid(true)", rebuild);
            printStats("refreshGrid(true) + paint", rebuildPainted);
            printStats("refreshGrid(false) with results + paint", rebuildResults);
            printStats("peer: wxGrid fill + paint", peer);
            printStats("peer: wxGrid fill + autosize + paint", peerSized);
            pump();

            int round = 1;
            const Stats batch = measure(kRuns, [&] {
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
            pump();
            sensor = std::make_shared<WaitingSensor>();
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
            pump();
            std::printf("uptime reload, last 7 days, %lld history rows, %d hosts\n",
                        static_cast<long long>(qv::bench::kTicks10M) * qv::bench::kHosts * kServices,
                        qv::bench::kHosts);
            const Stats uptime = measure(kRuns, [&] { window->reloadUptime(true); });
            printStats("reloadUptime(true), mode 2", uptime);
            uptimeGoal = uptime.median < 100;
            sensor->release();
            window->Destroy();
            pump();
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
    }
    wxEntryCleanup();
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return 0;
}
