// bench-libs: qv_core qv_test_gui_support X11
//
// How late the real program's event loop answers while a scan pass streams
// in, measured from outside, next to a bare wx frame measured at the same
// moment on the same machine.
//
// The program (the built executable, so that any build can be measured)
// runs on a private X server with a private home whose database holds 5000
// targets, each on its own loopback address 127.1.x.y, each with three
// services: an ICMP echo, a TCP connect to a port where this benchmark
// accepts and closes, and an HTTP GET to a small server of this benchmark
// ("HTTP/1.1 200 OK"); the scan period is 30 s. The first pass begins when
// the program starts. The peer, bare_wx_frame (an empty frame and nothing
// else, built beside this benchmark), runs under the same display from
// before the start to the end.
//
// Every 20 ms this benchmark, as an X client, sends both top-level windows
// a _NET_WM_PING client message with a fresh timestamp; GDK answers from its
// main loop by sending the message on to the root window, where this client
// listens (there is no window manager to take it). The round trip of each
// ping is recorded by the time it was sent, and the figures (count, median,
// 99th percentile and maximum in ms) are given for two intervals:
// - while the pass streams in: from the main window's appearance until
//   every probe of the pass has its result (the database's
//   latest_scan_results reaches 15000 rows, read through a read-only
//   connection of this benchmark);
// - quiet: from 1 s to 6 s after the pass (before the next one).
// Both windows are measured over the same intervals; the figure to watch is
// the ratio of their 99th percentiles (goal: at most 3). A ping left
// unanswered counts as its wait until the end of the measurement (at least
// 2 s after the last ping was sent) and is also reported on its own.
//
// The programs run in a network namespace of this benchmark's own, where
// the 127.0.0.0/8 addresses and the two servers live and ICMP datagram
// sockets are allowed; without the namespace, as root, on the host's
// loopback (the servers then listen on each target address, never on a
// wildcard); otherwise it says why and skips.
//
// Run (about 15 s a run; `make bench` runs it with the defaults):
//   build/bench/event_loop_bench [--program PATH] [--bare-frame PATH]
//       [--work-folder DIR] [--runs N] [--every-second]
// --program: the quorvantile executable to measure (default: the build
//   tree's app/quorvantile beside this benchmark);
// --bare-frame: the peer (default: bare_wx_frame beside this benchmark);
// --work-folder: where the homes and databases go (default: /dev/shm, a
//   memory file system, else the temporary folder). Every saved result
//   waits for an fdatasync, so on a disk the pass runs at the disk's pace
//   (printed at the start) and, on a slow or busy one, outlasts the 30 s
//   period; the memory folder makes runs comparable;
// --runs: how many runs, each with a fresh home and database (default 3);
//   each run's figures are printed, then those of all runs together;
// --every-second: each target's own scan period is 1 s instead (the add and
//   edit dialog offers 30 s at least; the program takes 1 from the
//   database), so the probes stream in without end; measured for 20 s from
//   the window's appearance, without a quiet interval.
// Each run writes every ping to pings.txt in its home's folder: the window,
// the time it was sent (s since the program's start) and its round trip
// (ms, -1 unanswered). QV_KEEP_BENCH=1 keeps the work folder (homes,
// databases, logs, pings, the programs' output) for a look afterwards.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <wx/init.h>

#include "bench/support/probe_peer.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/Service.h"
#include "core/Target.h"
#include "tests/app/ProgramProcess.h"
#include "tests/support/XServer.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using qv::bench::ProbePeer;
using qv::test::ProgramHome;
using qv::test::RunningProgram;

