// bench-libs: qv_core qv_engine qv_test_support
//
// Scan scheduler figures on loopback, each next to its peer measured in the
// same run:
// - results per second end to end (probe, save, hand-over to the event sink)
//   with 16 workers over 250 addresses 127.0.0.x, each with its own TCP
//   listener probed by four services, the database in a file on disk;
//   against the same number of bare probes on 16 threads without the
//   scheduler, and bare probes that also save each result; passes follow
//   each other at once (requestScanNow on each finished event), and the
//   time a pass takes to begin and to end is given too;
// - the idle cost: CPU time per minute with 5000 targets whose period has
//   not elapsed (goal: under 1% of one core);
// - how long stop() blocks with 16 probes in flight against silent hosts.
//
// Options: --idle-seconds=N (default 60) for the length of the idle window.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/TargetStore.h"
#include "engine/ScanScheduler.h"
#include "engine/Sensor.h"
#include "platform/socket_layer.h"
#include "tests/support/ScanEventRecorder.h"
#include "tests/support/TcpTestListener.h"
#include "tests/support/UdpTestResponder.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Each address takes its last octet from 1 to this number, so it must stay at or below 254 to give
// valid 127.0.0.x hosts.
constexpr int kAddresses = 250;
constexpr int kServicesPerAddress = 4;  // TCP services of one listener, under four names
// Used for the scheduler's workers, the threads of the bare peer and the number of silent hosts,
// so the compared runs have equal parallelism. Several printed texts spell out 16 and must change
// with it.
constexpr unsigned kWorkers = 16;
constexpr int kPasses = 10;  // of every service of the 250 addresses, for each scheduler run
// An odd number gives a true middle run: with 3 rounds the sorted index 3 / 2 = 1 is the median.
constexpr int kRounds = 3;   // of each throughput figure
constexpr std::int32_t kTimeoutMs = 5000;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// CPU time of the whole process, user and system, in ms.
double processCpuMs() {
    // RUSAGE_SELF sums the threads of the process, so work done by scheduler threads is counted
    // though another thread asks.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // 2 s and 500000 us give 2000 + 500 = 2500 ms.
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The first three fields of /proc/loadavg, with a line end.
std::string loadAverage() {
    // If the file cannot be read the three strings stay empty and only the blanks and the line end
    // are returned; the benchmark goes on.
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen + "\n";
}

std::filesystem::path makeWorkFolder() {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string and holds
    // the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-scheduler-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

// Ends the process when opening or initialising fails, so callers never have to check the returned
// pointer.
std::shared_ptr<DatabaseManager> openDatabase(const std::filesystem::path& file) {
    auto database = std::make_shared<DatabaseManager>();
    if (!database->open(file.string()) || !database->initialize()) {
        std::fprintf(stderr, "cannot open the database %s\n", file.c_str());
        std::exit(1);
    }
    return database;
}

void clearStore() {
    // The store is one instance for the whole process, so each phase empties it before adding its
    // own targets; otherwise a scheduler would also probe those of the phase before.
    TargetStore& store = TargetStore::instance();
    while (!store.targets().empty()) store.removeTarget(0);
}

// Runs the scheduler's event sink on this thread, as the GUI thread would.
void deliverUntil(qv::test::ScanEventRecorder& sink, std::size_t finished) {
    // The count runs over the whole life of the sink, so a caller waits for pass 3 with finished =
    // 3, not 1. There is no time limit: a pass that never finishes keeps this loop going.
    while (sink.count('F') < finished) {
        sink.deliver();
        std::this_thread::sleep_for(50us);
    }
}

// ---------------------------------------------------------------- throughput

struct Figure {
    std::size_t results = 0;
    std::size_t available = 0;
    double seconds = 0;
    // The two per-pass times stay 0 for bare probes, which have no passes; the report leaves them
    // out on that value.
    double startMs = 0;   // per pass: from requestScanNow to the started event's delivery
    double finishMs = 0;  // per pass: from the started to the finished event's delivery
    // An empty or unmeasured figure gives 0 instead of a division by zero.
    double perSecond() const { return seconds > 0 ? static_cast<double>(results) / seconds : 0; }
};

// Threads draw probe numbers from one shared counter until total is reached, so a slow probe holds
// up only its own thread. hosts and ports are parallel lists and must not be empty, as the index
// is taken modulo their size.
Figure bareProbes(Sensor& sensor, const std::vector<std::string>& hosts, const std::vector<std::uint16_t>& ports,
                  std::size_t total, DatabaseManager* database) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> available{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kWorkers; ++t) {
        threads.emplace_back([&] {
            // The atomic increment hands each number to exactly one thread. On leaving, each
            // thread has drawn one number at or past total, which it does not use.
            for (std::size_t i = next++; i < total; i = next++) {
                // Four numbers in a row go to one address, then the next: i = 1003 gives 1003 / 4
                // = 250, 250 % 250 = 0, so the first address again, with service 1003 % 4 = 3.
                const std::size_t k = i / kServicesPerAddress % hosts.size();
                const ProbeResult probe = sensor.probeTcp(hosts[k], ports[k], kTimeoutMs);
                if (probe.status == ProbeStatus::Available) ++available;
                // Without a database the run measures probing alone; with one, the same threads
                // also bear the cost of saving.
                if (database != nullptr) {
                    ScanResult result;
                    result.hostname = hosts[k];
                    result.svcName = "TCP " + std::to_string(i % kServicesPerAddress);
                    result.protocol = Protocol::TCP;
                    result.port = ports[k];
                    result.status = probe.status;
                    result.latencyMs = probe.latencyMs;
                    result.scannedAt = std::time(nullptr);
                    database->saveScanResult(result);
                }
            }
        });
    }
    // The threads use locals of this function by reference, so they must end before it returns.
    // Joining first also makes the count final and puts the last probe inside the measured time.
    for (std::thread& thread : threads) thread.join();
    return Figure{total, available.load(), secondsSince(start)};
}

// Drives kPasses passes back to back over whatever targets the store holds, and counts results as
// the sink fetches them. The sink is declared before the scheduler, so it is destroyed after it.
Figure schedulerRun(std::shared_ptr<DatabaseManager> database) {
    qv::test::ScanEventRecorder sink;
    std::unique_ptr<ScanScheduler> scheduler;
    std::size_t available = 0;
    std::size_t results = 0;
    // Captures the still empty scheduler pointer by reference; it is filled before start(), so it
    // is valid once events come. Results are only counted and an empty list is returned, so the
    // recorder does not pile up thousands of them.
    sink.takeResults = [&] {
        auto taken = scheduler->takeResults();
        for (const ScanResult& result : taken) available += result.status == ProbeStatus::Available ? 1 : 0;
        results += taken.size();
        return std::vector<ScanResult>{};
    };
    scheduler =
        std::make_unique<ScanScheduler>(std::make_shared<AppConfig>(), std::move(database), &sink, nullptr, kWorkers);
    double startMs = 0;
    double finishMs = 0;
    // Taken before start(), so the cost of starting the scheduler counts, as thread creation does
    // for the bare probes.
    const auto start = Clock::now();
    scheduler->start();
    for (std::size_t pass = 1; pass <= kPasses; ++pass) {
        // For the first pass this follows start(), for later ones the requestScanNow at the end of
        // the loop body, so the wait below covers the whole way from request to delivered event.
        const auto asked = Clock::now();
        while (sink.count('S') < pass) {
            sink.deliver();
            std::this_thread::sleep_for(50us);
        }
        // The loops poll with a 50 us sleep, so each of these times can be late by about that
        // much.
        const auto started = Clock::now();
        deliverUntil(sink, pass);
        startMs += std::chrono::duration<double, std::milli>(started - asked).count();
        finishMs += std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        // start() brings the first pass and nine requests the other nine. A request after the last
        // would begin an eleventh pass that belongs to no figure.
        if (pass < kPasses) scheduler->requestScanNow();
    }
    // Every result of a pass is handed over before its finished event.
    const double seconds = secondsSince(start);
    // The time is already taken, so stopping does not lower the rate.
    scheduler->stop();
    return Figure{results, available, seconds, startMs / kPasses, finishMs / kPasses};
}

// Compares four kinds of run over the same addresses and ports. The listeners are owned here and
// have to stay alive until the last run, or probes would no longer find an open port.
void throughput(const std::filesystem::path& folder) {
    std::vector<std::unique_ptr<qv::test::TcpTestListener>> listeners;
    std::vector<std::string> hosts;
    std::vector<std::uint16_t> ports;
    clearStore();
    for (int i = 1; i <= kAddresses; ++i) {
        const std::string address = "127.0.0." + std::to_string(i);
        listeners.push_back(std::make_unique<qv::test::TcpTestListener>(address));
        hosts.push_back(address);
        // Each listener has its own port, read back after it is created; hosts[k] and ports[k]
        // must keep belonging together.
        ports.push_back(listeners.back()->port());
        Target target;
        target.hostname = address;
        for (int k = 0; k < kServicesPerAddress; ++k)
            target.services.push_back(Service("TCP " + std::to_string(k), Protocol::TCP, ports.back(), false));
        // Scheduler runs find their work in this store, while the bare runs get the lists; both
        // describe the same 250 x 4 services.
        TargetStore::instance().addTarget(target);
    }
    // 10 passes x 250 addresses x 4 services = 10000 probes for every run, so the rates compare
    // equal work.
    const std::size_t total = static_cast<std::size_t>(kPasses) * kAddresses * kServicesPerAddress;
    const std::unique_ptr<Sensor> sensor = createSensor();

    // This machine is shared: the four runs take turns, round after round,
    // and each figure is the median of its rounds.
    std::vector<Figure> bare, bareSaved, scheduledNoDb, scheduled;
    for (int round = 0; round < kRounds; ++round) {
        const std::string suffix = std::to_string(round) + ".db";
        bare.push_back(bareProbes(*sensor, hosts, ports, total, nullptr));
        // The temporary pointer lives until the whole statement ends, so the raw pointer stays
        // valid during the run. A new file per round keeps rows of earlier rounds from slowing
        // later ones.
        bareSaved.push_back(bareProbes(*sensor, hosts, ports, total, openDatabase(folder / ("bare" + suffix)).get()));
        scheduledNoDb.push_back(schedulerRun(nullptr));
        scheduled.push_back(schedulerRun(openDatabase(folder / ("scheduler" + suffix))));
    }
    clearStore();

    std::printf(
        "Results per second, %u workers, %d loopback addresses with a TCP listener each, %d services each, "
        "%zu probes per run, median of %d rounds [lowest - highest]:\n",
        kWorkers, kAddresses, kServicesPerAddress, total, kRounds);
    // Takes the list by value because it sorts it.
    const auto line = [](const char* what, std::vector<Figure> figures) {
        std::sort(figures.begin(), figures.end(),
                  [](const Figure& a, const Figure& b) { return a.perSecond() < b.perSecond(); });
        // The whole middle run is used, so its per-pass times belong to the rate shown and are not
        // medians of their own.
        const Figure& f = figures[figures.size() / 2];
        std::size_t available = 0;
        std::size_t results = 0;
        // The availability counts cover all rounds, not just the median: 3 x 10000 results. Fewer
        // available than results means that some probes failed and the rate is not one of
        // successful connects alone.
        for (const Figure& each : figures) available += each.available, results += each.results;
        std::printf("  %-48s %8.0f results/s [%.0f - %.0f], %zu of %zu available", what, f.perSecond(),
                    figures.front().perSecond(), figures.back().perSecond(), available, results);
        if (f.finishMs > 0) std::printf("; per pass %.1f ms to begin, %.1f ms to end", f.startMs, f.finishMs);
        std::printf("\n");
        return f.perSecond();
    };
    const double barePerSecond = line("peer: bare probes on 16 threads", bare);
    const double bareSavedPerSecond = line("peer: bare probes + saveScanResult, 16 threads", bareSaved);
    const double noDbPerSecond = line("scheduler, no database", scheduledNoDb);
    const double endToEndPerSecond = line("scheduler, database on disk (end to end)", scheduled);
    // 8000 results/s against a peer's 10000 gives 100 x (1 - 0.8) = 20% overhead; a negative value
    // means the scheduler was faster.
    std::printf("  scheduler overhead: %.1f%% against probes + save; %.1f%% against bare probes without a database\n",
                100.0 * (1.0 - endToEndPerSecond / bareSavedPerSecond), 100.0 * (1.0 - noDbPerSecond / barePerSecond));
}

// ---------------------------------------------------------------- idle cost

// Answers at once; the idle phase only needs the first pass to end.
class InstantSensor : public Sensor {
public:
    // The probes touch no shared state, so all workers can call them at once without a lock.
    ProbeResult probeIcmp(const std::string&, std::int32_t) override { return ok(); }
    ProbeResult probeTcp(const std::string&, std::uint16_t, std::int32_t) override { return ok(); }
    ProbeResult probeUdp(const std::string&, std::uint16_t, std::int32_t) override { return ok(); }
    ProbeResult probeHttp(const std::string&, std::uint16_t, std::int32_t, std::int32_t) override { return ok(); }
    ProbeResult probeHttps(const std::string&, std::uint16_t, std::int32_t, std::int32_t) override { return ok(); }

private:
    static ProbeResult ok() { return ProbeResult{ProbeStatus::Available, 0, ""}; }
};

// Lets one pass probe every target, then measures the CPU time of the process while this thread
// sleeps and no target is due.
void idleCost(int idleSeconds) {
    constexpr int kTargets = 5000;
    clearStore();
    for (int i = 0; i < kTargets; ++i) {
        Target target;
        target.hostname =
            "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
        target.description = "idle target " + std::to_string(i);
        target.group = "group " + std::to_string(i % 20);
        // An --idle-seconds value near or above this period would let targets fall due and measure
        // scanning instead of idling.
        target.scanPeriod = 3600;  // seconds: never due again within the window
        target.services = {Service("Ping", Protocol::ICMP, 0, false), Service("SSH", Protocol::TCP, 22, false),
                           makeHttpsProbeService("HTTPS", 443, 200)};
        TargetStore::instance().addTarget(target);
    }
    qv::test::ScanEventRecorder sink;
    ScanScheduler scheduler(std::make_shared<AppConfig>(), nullptr, &sink, std::make_shared<InstantSensor>(), kWorkers);
    // Has to be set before start(), since events may ask for results from then on.
    sink.takeResults = [&] {
        scheduler.takeResults();
        return std::vector<ScanResult>{};
    };
    scheduler.start();
    deliverUntil(sink, 1);  // the first pass probes everything once
    // Delivers what is still waiting after the finished event, so it does not carry over into the
    // window.
    sink.deliver();

    const double cpuBefore = processCpuMs();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double cpuMs = processCpuMs() - cpuBefore;
    // Measured rather than taken from idleSeconds, because a sleep may last longer than asked.
    const double wallSeconds = secondsSince(start);
    // Fetches events that came during the window, so that the count below includes any pass begun
    // in it. The first pass is in that count too, hence the passes - 1 in the report.
    sink.deliver();
    const std::size_t passes = sink.count('S');
    scheduler.stop();
    clearStore();

    // One core has 60000 ms per minute, so 1% is 600 ms and dividing by 600 gives percent: 30 ms
    // per minute is 0.05%.
    const double perMinute = cpuMs * 60.0 / wallSeconds;
    std::printf("Idle cost, %d targets with 3 services each, none due, %u workers, %.0f s window:\n", kTargets,
                kWorkers, wallSeconds);
    std::printf(
        "  %.1f ms CPU per minute = %.3f%% of one core (goal: under 1%%, 600 ms per minute); "
        "%.2f ms per one-second tick; %zu pass(es) begun in the window\n",
        perMinute, perMinute / 600.0, cpuMs / wallSeconds, passes - 1);
}

// ---------------------------------------------------------------- stop

// The real sensor, counting the probes inside it.
class CountingSensor : public Sensor {
public:
    explicit CountingSensor(std::unique_ptr<Sensor> real) : real(std::move(real)) {}
    ProbeResult probeIcmp(const std::string& h, std::int32_t t) override {
        // The guard needs a name: an unnamed temporary would be destroyed at once and the probe
        // would run uncounted.
        Count c(*this);
        return real->probeIcmp(h, t);
    }
    ProbeResult probeTcp(const std::string& h, std::uint16_t p, std::int32_t t) override {
        Count c(*this);
        return real->probeTcp(h, p, t);
    }
    ProbeResult probeUdp(const std::string& h, std::uint16_t p, std::int32_t t) override {
        Count c(*this);
        return real->probeUdp(h, p, t);
    }
    ProbeResult probeHttp(const std::string& h, std::uint16_t p, std::int32_t e, std::int32_t t) override {
        Count c(*this);
        return real->probeHttp(h, p, e, t);
    }
    ProbeResult probeHttps(const std::string& h, std::uint16_t p, std::int32_t e, std::int32_t t) override {
        Count c(*this);
        return real->probeHttps(h, p, e, t);
    }
    // Raised and lowered by the workers while the benchmark's thread polls it, hence atomic.
    std::atomic<int> inFlight{0};

private:
    // Lowers the count in its destructor, so it is right again on every way out of a probe, an
    // exception included.
    struct Count {
        explicit Count(CountingSensor& s) : sensor(s) { ++sensor.inFlight; }
        ~Count() { --sensor.inFlight; }
        CountingSensor& sensor;
    };
    std::unique_ptr<Sensor> real;
};

// A TCP port on the address whose connects never complete: a backlog of 0,
// never accepted, its one queue place taken by a connection of its own.
struct SilentTcpPort {
    explicit SilentTcpPort(const std::string& address) {
        // The port is left at 0, so the kernel picks a free one; getsockname writes it back here,
        // and the filler then connects to it.
        sockaddr_in where{};
        where.sin_family = AF_INET;
        ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        socklen_t length = sizeof where;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
            ::listen(listener, 0) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
            std::perror("silent listener");
            std::exit(1);
        }
        port = ntohs(where.sin_port);
        filler = ::socket(AF_INET, SOCK_STREAM, 0);
        // This connect completes though nobody calls accept, because the kernel does the handshake
        // itself. It must come before any probe, which would otherwise take the free place and
        // succeed.
        if (::connect(filler, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
            std::perror("silent listener filler");
            std::exit(1);
        }
    }
    ~SilentTcpPort() {
        ::close(filler);
        ::close(listener);
    }
    // A copy would close the same two descriptors a second time.
    SilentTcpPort(const SilentTcpPort&) = delete;
    SilentTcpPort& operator=(const SilentTcpPort&) = delete;
    int listener = -1;
    int filler = -1;
    std::uint16_t port = 0;
};

// Occupies every worker with one silent host, calls stop() in the middle of the probes and reports
// how long it blocked and how many results were saved.
void stopWithProbesInFlight(const std::filesystem::path& folder, Protocol protocol) {
    // Both lists hold the endpoints until the function returns, so the ports stay occupied until
    // stop() is over.
    std::vector<std::unique_ptr<qv::test::UdpTestResponder>> udp;
    std::vector<std::unique_ptr<SilentTcpPort>> tcp;
    clearStore();
    // One target with one service for each worker. With fewer, the wait for kWorkers probes in
    // flight would never end.
    for (unsigned i = 1; i <= kWorkers; ++i) {
        const std::string address = "127.0.1." + std::to_string(i);
        std::uint16_t port = 0;
        if (protocol == Protocol::UDP) {
            // A bound socket matters even when it stays silent: a closed UDP port on loopback is
            // answered with an ICMP error, which could end the probe early.
            udp.push_back(std::make_unique<qv::test::UdpTestResponder>(std::nullopt, address));
            port = udp.back()->port();
        } else {
            tcp.push_back(std::make_unique<SilentTcpPort>(address));
            port = tcp.back()->port;
        }
        Target target;
        target.hostname = address;
        target.services = {Service("Silent", protocol, port, false)};
        TargetStore::instance().addTarget(target);
    }
    const auto database = openDatabase(folder / ("stop-" + protocolToString(protocol) + ".db"));
    // Shared with the scheduler, so this function can watch the count; with no event sink it is
    // the only sign of progress used here.
    const auto sensor = std::make_shared<CountingSensor>(createSensor());
    ScanScheduler scheduler(std::make_shared<AppConfig>(), database, nullptr, sensor, kWorkers);
    scheduler.start();
    const auto startedAt = Clock::now();
    while (sensor->inFlight.load() < static_cast<int>(kWorkers)) std::this_thread::sleep_for(100us);
    const auto allInFlight = Clock::now();
    std::this_thread::sleep_for(500ms);  // the probes are well under way when stop comes

    const auto stopAt = Clock::now();
    scheduler.stop();
    const double blockedMs = std::chrono::duration<double, std::milli>(Clock::now() - stopAt).count();
    const double runningMs = std::chrono::duration<double, std::milli>(stopAt - startedAt).count();
    // Read after stop() has returned, so results saved while it was blocking are counted as well.
    const std::size_t saved = database->loadLatestScanResults().size();
    clearStore();

    // Probes that have run 505 ms of 5000 ms leave about 4495 ms, the figure to hold the blocked
    // time against.
    std::printf(
        "  %-4s: stop() blocked %.0f ms; the probes had run %.0f ms (all 16 in flight after %.0f ms); "
        "their timeout is %d ms, so about %.0f ms were left; %zu of 16 results saved\n",
        protocolToString(protocol).c_str(), blockedMs, runningMs,
        std::chrono::duration<double, std::milli>(allInFlight - startedAt).count(), kTimeoutMs, kTimeoutMs - runningMs,
        saved);
}

}  // namespace

