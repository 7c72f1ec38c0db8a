// bench-libs: qv_core qv_test_gui_support qv_wx_gui X11 Xdamage Xtst
//
// The program's start and end as a user sees them, each next to a bare wx
// program that opens an empty 800 x 600 frame (bare_wx_frame, built beside
// this benchmark), measured in the same run on a private X server:
// - start-up: from exec to the first paint of the main window (the X
//   server's first damage report on it once it is mapped), with 1000
//   targets x 10 services and a 10 080 000-row history in the database;
//   goal: under 1 s;
// - shutdown with 16 probes in flight to silent loopback hosts (their SYNs
//   dropped): from the close request (its question answered at once) to
//   the end of the process, which may take the rest of the probes' 5000 ms
//   timeout and never more.
//
// The programs run in a network namespace of their own: nothing they probe
// or resolve leaves it, and their single-instance name meets no other.
// Needs root for the namespace and its firewall rule. QV_BENCH_CACHE names
// the folder of the shared history files; QV_KEEP_BENCH=1 keeps the work
// folder (homes, logs, the programs' output) for a look afterwards.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "bench/support/history_fixture.h"
#include "core/DatabaseManager.h"
#include "core/Service.h"
#include "core/Target.h"
#include "tests/app/ProgramProcess.h"
#include "tests/support/XServer.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using qv::test::ProgramHome;
using qv::test::RunningProgram;

namespace {

constexpr int kTargets = 1000;
constexpr int kServicesPerTarget = 10;
constexpr int kStartRuns = 5;
constexpr int kShutdownRuns = 3;
constexpr int kSilentHosts = 16;
constexpr int kProbeTimeoutMs = 5000;
const std::string kMainTitle = "Quorvantile";
const std::string kBareTitle = "Bare frame";
const std::string kConfirmCaption = "Confirm";

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// First paints of top-level windows, as the X server reports them through
// the DAMAGE extension: every new top-level window is watched from its
// creation, before anything can draw into it.
class PaintWatch {
public:
    PaintWatch() : display(XOpenDisplay(nullptr)) {
        int errorBase = 0;
        if (display == nullptr || !XDamageQueryExtension(display, &damageEventBase, &errorBase)) return;
        int major = 1, minor = 1;
        XDamageQueryVersion(display, &major, &minor);
        // A window can go between its creation and the requests about it;
        // those errors are expected and ignored.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
        usable = true;
    }
    ~PaintWatch() {
        if (display != nullptr) XCloseDisplay(display);
    }

    bool ok() const { return usable; }

    struct Paint {
        ::Window window = 0;
        Clock::time_point mappedAt;
        Clock::time_point paintedAt;
    };

    // The first paint of a mapped top-level window of pid with this title.
    std::optional<Paint> waitForFirstPaint(pid_t pid, const std::string& title, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                const auto now = Clock::now();
                if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(display)) {
                    XWindowAttributes attributes{};
                    if (XGetWindowAttributes(display, event.xcreatewindow.window, &attributes) != 0 &&
                        attributes.c_class == InputOutput) {
                        damages[event.xcreatewindow.window] =
                            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
                    }
                } else if (event.type == MapNotify) {
                    mappedAt[event.xmap.window] = now;
                } else if (event.type == DestroyNotify) {
                    damages.erase(event.xdestroywindow.window);
                    mappedAt.erase(event.xdestroywindow.window);
                } else if (event.type == damageEventBase + XDamageNotify) {
                    const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
                    XDamageSubtract(display, damage->damage, None, None);
                    const auto mapped = mappedAt.find(damage->drawable);
                    if (mapped != mappedAt.end() && pidOf(damage->drawable) == pid &&
                        titleOf(damage->drawable) == title) {
                        return Paint{damage->drawable, mapped->second, now};
                    }
                }
            }
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            ::poll(&fd, 1, 5);
        }
        return std::nullopt;
    }

private:
    pid_t pidOf(::Window window) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                               &type, &format, &count, &remaining, &data) == Success &&
            data != nullptr && format == 32 && count == 1) {
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data != nullptr) XFree(data);
        return pid;
    }

    std::string titleOf(::Window window) {
        char* name = nullptr;
        std::string title;
        if (XFetchName(display, window, &name) != 0 && name != nullptr) {
            title = name;
            XFree(name);
        }
        return title;
    }

    Display* display;
    int damageEventBase = 0;
    bool usable = false;
    std::map<::Window, Damage> damages;
    std::map<::Window, Clock::time_point> mappedAt;
};

// Sockets of a process's network namespace in the state SYN_SENT towards
// 127.0.1.x, from /proc/<pid>/net/tcp: the TCP probes waiting on a silent host.
int connectsInFlight(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/net/tcp");
    std::string line;
    std::getline(file, line);  // the heading
    int count = 0;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // 127.0.1.x in the kernel's little-endian hexadecimal: xx01007F.
        if (state == "02" && remote.size() >= 8 && remote.compare(2, 6, "01007F") == 0) ++count;
    }
    return count;
}