namespace {

constexpr int kTargets = 5000;
constexpr int kServicesPerTarget = 3;
constexpr long long kProbesPerPass = static_cast<long long>(kTargets) * kServicesPerTarget;
constexpr int kScanPeriodSeconds = 30;
constexpr auto kPingInterval = 20ms;
constexpr auto kQuietDelay = 1s;
constexpr auto kQuietLength = 5s;
constexpr auto kEverySecondLength = 20s;
constexpr auto kAnswerGrace = 2s;
constexpr auto kWindowTimeout = 60s;
constexpr auto kPassTimeout = 300s;
const std::string kMainTitle = "Quorvantile";
const std::string kBareTitle = "Bare frame";

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double secondsBetween(Clock::time_point from, Clock::time_point to) { return msBetween(from, to) / 1000; }

// ---- Pinging windows --------------------------------------------------------

struct Ping {
    Clock::time_point sentAt;
    double roundTripMs = -1;  // -1: no answer (yet)
};

// Sends _NET_WM_PING to a set of top-level windows on a fixed schedule and
// times the answers, on a thread and an X connection of its own. Windows
// join with add(); finish() ends the sending, waits for the answers still
// out and stops the thread; then pingsOf() gives each window's pings.
class WmPinger {
public:
    WmPinger() : display(XOpenDisplay(nullptr)) {
        if (display == nullptr) return;
        protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
        pingAtom = XInternAtom(display, "_NET_WM_PING", False);
        // The answers come to the root window as client messages sent with
        // this mask; without a window manager nobody else selects it.
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
        worker = std::thread([this] { run(); });
    }
    ~WmPinger() {
        finish(0ms);
        if (display != nullptr) XCloseDisplay(display);
    }
    WmPinger(const WmPinger&) = delete;
    WmPinger& operator=(const WmPinger&) = delete;

    bool ok() const { return display != nullptr; }

    // Pings the window from the next tick on.
    void add(::Window window) {
        std::lock_guard lock(mutex);
        watched.push_back({window, {}});
    }

    // Stops sending, waits at most grace for the answers still out, then
    // ends the thread. The time it returned at is finishedAt().
    void finish(std::chrono::milliseconds grace) {
        if (!worker.joinable()) return;
        {
            std::lock_guard lock(mutex);
            answersUntil = Clock::now() + grace;
            sending = false;
        }
        worker.join();
        finished = Clock::now();
    }
    Clock::time_point finishedAt() const { return finished; }

    std::vector<Ping> pingsOf(::Window window) const {
        std::lock_guard lock(mutex);
        for (const Watched& w : watched) {
            if (w.window == window) return w.pings;
        }
        return {};
    }

private:
    struct Watched {
        ::Window window;
        std::vector<Ping> pings;
    };
    struct Sent {
        std::size_t window;
        std::size_t ping;
    };

    void run() {
        const int fd = ConnectionNumber(display);
        auto next = Clock::now();
        long stamp = 0;
        std::unordered_map<long, Sent> outstanding;
        for (;;) {
            auto now = Clock::now();
            bool stillSending = false;
            Clock::time_point until;
            {
                std::lock_guard lock(mutex);
                stillSending = sending;
                until = answersUntil;
                if (stillSending && now >= next) {
                    for (std::size_t w = 0; w < watched.size(); ++w) {
                        ++stamp;
                        XEvent event{};
                        event.xclient.type = ClientMessage;
                        event.xclient.window = watched[w].window;
                        event.xclient.message_type = protocolsAtom;
                        event.xclient.format = 32;
                        event.xclient.data.l[0] = static_cast<long>(pingAtom);
                        event.xclient.data.l[1] = stamp;
                        event.xclient.data.l[2] = static_cast<long>(watched[w].window);
                        watched[w].pings.push_back({Clock::now(), -1});
                        outstanding[stamp] = {w, watched[w].pings.size() - 1};
                        XSendEvent(display, watched[w].window, False, NoEventMask, &event);
                    }
                    XFlush(display);
                    next += kPingInterval;
                    // Never a burst to catch up: a late tick moves the schedule.
                    if (next <= now) next = now + kPingInterval;
                }
            }
            if (!stillSending && (outstanding.empty() || now >= until)) return;

            const auto wakeAt = stillSending ? next : std::min(until, now + 10ms);
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(wakeAt - now);
            timespec timeout{static_cast<time_t>(wait.count() / 1000000000),
                             static_cast<long>(wait.count() % 1000000000)};
            // An answer Xlib has already read (while sending) waits in its
            // queue, not on the socket: no sleep then.
            if (wait.count() < 0 || XEventsQueued(display, QueuedAlready) > 0) timeout = {0, 0};
            pollfd connection{fd, POLLIN, 0};
            ::ppoll(&connection, 1, &timeout, nullptr);
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != ClientMessage || event.xclient.message_type != protocolsAtom ||
                    static_cast<Atom>(event.xclient.data.l[0]) != pingAtom) {
                    continue;
                }
                const auto answeredAt = Clock::now();
                const auto found = outstanding.find(event.xclient.data.l[1]);
                if (found == outstanding.end()) continue;
                std::lock_guard lock(mutex);
                Ping& ping = watched[found->second.window].pings[found->second.ping];
                ping.roundTripMs = msBetween(ping.sentAt, answeredAt);
                outstanding.erase(found);
            }
        }
    }

    Display* display;
    Atom protocolsAtom = None;
    Atom pingAtom = None;
    mutable std::mutex mutex;  // watched, sending, answersUntil
    std::vector<Watched> watched;
    bool sending = true;
    Clock::time_point answersUntil;
    Clock::time_point finished;
    std::thread worker;
};

