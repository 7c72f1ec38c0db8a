// The statistics window of a host with 10 services on the 20-million-row
// history (100 hosts x 10 services, every 30 s, a week; bench/support), "now"
// at the end of the history, on two such files: one ending at midnight UTC,
// where the last 24 hours and the last 7 days are whole days, and one ending
// at noon UTC, where they start half-way through a day:
// - opening: from construction to the first paint on screen (the window
//   opens on the last 24 hours; goal under 100 ms), split into construction
//   (controls and load) and showing;
// - each range chosen in an open window: from the choice event to the cards
//   repainted on screen (goal under 200 ms for the last 7 days);
// - beside each, the statistics queries' own time: loadServiceStats and
//   loadRecentScanResults for the 10 services, as the window asks them, and
//   the window without a database (the controls alone).
// Every figure is the median over hosts not asked before in the run (each
// window reads a host of its own), with the worst beside it. Needs a display
// (make bench runs it under xvfb-run).
// bench-libs: qv_windows qv_bench_gui_support
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/image.h>

#include "bench/support/gui_bench.h"
#include "bench/support/history_fixture.h"
#include "core/DatabaseManager.h"
#include "core/Translator.h"
#include "tests/support/FakeDesktopServices.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/resource_paths.h"
#include "ui/toolkit/wxLatencyChart.h"
#include "ui/windows/HostStatisticsWindow.h"

using namespace qv::bench;
using Clock = std::chrono::steady_clock;

namespace {

// Hosts per figure; each window reads hosts no earlier window read.
constexpr int kRounds = 12;

// CPU time of this process, in ms.
double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Figure {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
};

void print(const char* name, const Figure& figure) {
    const Timings timings = summarise(figure.ms);
    std::printf("  %-52s median %7.1f ms  worst %7.1f ms\n", name, timings.median, timings.worst);
}

// Runs the event loop until the condition holds (bounded by 10 s).
bool pumpUntil(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        wxTheApp->ProcessPendingEvents();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (loop != nullptr && loop->Pending()) loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
    }
    return true;
}

// Reads one pixel of a window back from the X server, so that what was
// drawn before has really reached the screen.
void roundTrip(wxWindow* window) {
    wxBitmap pixel(1, 1, 24);
    wxClientDC screen(window);
    wxMemoryDC memory(pixel);
    memory.Blit(0, 0, 1, 1, &screen, 0, 0);
}

Target targetOf(int host) {
    Target target;
    target.hostname = hostName(host);
    target.ipAddress = "192.0.2." + std::to_string(host + 1);
    target.description = "rack " + std::to_string(host);
    for (int s = 0; s < kServicesPerHost; ++s)
        target.services.emplace_back(serviceName(s), Protocol::TCP, static_cast<std::uint16_t>(8000 + s), false);
    return target;
}

std::int64_t rangeStart(int position, std::int64_t now) {
    switch (position) {
        case 0: return now - 3600;
        case 1: return now - 86400;
        case 2: return now - 604800;
        default: return 0;
    }
}

// Paints of the first card's chart, which is on screen, of every window
// opened by Bench::open.
int chartPaints = 0;

void countPaint(wxPaintEvent& event) {
    ++chartPaints;
    event.Skip();
}

wxLatencyChart* firstChart(HostStatisticsWindow* window) { return window->serviceCards().front().chart; }

struct Bench {
    std::shared_ptr<DatabaseManager> database;
    std::shared_ptr<ThemeManager> themes = std::make_shared<ThemeManager>();
    std::shared_ptr<qv::test::FakeDesktopServices> desktop = std::make_shared<qv::test::FakeDesktopServices>();
    int nextHost = 0;

    int freshHost() { return nextHost++ % kHosts; }

    // Opens a window, shows it and waits for its first paint on screen.
    HostStatisticsWindow* open(const std::shared_ptr<DatabaseManager>& db, int host, double* constructMs,
                               double* totalMs, double* cpuTotalMs = nullptr) {
        const auto start = Clock::now();
        const double cpuStart = cpuMs();
        auto* window = new HostStatisticsWindow(nullptr, targetOf(host), db, themes, desktop);
        if (constructMs) *constructMs = msSince(start);
        firstChart(window)->Bind(wxEVT_PAINT, &countPaint);
        const int before = chartPaints;
        window->Show();
        if (!pumpUntil([&] { return chartPaints > before; })) {
            std::fprintf(stderr, "the window was never painted\n");
            std::exit(1);
        }
        roundTrip(firstChart(window));
        if (totalMs) *totalMs = msSince(start);
        if (cpuTotalMs) *cpuTotalMs = cpuMs() - cpuStart;
        return window;
    }