struct Run {
    double startMs = -1;      // exec to first paint
    double mapToPaintMs = 0;  // map to first paint
    double closeMs = -1;      // close request to the end of the process
    bool ok = false;
};

class Bench {
public:
    Bench(qv::test::ProgramNamespace& space, PaintWatch& paints) : space(space), paints(paints) {}

    // Starts the program, waits for its first paint, closes it and waits
    // for its end. beforeClose runs between the paint and the close request.
    Run once(const fs::path& program, const std::vector<std::string>& arguments, const std::string& title,
             const ProgramHome& home, const std::function<void(RunningProgram&)>& beforeClose = {}) {
        Run run;
        RunningProgram process(program, home.environment(), space.fd(), home.root / "output.txt", arguments);
        const auto paint = paints.waitForFirstPaint(process.pid(), title, 60s);
        if (!paint) {
            std::printf("  %s showed no window titled \"%s\" (see %s)\n", program.c_str(), title.c_str(),
                        (home.root / "output.txt").c_str());
            return run;
        }
        run.startMs = msBetween(process.startedAt, paint->paintedAt);
        run.mapToPaintMs = msBetween(paint->mappedAt, paint->paintedAt);
        if (beforeClose) beforeClose(process);
        qv::test::XDesktop desktop;
        const auto closeAt = Clock::now();
        // Our program asks whether to exit first; the time includes the
        // question and its answer, Yes by the keyboard.
        if (title == kMainTitle) {
            if (!desktop.closeAnsweringYes(process.pid(), paint->window, kConfirmCaption, 60s)) {
                std::printf("  %s asked nothing when its window was closed, or kept asking\n", program.c_str());
                return run;
            }
        } else {
            desktop.requestClose(paint->window);
        }
        if (!process.waitForExit(60s)) {
            std::printf("  %s did not end after its window was closed\n", program.c_str());
            return run;
        }
        run.closeMs = msBetween(closeAt, process.endedAt);
        run.ok = process.exitedNormally() && process.exitCode() == 0;
        if (!run.ok) std::printf("  %s ended with status %d\n", program.c_str(), process.exitCode());
        return run;
    }

private:
    qv::test::ProgramNamespace& space;
    PaintWatch& paints;
};

struct Summary {
    double median = 0, min = 0, max = 0;
};

Summary summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty()) return {};
    return {values[values.size() / 2], values.front(), values.back()};
}

fs::path selfPath() { return fs::read_symlink("/proc/self/exe"); }

// The peer: bare_wx_frame, built beside this benchmark.
const fs::path barePeer = selfPath().parent_path() / "bare_wx_frame";

// The data of the start-up figure: the shared 10-million-row history copied
// into the home's data folder, with 1000 targets of 10 services each; the
// first 100 are the hosts of the history.
bool prepareLargeHome(const ProgramHome& home) {
    const fs::path history = qv::bench::historyFile("history-10m", qv::bench::kTicks10M);
    fs::create_directories(home.dataFolder());
    const auto copyStart = Clock::now();
    fs::copy_file(history, home.databaseFile(), fs::copy_options::overwrite_existing);
    DatabaseManager database;
    if (!database.open(home.databaseFile().string()) || !database.initialize()) return false;
    for (int t = 0; t < kTargets; ++t) {
        char name[32];
        std::snprintf(name, sizeof name, "host-%03d", t);
        Target target;
        target.hostname = name;
        target.ipAddress = "127.0.2." + std::to_string(t % 250 + 1);
        target.group = "group-" + std::to_string(t % 10);
        for (int s = 0; s < kServicesPerTarget; ++s) {
            target.services.push_back(
                Service(qv::bench::serviceName(s), Protocol::TCP, static_cast<std::uint16_t>(8000 + s), false));
        }
        if (!database.saveTarget(target)) return false;
    }
    std::printf("  database: %.0f MB, %lld history rows, %d targets x %d services (made in %.1f s)\n",
                static_cast<double>(fs::file_size(home.databaseFile())) / 1e6,
                static_cast<long long>(qv::bench::kTicks10M) * qv::bench::kHosts * qv::bench::kServicesPerHost,
                kTargets, kServicesPerTarget, msBetween(copyStart, Clock::now()) / 1000);
    return true;
}

// 16 targets with one TCP service each on a silent loopback address.
bool prepareSilentHome(const ProgramHome& home) {
    fs::create_directories(home.dataFolder());
    DatabaseManager database;
    if (!database.open(home.databaseFile().string()) || !database.initialize()) return false;
    for (int t = 1; t <= kSilentHosts; ++t) {
        Target target;
        target.hostname = "127.0.1." + std::to_string(t);
        target.ipAddress = target.hostname;
        target.services.push_back(Service("Silent", Protocol::TCP, 9, false));
        if (!database.saveTarget(target)) return false;
    }
    return true;
}