// The round trips of the pings sent in [from, to); an unanswered one counts
// as its wait until collectedUntil.
struct RoundTrips {
    std::vector<double> ms;
    std::size_t unanswered = 0;

    void add(const RoundTrips& other) {
        ms.insert(ms.end(), other.ms.begin(), other.ms.end());
        unanswered += other.unanswered;
    }
};

RoundTrips roundTripsIn(const std::vector<Ping>& pings, Clock::time_point from, Clock::time_point to,
                        Clock::time_point collectedUntil) {
    RoundTrips out;
    for (const Ping& ping : pings) {
        if (ping.sentAt < from || ping.sentAt >= to) continue;
        if (ping.roundTripMs >= 0) {
            out.ms.push_back(ping.roundTripMs);
        } else {
            out.ms.push_back(msBetween(ping.sentAt, collectedUntil));
            ++out.unanswered;
        }
    }
    return out;
}

struct Figures {
    std::size_t count = 0;
    double median = 0, p99 = 0, max = 0;
};

// Nearest-rank percentiles.
Figures figuresOf(std::vector<double> ms) {
    Figures f;
    f.count = ms.size();
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    const auto rank = [&](double fraction) {
        const auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(ms.size())));
        return ms[std::clamp<std::size_t>(index, 1, ms.size()) - 1];
    };
    f.median = rank(0.5);
    f.p99 = rank(0.99);
    f.max = ms.back();
    return f;
}

void printHeading() {
    std::printf("    %-40s %6s %8s %8s %8s %11s\n", "round trip of _NET_WM_PING, ms", "pings", "median", "p99", "max",
                "unanswered");
}

void printRow(const char* who, const RoundTrips& trips) {
    const Figures f = figuresOf(trips.ms);
    std::printf("    %-40s %6zu %8.2f %8.2f %8.2f %11zu\n", who, f.count, f.median, f.p99, f.max, trips.unanswered);
}

void printRatio(const RoundTrips& ours, const RoundTrips& bare) {
    const Figures o = figuresOf(ours.ms), b = figuresOf(bare.ms);
    if (o.count == 0 || b.count == 0 || b.p99 <= 0) return;
    const double ratio = o.p99 / b.p99;
    std::printf("    ratio of the 99th percentiles: %.1f (goal: at most 3, %s)\n", ratio,
                ratio <= 3 ? "met" : "NOT met");
}

// ---- The program's files ------------------------------------------------------