    static void close(HostStatisticsWindow* window) {
        window->Destroy();
        pumpEvents();
    }

    // Picks a range in the choice as the user does and waits until the
    // cards are repainted on screen.
    static double chooseRange(HostStatisticsWindow* window, int position) {
        const int before = chartPaints;
        wxChoice* choice = window->rangeControl();
        const auto start = Clock::now();
        choice->SetSelection(position);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(position);
        choice->ProcessWindowEvent(event);
        if (!pumpUntil([&] { return chartPaints > before; })) {
            std::fprintf(stderr, "the cards were never repainted\n");
            std::exit(1);
        }
        roundTrip(firstChart(window));
        return msSince(start);
    }

    // The queries of one load, as the window asks them.
    double queries(int host, int position) {
        const std::string hostname = hostName(host);
        const std::int64_t since = rangeStart(position, desktop->now);
        const auto start = Clock::now();
        std::size_t rows = 0;
        for (int s = 0; s < kServicesPerHost; ++s) {
            const ServiceStats stats = database->loadServiceStats(hostname, serviceName(s), since);
            if (!stats.hasData) std::exit(1);
            rows += database->loadRecentScanResults(hostname, serviceName(s), 60).size();
        }
        if (rows != 60u * kServicesPerHost) std::exit(1);
        return msSince(start);
    }

    // Opens the history, warms up once and prints every figure on it.
    void run(const char* label, const std::string& name, std::int64_t firstTick) {
        const auto path = historyFile(name, kTicks20M, firstTick);
        database = std::make_shared<DatabaseManager>();
        if (!database->open(path.string()) || !database->initialize()) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            std::exit(1);
        }
        nextHost = 0;
        desktop->now = firstTick + kTicks20M * kPeriodSeconds;
        std::printf("Statistics window, %d services, on %lld rows ending at %s; %d hosts per figure\n",
                    kServicesPerHost, static_cast<long long>(kTicks20M * kHosts * kServicesPerHost), label, kRounds);

        // Warm up: wx, GTK, fonts, the first window's one-time costs.
        close(open(database, freshHost(), nullptr, nullptr));
        close(open(nullptr, 0, nullptr, nullptr));

        Figure openTotal, openConstruct, openCpu, openQueries, openNoDatabase;
        for (int r = 0; r < kRounds; ++r) {
            const int host = freshHost();
            double construct = 0, total = 0, cpu = 0;
            close(open(database, host, &construct, &total, &cpu));
            openTotal.add(total);
            openConstruct.add(construct);
            openCpu.add(cpu);
            openQueries.add(queries(host, 1));
            close(open(nullptr, 0, nullptr, &total));
            openNoDatabase.add(total);
        }

        std::printf("opening on the last 24 hours, construction to first paint (goal under 100 ms):\n");
        print("window, construction to first paint", openTotal);
        print("  of which construction (controls and load)", openConstruct);
        print("  CPU time of this process over the same span", openCpu);
        print("peer: the load's queries alone (another host)", openQueries);
        print("peer: the window without a database", openNoDatabase);

        const char* names[] = {"last hour", "last 24 hours", "last 7 days", "all time"};
        std::printf("choosing a range in an open window, to the cards repainted (goal under 200 ms for 7 days):\n");
        for (const int position : {0, 1, 2, 3}) {
            Figure choose, alone;
            for (int r = 0; r < kRounds; ++r) {
                // The user opens the window (the last 24 hours) and picks
                // the range; the last 24 hours are picked after the last hour.
                HostStatisticsWindow* window = open(database, freshHost(), nullptr, nullptr);
                if (position == 1) chooseRange(window, 0);
                choose.add(chooseRange(window, position));
                close(window);
                alone.add(queries(freshHost(), position));
            }
            char name[96];
            std::snprintf(name, sizeof name, "%s: choice to repaint", names[position]);
            print(name, choose);
            std::snprintf(name, sizeof name, "%s: peer, the load's queries alone", names[position]);
            print(name, alone);
        }
        database.reset();
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return qv::bench::runWithToolkit(argc, argv, [] {
        wxInitAllImageHandlers();
        Translator::instance().loadLanguages(getLangDir());
        Bench bench;
        bench.run("midnight UTC", "history-20m", kHistoryStart);
        bench.run("noon UTC", "history-20m-noon", kNoonHistoryStart);
    });
}