void startUp(Bench& bench, const fs::path& program, const fs::path& work) {
    std::printf("Start-up, exec to the first paint of the main window:\n");
    ProgramHome large(work / "large");
    ProgramHome bare(work / "bare");
    if (!prepareLargeHome(large)) {
        std::printf("  cannot prepare the database\n");
        return;
    }
    // One run each first, not counted: the program's and the libraries'
    // pages come into the cache, as for any start but the first after boot.
    const Run coldOurs = bench.once(program, {}, kMainTitle, large);
    const Run coldBare = bench.once(barePeer, {}, kBareTitle, bare);
    std::vector<double> ours, peer, oursMapToPaint;
    for (int i = 0; i < kStartRuns; ++i) {
        const Run b = bench.once(barePeer, {}, kBareTitle, bare);
        const Run o = bench.once(program, {}, kMainTitle, large);
        if (b.startMs >= 0) peer.push_back(b.startMs);
        if (o.startMs >= 0) {
            ours.push_back(o.startMs);
            oursMapToPaint.push_back(o.mapToPaintMs);
        }
    }
    const Summary o = summarise(ours), p = summarise(peer);
    std::printf("  quorvantile    %7.1f ms median of %zu (min %.1f, max %.1f; first run %.1f)\n", o.median, ours.size(),
                o.min, o.max, coldOurs.startMs);
    std::printf("  bare wx frame  %7.1f ms median of %zu (min %.1f, max %.1f; first run %.1f)\n", p.median, peer.size(),
                p.min, p.max, coldBare.startMs);
    std::printf("  difference     %7.1f ms; goal: under 1000 ms in all (%s)\n", o.median - p.median,
                o.max < 1000 ? "met" : "NOT met");
    std::printf("  (map to first paint of the main window: median %.1f ms)\n", summarise(oursMapToPaint).median);
}

void shutdown(Bench& bench, qv::test::ProgramNamespace& space, const fs::path& program, const fs::path& work) {
    std::printf(
        "Shutdown with %d probes in flight to silent loopback hosts (probe timeout %d ms), close request "
        "to the end of the process:\n",
        kSilentHosts, kProbeTimeoutMs);
    std::string error;
    if (!space.space().addInputRule("ip daddr 127.0.1.0/24 drop", &error)) {
        std::printf("  no firewall rule in the namespace: %s\n", error.c_str());
        return;
    }
    ProgramHome bare(work / "bare-close");
    for (int i = 0; i < kShutdownRuns; ++i) {
        ProgramHome silent(work / ("silent-" + std::to_string(i)));
        if (!prepareSilentHome(silent)) {
            std::printf("  cannot prepare the database\n");
            return;
        }
        int inFlight = 0;
        double probesRanMs = 0;
        const Run o = bench.once(program, {}, kMainTitle, silent, [&](RunningProgram& process) {
            // The first pass began when the engine started, before the
            // window showed; wait until every probe is seen waiting.
            const auto deadline = Clock::now() + 3s;
            while (Clock::now() < deadline && (inFlight = connectsInFlight(process.pid())) < kSilentHosts) {
                std::this_thread::sleep_for(1ms);
            }
            std::this_thread::sleep_for(500ms);  // well under way when the close comes
            probesRanMs = msBetween(process.startedAt, Clock::now());
        });
        const Run b = bench.once(barePeer, {}, kBareTitle, bare);
        std::printf(
            "  run %d: quorvantile %7.1f ms (%d probes in flight, started at most %.0f ms before the close, "
            "so at least %.0f ms of their timeout left); bare wx frame %.1f ms\n",
            i + 1, o.closeMs, inFlight, probesRanMs, kProbeTimeoutMs - probesRanMs, b.closeMs);
        std::printf("         %s\n",
                    o.closeMs <= kProbeTimeoutMs ? "within the probe timeout" : "LONGER than the probe timeout");
    }
}

}  // namespace

int main() {
    const fs::path program = selfPath().parent_path().parent_path() / "app" / "quorvantile";
    if (!fs::exists(program)) {
        std::printf("startup_bench: %s is not built\n", program.c_str());
        return 1;
    }
    std::string whyNot;
    auto space = qv::test::ProgramNamespace::create(whyNot);
    if (!space) {
        std::printf("startup_bench: skipped, it needs a network namespace of its own (%s)\n", whyNot.c_str());
        return 0;
    }
    qv::test::XServer server;
    if (!server.start(whyNot)) {
        std::printf("startup_bench: cannot start a private X server: %s\n", whyNot.c_str());
        return 1;
    }
    PaintWatch paints;
    if (!paints.ok()) {
        std::printf("startup_bench: the X server has no DAMAGE extension\n");
        return 1;
    }
    const fs::path work = fs::temp_directory_path() / ("qv-startup-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);

    Bench bench(*space, paints);
    startUp(bench, program, work);
    shutdown(bench, *space, program, work);

    std::error_code ignored;
    if (!std::getenv("QV_KEEP_BENCH")) fs::remove_all(work, ignored);
    return 0;
}