// Reads the program's database beside it, read-only.
class ResultWatch {
public:
    explicit ResultWatch(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(connection);
            connection = nullptr;
            return;
        }
        sqlite3_busy_timeout(connection, 200);
    }
    ~ResultWatch() { sqlite3_close(connection); }
    ResultWatch(const ResultWatch&) = delete;
    ResultWatch& operator=(const ResultWatch&) = delete;

    // Probes with a result; -1 when the file cannot be read.
    long long latestCount() { return single("SELECT COUNT(*) FROM latest_scan_results;"); }
    // The newest history row's id: how many results have been saved.
    long long savedCount() { return single("SELECT COALESCE(MAX(id), 0) FROM scan_results;"); }

    // Each service's count per status: "HTTP GET 5000 available, ...".
    std::string statusSummary() {
        static const char* const names[] = {"available", "timeout", "refused", "error"};
        std::string out;
        sqlite3_stmt* statement = nullptr;
        if (connection == nullptr ||
            sqlite3_prepare_v2(connection,
                               "SELECT svc_name, status, COUNT(*) FROM latest_scan_results GROUP BY svc_name, status "
                               "ORDER BY svc_name, status;",
                               -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return "unreadable";
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const char* service = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            const int status = sqlite3_column_int(statement, 1);
            if (!out.empty()) out += ", ";
            out += std::string(service != nullptr ? service : "") + " " +
                   std::to_string(sqlite3_column_int(statement, 2)) + " " +
                   (status >= 0 && status <= 3 ? names[status] : "status " + std::to_string(status));
        }
        sqlite3_finalize(statement);
        return out;
    }

private:
    long long single(const char* sql) {
        if (connection == nullptr) return -1;
        sqlite3_stmt* statement = nullptr;
        long long value = -1;
        if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        return value;
    }

    sqlite3* connection = nullptr;
};

std::string targetAddress(int index) {
    return "127.1." + std::to_string(index / 250) + "." + std::to_string(index % 250 + 1);
}

// A fresh home for one program: every folder of the user's (home,
// configuration, data, state, runtime, temporary) inside folder.
ProgramHome privateHome(const fs::path& folder) {
    ProgramHome home(folder);
    home.extraVariables["XDG_CONFIG_HOME"] = (home.home / ".config").string();
    home.extraVariables["XDG_DATA_HOME"] = (home.home / ".local" / "share").string();
    home.extraVariables["XDG_STATE_HOME"] = (home.home / ".local" / "state").string();
    return home;
}

// The settings file (through the program's own settings class, pointed at
// the home's configuration folder while it is made) and the database with
// the 5000 targets.
bool prepareHome(const ProgramHome& home, std::uint16_t tcpPort, std::uint16_t httpPort, int targetPeriod) {
    {
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        const std::string restore = previous != nullptr ? previous : "";
        ::setenv("XDG_CONFIG_HOME", home.extraVariables.at("XDG_CONFIG_HOME").c_str(), 1);
        AppConfig config;
        config.setScanPeriod(kScanPeriodSeconds);
        ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
        if (!fs::exists(home.configFile())) {
            std::printf("  the settings file %s was not written\n", home.configFile().c_str());
            return false;
        }
    }
    const Service icmp("ICMP Ping", Protocol::ICMP, 0, false);
    const Service tcp("TCP connect", Protocol::TCP, tcpPort, false);
    const Service http("HTTP GET", Protocol::HTTP, httpPort, false);
    std::vector<Target> targets;
    targets.reserve(kTargets);
    for (int i = 0; i < kTargets; ++i) {
        Target target;
        target.hostname = targetAddress(i);
        target.ipAddress = target.hostname;
        target.services = {icmp, tcp, http};
        target.scanPeriod = targetPeriod;
        targets.push_back(std::move(target));
    }
    fs::create_directories(home.dataFolder());
    DatabaseManager database;
    if (!database.open(home.databaseFile().string()) || !database.initialize() ||
        !database.replaceConfiguration({icmp, tcp, http}, targets)) {
        std::printf("  cannot write the database %s\n", home.databaseFile().c_str());
        return false;
    }
    database.close();
    return true;
}

// ---- The network the programs probe ------------------------------------------

// Where the programs run and what answers their probes: a namespace of our
// own (servers on its wildcard address, which only its loopback carries),
// or the host's loopback (servers on each target address).
struct ProbeNetwork {
    std::unique_ptr<qv::test::ProgramNamespace> space;
    std::unique_ptr<ProbePeer> tcp;
    std::unique_ptr<ProbePeer> http;

