// bench-libs: qv_core qv_engine qv_test_support
//
// Probe figures on loopback, each next to its peer measured in the same run:
// - HTTP latency against curl's time_total, for a server that answers after
//   a fixed 50 ms;
// - TCP connect probes per second from 1 and 16 threads (the listener's
//   accept queue is shown to keep up by the kernel's own counters);
// - an ICMP sweep of 1000 loopback addresses on 16 threads against fping;
// - when the UDP, HTTP and TCP probes give up on a silent peer, against a
//   bare poll() of the same timeout.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <numeric>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/SensorPosix.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/NeverAcceptingListener.h"
#include "tests/support/UdpTestResponder.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int32_t kTimeoutMs = 5000;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy because it sorts. An even count averages the middle pair: 20 values use indexes 9
// and 10, while 19 use index 9 alone. No values give 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The 0.0 start value makes accumulate add in double, and the empty case is answered first to
// avoid dividing by zero.
double mean(const std::vector<double>& values) {
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// The shell's own lookup decides: command -v exits with 0 only when it finds the name, and its
// output is discarded to keep the report readable.
bool haveProgram(const char* name) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs a shell command and returns its standard output.
std::string capture(const std::string& command) {
    // An empty result can mean that the command printed nothing or that it could not be started;
    // the exit status is not passed on.
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

void httpLatency(SensorPosix& sensor) {
    constexpr int kRounds = 20;
    qv::test::HttpTestServer server(
        qv::test::replies::delayed(50ms, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    const bool curl = haveProgram("curl");
    std::vector<double> probe;
    std::vector<double> peer;
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        const ProbeResult result = sensor.probeHttp("127.0.0.1", server.port(), 200, kTimeoutMs);
        if (result.status == ProbeStatus::Available) {
            probe.push_back(static_cast<double>(result.latencyMs));
        } else {
            ++failures;
        }
        if (curl) {
            // --noproxy: never let a proxy setting send this anywhere but loopback.
            const std::string total = capture("curl --noproxy '*' -s -o /dev/null -w '%{time_total}' " + url);
            peer.push_back(std::atof(total.c_str()) * 1000.0);
        }
    }
    std::printf("HTTP latency, server answering after 50 ms, %d rounds:\n", kRounds);
    std::printf("  probe latencyMs:      median %.1f ms, mean %.2f ms (%d failed)\n", median(probe), mean(probe),
                failures);
    if (curl) {
        std::printf("  curl time_total:      median %.2f ms, mean %.2f ms\n", median(peer), mean(peer));
        std::printf("  probe minus curl:     median %+.2f ms, mean %+.2f ms\n", median(probe) - median(peer),
                    mean(probe) - mean(peer));
    } else {
        std::printf("  curl is not installed: no comparison\n");
    }
}

// The kernel's TCP counters that show a listener falling behind: a full
// accept queue (ListenOverflows) and the SYNs sent again after one was
// dropped (TCPSynRetrans, one second each). Machine-wide: other traffic
// counts too.
struct ListenCounters {
    long long overflows = 0;
    long long synRetransmits = 0;
};

ListenCounters readListenCounters() {
    std::ifstream file("/proc/net/netstat");
    std::string names;
    std::string values;
    ListenCounters counters;
    while (std::getline(file, names) && std::getline(file, values)) {
        if (names.rfind("TcpExt:", 0) != 0) continue;
        std::istringstream nameWords(names);
        std::istringstream valueWords(values);
        std::string name;
        std::string value;
        while (nameWords >> name && valueWords >> value) {
            if (name == "ListenOverflows") counters.overflows = std::atoll(value.c_str());
            if (name == "TCPSynRetrans") counters.synRetransmits = std::atoll(value.c_str());
        }
    }
    return counters;
}

// The benchmark's own loopback listener, built to keep up with many
// connecting threads:
// - several listening sockets share the port (SO_REUSEPORT), each with its
//   own full-size accept queue and its own thread, so the kernel spreads
//   the connections and no one socket's lock serialises every handshake;
// - each thread takes every waiting connection at once (non-blocking
//   accept until the queue is empty) and watches the accepted ones with
//   epoll;
// - a connection is closed only once the probe has closed its end, and
//   then with a reset: neither side is left in TIME_WAIT, so the tens of
//   thousands of connections of a run leave no entries behind that would
//   slow down the choice of a source port or catch a later SYN.
class BenchTcpListener {
public:
    explicit BenchTcpListener(int listenerCount) : stopEvent(::eventfd(0, EFD_CLOEXEC)) {
        if (stopEvent < 0) throw std::runtime_error("cannot make an eventfd");
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < listenerCount; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) throw std::runtime_error("cannot make a listening socket");
            listeners.push_back(fd);
            const int on = 1;
            socklen_t length = sizeof local;
            if (::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
                ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
                closeAll();
                throw std::runtime_error("cannot listen on loopback");
            }
        }
        listenPort = ntohs(local.sin_port);
        for (int fd : listeners) threads.emplace_back([this, fd] { serve(fd); });
    }

    ~BenchTcpListener() {
        const std::uint64_t one = 1;
        if (::write(stopEvent, &one, sizeof one) != sizeof one) std::perror("stopping the listener");
        for (auto& thread : threads) thread.join();
        closeAll();
    }

    BenchTcpListener(const BenchTcpListener&) = delete;
    BenchTcpListener& operator=(const BenchTcpListener&) = delete;

    std::uint16_t port() const { return listenPort; }

private:
    void serve(int listener) {
        const int poller = ::epoll_create1(EPOLL_CLOEXEC);
        epoll_event entry{};
        entry.events = EPOLLIN;
        entry.data.fd = listener;
        ::epoll_ctl(poller, EPOLL_CTL_ADD, listener, &entry);
        entry.data.fd = stopEvent;
        ::epoll_ctl(poller, EPOLL_CTL_ADD, stopEvent, &entry);
        epoll_event ready[256];
        bool stopping = false;
        while (!stopping) {
            const int count = ::epoll_wait(poller, ready, 256, -1);
            for (int i = 0; i < count; ++i) {
                const int fd = ready[i].data.fd;
                if (fd == stopEvent) {
                    stopping = true;
                } else if (fd == listener) {
                    int connection;
                    while ((connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
                        epoll_event watch{};
                        watch.events = EPOLLRDHUP;
                        watch.data.fd = connection;
                        ::epoll_ctl(poller, EPOLL_CTL_ADD, connection, &watch);
                    }
                } else {
                    const linger reset{1, 0};
                    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    ::close(fd);
                }
            }
        }
        // Connections whose probe never closed (none in a clean run) go with the process.
        ::close(poller);
    }

    void closeAll() {
        for (int fd : listeners) ::close(fd);
        listeners.clear();
        ::close(stopEvent);
    }

    int stopEvent;
    std::vector<int> listeners;
    std::uint16_t listenPort = 0;
    std::vector<std::thread> threads;
};

void tcpRate(SensorPosix& sensor, int threadCount, int probesPerThread) {
    BenchTcpListener listener(std::max(1, threadCount / 4));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    const ListenCounters before = readListenCounters();
    const auto start = Clock::now();
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < probesPerThread; ++i) {
                if (sensor.probeTcp("127.0.0.1", listener.port(), kTimeoutMs).status != ProbeStatus::Available) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    const double seconds = millisecondsSince(start) / 1000.0;
    const ListenCounters after = readListenCounters();
    const int total = threadCount * probesPerThread;
    std::printf(
        "  %2d thread%s: %8.0f probes/s (%d probes in %.3f s, %d not Available; "
        "machine-wide %lld listen overflows, %lld SYNs sent again)\n",
        threadCount, threadCount == 1 ? " " : "s", total / seconds, total, seconds, failures.load(),
        after.overflows - before.overflows, after.synRetransmits - before.synRetransmits);
}

std::vector<std::string> loopbackAddresses(int count) {
    std::vector<std::string> addresses;
    for (int i = 0; i < count; ++i) {
        addresses.push_back("127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
    }
    return addresses;
}

void icmpSweep(SensorPosix& sensor) {
    constexpr int kThreads = 16;
    constexpr int kSweeps = 5;
    const std::vector<std::string> addresses = loopbackAddresses(1000);
    std::printf("ICMP sweep of %zu loopback addresses (127.0.x.y):\n", addresses.size());
    std::vector<double> times;
    // Starts at the highest possible count and is only lowered, so it ends as the worst sweep.
    int worstAnswered = static_cast<int>(addresses.size());
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        // Threads draw indexes from this shared counter, so each address is probed once per sweep
        // and a slow probe delays only its own thread. Every thread stops at its first index past
        // the end, which leaves the counter at 1016 for 1000 addresses.
        std::atomic<std::size_t> next{0};
        std::atomic<int> answered{0};
        std::vector<std::thread> threads;
        const auto start = Clock::now();
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (std::size_t i = next++; i < addresses.size(); i = next++) {
                    if (sensor.probeIcmp(addresses[i], kTimeoutMs).status == ProbeStatus::Available) ++answered;
                }
            });
        }
        for (auto& thread : threads) thread.join();
        times.push_back(millisecondsSince(start));
        worstAnswered = std::min(worstAnswered, answered.load());
    }
    std::printf("  probes, %d threads:   median %.1f ms per sweep over %d sweeps, fewest answered %d/%zu\n", kThreads,
                median(times), kSweeps, worstAnswered, addresses.size());

    // Checked after the probe figures are printed, so they appear even without the peer.
    if (!haveProgram("fping")) {
        std::printf("  fping is not installed: no comparison\n");
        return;
    }
    const std::string list = "/tmp/qv-probe-bench-" + std::to_string(::getpid()) + ".txt";
    {
        // The inner block closes the file, and so writes out its buffer, before fping reads the
        // list.
        std::ofstream file(list);
        for (const auto& address : addresses) file << address << '\n';
    }
    std::vector<double> peerTimes;
    int peerWorst = static_cast<int>(addresses.size());
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        // The peer's time includes starting the shell and fping and reading the list, since only
        // the whole command can be timed from here.
        const auto start = Clock::now();
        // -a lists the live addresses, -i 0 sends without pacing, -r 0 no retries.
        const std::string alive = capture("fping -a -q -i 0 -r 0 -t 1000 -f " + list + " 2>/dev/null");
        peerTimes.push_back(millisecondsSince(start));
        // fping prints one live address per line, so the number of newlines is the number of hosts
        // that answered.
        peerWorst = std::min(peerWorst, static_cast<int>(std::count(alive.begin(), alive.end(), '\n')));
    }
    std::remove(list.c_str());
    std::printf("  fping -i 0 (one process): median %.1f ms per sweep, fewest answered %d/%zu\n", median(peerTimes),
                peerWorst, addresses.size());
}