int main(int argc, char** argv) {
    int idleSeconds = 60;
    for (int i = 1; i < argc; ++i) {
        // 15 is the length of "--idle-seconds=". Text that is not a number reads as 0 and becomes
        // 1 second; other arguments are ignored, and the last of several wins.
        if (std::strncmp(argv[i], "--idle-seconds=", 15) == 0) idleSeconds = std::max(1, std::atoi(argv[i] + 15));
    }
    qv::platform::startSocketLayer();
    // Keeps wxWidgets initialised until main returns, so it has to be created before the phases
    // and outlive them.
    wxInitializer wx;
    if (!wx.IsOk()) {
        std::fprintf(stderr, "cannot initialise wxWidgets\n");
        return 1;
    }
    const std::filesystem::path folder = makeWorkFolder();
    std::printf("Load average of this machine at the start (1, 5, 15 min): %s", loadAverage().c_str());

    throughput(folder);
    std::printf("stop() with 16 probes in flight against silent hosts (16 workers, database on disk):\n");
    stopWithProbesInFlight(folder, Protocol::TCP);
    stopWithProbesInFlight(folder, Protocol::UDP);
    idleCost(idleSeconds);

    std::error_code ignored;
    // The error_code form does not throw, so a folder that cannot be removed does not spoil a
    // finished run. The databases are local to the phases and gone by now.
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