    int namespaceFd() const { return space ? space->fd() : -1; }
};

// Null with the reason in whyNot when neither way is open here.
std::unique_ptr<ProbeNetwork> makeNetwork(std::string& whyNot) {
    auto network = std::make_unique<ProbeNetwork>();
    std::string error;
    network->space = qv::test::ProgramNamespace::create(whyNot);
    if (network->space) {
        if (!network->space->space().setSysctl("net/ipv4/ping_group_range", "0 2147483647")) {
            whyNot = "cannot allow ICMP datagram sockets in the namespace";
            return nullptr;
        }
        network->space->space().run([&] {
            network->tcp = ProbePeer::listen(ProbePeer::Reply::CloseAtOnce, {"0.0.0.0"}, 0, error);
            if (network->tcp) network->http = ProbePeer::listen(ProbePeer::Reply::HttpOk, {"0.0.0.0"}, 0, error);
        });
    } else if (::geteuid() == 0) {
        // Two listening sockets per target, and the program's own.
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        std::vector<std::string> addresses;
        for (int i = 0; i < kTargets; ++i) addresses.push_back(targetAddress(i));
        network->tcp = ProbePeer::listen(ProbePeer::Reply::CloseAtOnce, addresses, 0, error);
        if (network->tcp) network->http = ProbePeer::listen(ProbePeer::Reply::HttpOk, addresses, 0, error);
    } else {
        whyNot += "; on the host's loopback it needs root (ICMP)";
        return nullptr;
    }
    if (!network->tcp || !network->http) {
        whyNot = "cannot listen for the probes: " + error;
        return nullptr;
    }
    network->tcp->start();
    network->http->start();
    return network;
}

// ---- One run --------------------------------------------------------------------

struct Options {
    fs::path program;
    fs::path bareFrame;
    fs::path workFolder;
    int runs = 3;
    bool everySecond = false;
};

struct RunResult {
    RoundTrips oursStreaming, bareStreaming, oursQuiet, bareQuiet;
    double streamingSeconds = 0;
    double quietSeconds = 0;
    double passSeconds = -1;  // start to the last result; -1 when the pass did not end while measured
};

// Every ping of a run, one a line: the window ("quorvantile" or "bare"), the
// time it was sent in s since the program's start and its round trip in ms
// (-1: unanswered).
void writePings(const fs::path& file, Clock::time_point start, const std::vector<Ping>& ours,
                const std::vector<Ping>& bare) {
    FILE* out = std::fopen(file.c_str(), "w");
    if (out == nullptr) return;
    for (const auto& [who, pings] : {std::pair{"quorvantile", &ours}, std::pair{"bare", &bare}}) {
        for (const Ping& ping : *pings) {
            std::fprintf(out, "%s %.3f %.3f\n", who, secondsBetween(start, ping.sentAt), ping.roundTripMs);
        }
    }
    std::fclose(out);
}

std::optional<qv::test::XDesktop::TopWindow> shownWindow(qv::test::XDesktop& desktop, pid_t pid,
                                                         const std::string& title) {
    for (const auto& window : desktop.shownWindowsOf(pid)) {
        if (window.title == title) return window;
    }
    return std::nullopt;
}