// How long after its start a probe of a silent peer gives up, for the
// scheduler's 5000 ms, with several probes of each kind running at once.
void timeoutEnds(SensorPosix& sensor) {
    constexpr int kEach = 8;
    qv::test::UdpTestResponder silentUdp(std::nullopt);
    qv::test::HttpTestServer silentHttp(qv::test::replies::silent());
    qv::test::NeverAcceptingListener never;
    int idle[2];
    if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, idle) != 0) return;
    struct Kind {
        const char* name;
        std::function<void()> run;
        std::vector<double> ends;
    };
    std::vector<Kind> kinds = {
        {"UDP probe, silent port", [&] { sensor.probeUdp("127.0.0.1", silentUdp.port(), kTimeoutMs); }, {}},
        {"HTTP probe, silent server", [&] { sensor.probeHttp("127.0.0.1", silentHttp.port(), 200, kTimeoutMs); }, {}},
        {"TCP probe, no accept", [&] { sensor.probeTcp("127.0.0.1", never.port(), kTimeoutMs); }, {}},
        {"peer: poll() of an idle socket",
         [&] {
             pollfd entry{idle[0], POLLIN, 0};
             ::poll(&entry, 1, kTimeoutMs);
         },
         {}},
    };
    std::vector<std::thread> threads;
    std::mutex mutex;
    for (Kind& kind : kinds) {
        for (int i = 0; i < kEach; ++i) {
            threads.emplace_back([&] {
                const auto start = Clock::now();
                kind.run();
                const double elapsed = millisecondsSince(start);
                std::lock_guard lock(mutex);
                kind.ends.push_back(elapsed);
            });
        }
    }
    for (auto& thread : threads) thread.join();
    ::close(idle[0]);
    ::close(idle[1]);
    std::printf("Timeouts of %d ms against silent peers, %d of each kind at once (end after the start):\n", kTimeoutMs,
                kEach);
    for (const Kind& kind : kinds) {
        const auto [low, high] = std::minmax_element(kind.ends.begin(), kind.ends.end());
        std::printf("  %-32s median %7.1f ms [%7.1f - %7.1f], median overshoot %+.1f ms\n", kind.name,
                    median(kind.ends), *low, *high, median(kind.ends) - kTimeoutMs);
    }
}

}  // namespace

int main() {
    SensorPosix sensor;
    httpLatency(sensor);
    std::printf("TCP connect probes against a loopback listener:\n");
    tcpRate(sensor, 1, 20000);
    tcpRate(sensor, 16, 2000);
    icmpSweep(sensor);
    timeoutEnds(sensor);
    return 0;
}