std::optional<RunResult> runOnce(const Options& options, const ProbeNetwork& network, const fs::path& work,
                                 int number) {
    const ProgramHome home = privateHome(work / ("run-" + std::to_string(number)));
    const ProgramHome bareHome = privateHome(work / ("bare-" + std::to_string(number)));
    if (!prepareHome(home, network.tcp->port(), network.http->port(), options.everySecond ? 1 : 0)) return std::nullopt;

    qv::test::XDesktop desktop;
    WmPinger pinger;
    if (!desktop.ok() || !pinger.ok()) {
        std::printf("  cannot connect to the X server\n");
        return std::nullopt;
    }

    RunningProgram bare(options.bareFrame, bareHome.environment(), network.namespaceFd(), bareHome.root / "output.txt");
    const auto bareWindow = desktop.waitForWindow(bare.pid(), kBareTitle, kWindowTimeout);
    if (!bareWindow) {
        std::printf("  %s showed no window titled \"%s\" (see %s)\n", options.bareFrame.c_str(), kBareTitle.c_str(),
                    (bareHome.root / "output.txt").c_str());
        return std::nullopt;
    }
    pinger.add(bareWindow->id);

    const fs::path output = home.root / "output.txt";
    RunningProgram program(options.program, home.environment(), network.namespaceFd(), output);
    ResultWatch results(home.databaseFile());

    // The window; the pass may already be under way (or over) by then.
    std::optional<Clock::time_point> firstResultAt;
    std::optional<qv::test::XDesktop::TopWindow> mainWindow;
    const auto windowDeadline = program.startedAt + kWindowTimeout;
    while (!mainWindow) {
        if (!program.running() || Clock::now() >= windowDeadline) {
            std::printf("  %s showed no window titled \"%s\" (see %s)\n", options.program.c_str(), kMainTitle.c_str(),
                        output.c_str());
            return std::nullopt;
        }
        if (!firstResultAt && results.latestCount() > 0) firstResultAt = Clock::now();
        mainWindow = shownWindow(desktop, program.pid(), kMainTitle);
        if (!mainWindow) std::this_thread::sleep_for(5ms);
    }
    pinger.add(mainWindow->id);
    const auto windowAt = Clock::now();
    const long long resultsAtWindow = results.latestCount();
    const long long savedAtWindow = results.savedCount();

    // Streaming: until every probe has its result, or for a fixed time when
    // every target is due every second.
    Clock::time_point streamEnd;
    std::optional<Clock::time_point> passEnd;
    const auto passDeadline =
        program.startedAt + (options.everySecond ? kWindowTimeout + kEverySecondLength : kPassTimeout);
    const auto fixedEnd = windowAt + kEverySecondLength;
    for (;;) {
        const auto now = Clock::now();
        const long long count = results.latestCount();
        if (!firstResultAt && count > 0) firstResultAt = now;
        if (!passEnd && count >= kProbesPerPass) passEnd = now;
        if (!options.everySecond && passEnd) {
            streamEnd = *passEnd;
            break;
        }
        if (options.everySecond && now >= fixedEnd) {
            streamEnd = now;
            break;
        }
        if (!program.running() || now >= passDeadline) {
            std::printf("  the pass did not end: %lld of %lld probes with a result after %.1f s%s (see %s)\n", count,
                        kProbesPerPass, secondsBetween(program.startedAt, now),
                        program.running() ? "" : ", and the program ended", output.c_str());
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    }
    const long long savedAtEnd = results.savedCount();

    // Quiet: a while after the pass, before the next one.
    Clock::time_point quietFrom = streamEnd + kQuietDelay;
    Clock::time_point quietTo = std::min(streamEnd + kQuietDelay + kQuietLength,
                                         program.startedAt + std::chrono::seconds(kScanPeriodSeconds - 1));
    if (options.everySecond || quietTo <= quietFrom + 1s) quietTo = quietFrom;
    std::this_thread::sleep_until(quietTo);
    pinger.finish(kAnswerGrace);
    const bool stillRunning = program.running();

    const auto since = [&](Clock::time_point t) { return secondsBetween(program.startedAt, t); };
    if (passEnd && options.everySecond) {
        std::printf("  every one of the %lld probes had a result at %.2f s", kProbesPerPass, since(*passEnd));
    } else if (passEnd) {
        std::printf("  pass: %.2f s from the start to the last of the %lld results", since(*passEnd), kProbesPerPass);
    } else {
        std::printf("  pass: not every probe had its result by %.2f s", since(streamEnd));
    }
    std::printf(" (the first at %.2f s); main window shown at %.2f s with %lld done\n",
                firstResultAt ? since(*firstResultAt) : -1.0, since(windowAt), resultsAtWindow);
    std::printf("  %.0f results saved per second while measured; latest results: %s\n",
                static_cast<double>(savedAtEnd - savedAtWindow) / std::max(1e-3, secondsBetween(windowAt, streamEnd)),
                results.statusSummary().c_str());
    if (!stillRunning) std::printf("  the program ended during the measurement (see %s)\n", output.c_str());

    RunResult run;
    const auto collected = pinger.finishedAt();
    const auto ours = pinger.pingsOf(mainWindow->id);
    const auto peer = pinger.pingsOf(bareWindow->id);
    writePings(home.root / "pings.txt", program.startedAt, ours, peer);
    run.streamingSeconds = secondsBetween(windowAt, streamEnd);
    if (passEnd) run.passSeconds = since(*passEnd);
    run.oursStreaming = roundTripsIn(ours, windowAt, streamEnd, collected);
    run.bareStreaming = roundTripsIn(peer, windowAt, streamEnd, collected);
    run.quietSeconds = secondsBetween(quietFrom, quietTo);
    run.oursQuiet = roundTripsIn(ours, quietFrom, quietTo, collected);
    run.bareQuiet = roundTripsIn(peer, quietFrom, quietTo, collected);
    return run;
}

void printIntervals(const RunResult& run, bool everySecond) {
    printHeading();
    std::printf("  %s (%.2f s)\n", everySecond ? "while every target is due every second" : "while the pass streams in",
                run.streamingSeconds);
    printRow("quorvantile", run.oursStreaming);
    printRow("bare wx frame", run.bareStreaming);
    printRatio(run.oursStreaming, run.bareStreaming);
    if (run.quietSeconds > 0) {
        std::printf("  quiet, from %.0f s after the pass (%.2f s)\n",
                    std::chrono::duration<double>(kQuietDelay).count(), run.quietSeconds);
        printRow("quorvantile", run.oursQuiet);
        printRow("bare wx frame", run.bareQuiet);
        printRatio(run.oursQuiet, run.bareQuiet);
    }
}

// The mean time of a 4 KiB write and its fdatasync in folder, in ms: what
// every saved result waits for at least.
double syncTimeMs(const fs::path& folder) {
    constexpr int kRounds = 50;
    const fs::path file = folder / "sync-probe";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    char block[4096] = {};
    const auto start = Clock::now();
    bool ok = true;
    for (int i = 0; i < kRounds && ok; ++i) {
        ok = ::pwrite(fd, block, sizeof block, static_cast<off_t>(i) * 4096) == sizeof block && ::fdatasync(fd) == 0;
    }
    const double ms = msBetween(start, Clock::now()) / kRounds;
    ::close(fd);
    std::error_code ignored;
    fs::remove(file, ignored);
    return ok ? ms : -1;
}

fs::path besideSelf(const std::string& name) { return fs::read_symlink("/proc/self/exe").parent_path() / name; }

bool parseOptions(int argc, char** argv, Options& options) {
    options.program = besideSelf("../app/quorvantile").lexically_normal();
    options.bareFrame = besideSelf("bare_wx_frame");
    // Each result saved waits for the disk; a memory folder keeps the
    // figures free of the disk's speed and of other users of it.
    std::error_code error;
    options.workFolder =
        fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--program" && hasValue) {
            options.program = argv[++i];
        } else if (argument == "--bare-frame" && hasValue) {
            options.bareFrame = argv[++i];
        } else if (argument == "--work-folder" && hasValue) {
            options.workFolder = argv[++i];
        } else if (argument == "--runs" && hasValue) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--every-second") {
            options.everySecond = true;
        } else {
            std::printf(
                "usage: %s [--program PATH] [--bare-frame PATH] [--work-folder DIR] [--runs N] [--every-second]\n",
                argv[0]);
            return false;
        }
    }
    return true;
}

// This process's own folders point into the work folder too: nothing here
// reads or writes the user's.
void usePrivateFolders(const fs::path& work) {
    const ProgramHome self = privateHome(work / "self");
    ::setenv("HOME", self.home.c_str(), 1);
    for (const auto& [name, value] : self.extraVariables) ::setenv(name.c_str(), value.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", self.runtime.c_str(), 1);
    ::setenv("TMPDIR", (self.root / "tmp").c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) return 2;
    for (const fs::path& needed : {options.program, options.bareFrame}) {
        if (!fs::exists(needed)) {
            std::printf("event_loop_bench: %s is not built\n", needed.c_str());
            return 1;
        }
    }
    options.program = fs::absolute(options.program);
    options.bareFrame = fs::absolute(options.bareFrame);

    std::string whyNot;
    const auto network = makeNetwork(whyNot);
    if (!network) {
        std::printf("event_loop_bench: skipped: %s\n", whyNot.c_str());
        return 0;
    }
    const fs::path work = options.workFolder / ("qv-event-loop-bench-" + std::to_string(::getpid()));
    std::error_code made;
    fs::create_directories(work, made);
    if (made) {
        std::printf("event_loop_bench: cannot make %s: %s\n", work.c_str(), made.message().c_str());
        return 1;
    }
    usePrivateFolders(work);
    wxInitializer toolkit;  // the settings class uses wx's base library

    XInitThreads();
    // Windows can go between two requests; their errors are not fatal here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    qv::test::XServer server;
    if (!server.start(whyNot)) {
        std::printf("event_loop_bench: cannot start a private X server: %s\n", whyNot.c_str());
        return 1;
    }

    std::printf("Event loop while a scan pass streams in: %d targets x %d services (ICMP, TCP, HTTP), %s\n", kTargets,
                kServicesPerTarget, options.everySecond ? "each target's own scan period 1 s" : "scan period 30 s");
    std::printf("  program %s, %s\n", options.program.c_str(),
                network->space ? "in a network namespace of its own" : "on the host's loopback");
    std::printf("  homes and databases in %s (a 4 KiB write and fdatasync there: %.3f ms)\n", work.c_str(),
                syncTimeMs(work));
    std::printf("  a ping every %lld ms to each window; an unanswered ping counts as its wait until the end\n",
                static_cast<long long>(kPingInterval.count()));

    std::vector<RunResult> runs;
    for (int number = 1; number <= options.runs; ++number) {
        std::printf("Run %d of %d:\n", number, options.runs);
        std::fflush(stdout);
        if (auto run = runOnce(options, *network, work, number)) {
            printIntervals(*run, options.everySecond);
            runs.push_back(std::move(*run));
        }
        std::fflush(stdout);
    }

    if (runs.size() > 1) {
        RunResult all;
        std::string oursSpread, bareSpread, passes;
        for (const RunResult& run : runs) {
            all.oursStreaming.add(run.oursStreaming);
            all.bareStreaming.add(run.bareStreaming);
            all.oursQuiet.add(run.oursQuiet);
            all.bareQuiet.add(run.bareQuiet);
            all.streamingSeconds += run.streamingSeconds;
            all.quietSeconds += run.quietSeconds;
            char text[64];
            std::snprintf(text, sizeof text, "%s%.2f", oursSpread.empty() ? "" : ", ",
                          figuresOf(run.oursStreaming.ms).p99);
            oursSpread += text;
            std::snprintf(text, sizeof text, "%s%.2f", bareSpread.empty() ? "" : ", ",
                          figuresOf(run.bareStreaming.ms).p99);
            bareSpread += text;
            std::snprintf(text, sizeof text, "%s%.2f", passes.empty() ? "" : ", ", run.passSeconds);
            passes += text;
        }
        std::printf("All %zu runs together:\n", runs.size());
        printIntervals(all, options.everySecond);
        std::printf("  99th percentile of each run while streaming, ms: quorvantile %s; bare wx frame %s\n",
                    oursSpread.c_str(), bareSpread.c_str());
        if (!options.everySecond) std::printf("  pass of each run, s: %s\n", passes.c_str());
    }

    std::error_code ignored;
    if (!std::getenv("QV_KEEP_BENCH")) fs::remove_all(work, ignored);
    return runs.size() == static_cast<std::size_t>(options.runs) ? 0 : 1;
}
