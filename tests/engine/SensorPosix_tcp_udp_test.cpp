// ctest-labels: net
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/net_util.h"
#include "engine/SensorPosix.h"
#include "engine/udp_payloads.h"
#include "tests/support/ClosedTcpPort.h"
#include "tests/support/NeverAcceptingListener.h"
#include "tests/support/TcpTestListener.h"
#include "tests/support/UdpTestResponder.h"
#include "tests/support/WaitFor.h"

using qv::test::ClosedTcpPort;
using qv::test::NeverAcceptingListener;
using qv::test::TcpTestListener;
using qv::test::UdpTestResponder;

namespace {

// Checks probeTcp and probeUdp against small loopback peers: a listener, a closed port, a listener
// whose connects never complete, and a UDP responder that answers or stays silent. Each test
// starts its peer, probes the peer's port and compares status and latency; several also ask the
// peer what it received. An answer gives Available with a measured latency, while the refused,
// timed-out and failed probes whose latency is checked report -1. The last test shares one sensor
// among many threads.
constexpr std::int32_t kAnswerTimeoutMs = 5000;  // generous: these probes get an answer at once
constexpr std::int32_t kShortTimeoutMs = 300;    // for probes that must run out of time

// Runs a probe and measures how long it took, in ms.
template <typename Probe>
ProbeResult timed(Probe probe, std::int64_t& elapsedMs) {
    // Measures from outside the sensor, since a probe that times out reports -1 as its latency and
    // does not tell how long it waited.
    const std::int64_t start = monotonicMillis();
    ProbeResult result = probe();
    elapsedMs = monotonicMillis() - start;
    return result;
}

class TcpUdpProbe : public ::testing::Test {
protected:
    // These probes use no TLS, so the list of trusted roots is left empty.
    SensorPosix sensor{std::vector<qv::platform::EncodedCertificate>{}};
};

}  // namespace

TEST_F(TcpUdpProbe, ListeningPortIsAvailableWithItsLatency) {
    TcpTestListener listener;
    for (const char* host : {"127.0.0.1", "localhost"}) {
        const ProbeResult result = sensor.probeTcp(host, listener.port(), kAnswerTimeoutMs);
        EXPECT_EQ(result.status, ProbeStatus::Available) << host;
        EXPECT_GE(result.latencyMs, 0);
        EXPECT_LT(result.latencyMs, 1000);
        EXPECT_EQ(result.details, "");
    }
    // The kernel completes a connect before the listener's accept returns, so the count may lag
    // behind the probes. Two is one connection for each host.
    EXPECT_TRUE(qv::test::waitFor([&] { return listener.acceptedCount() == 2; }));
}

TEST_F(TcpUdpProbe, RefusedPortIsRefusedNotAvailable) {
    ClosedTcpPort closed;
    const ProbeResult result = sensor.probeTcp("127.0.0.1", closed.port(), kAnswerTimeoutMs);
    EXPECT_EQ(result.status, ProbeStatus::Refused);
    EXPECT_EQ(result.latencyMs, -1);
}

TEST_F(TcpUdpProbe, ConnectThatNeverCompletesTimesOutAfterTheTimeout) {
    NeverAcceptingListener listener;
    std::int64_t elapsedMs = 0;
    const ProbeResult result =
        timed([&] { return sensor.probeTcp("127.0.0.1", listener.port(), kShortTimeoutMs); }, elapsedMs);
    // A plain TCP probe tells a timeout apart from an error, unlike the HTTPS probe, which reports
    // Error for such a listener.
    EXPECT_EQ(result.status, ProbeStatus::Timeout);
    EXPECT_EQ(result.latencyMs, -1);
    // With a timeout of 300 ms the wait must fall between 299 and 2299 ms: no early return, and
    // slack for a busy machine.
    EXPECT_GE(elapsedMs, kShortTimeoutMs - 1);
    EXPECT_LT(elapsedMs, kShortTimeoutMs + 2000);
}

TEST_F(TcpUdpProbe, HostWithoutIPv4AddressIsError) {
    // An IPv6 literal: the probes are IPv4 only, and nothing is resolved.
    EXPECT_EQ(sensor.probeTcp("::1", 80, kAnswerTimeoutMs).status, ProbeStatus::Error);
    EXPECT_EQ(sensor.probeUdp("::1", 53, kAnswerTimeoutMs).status, ProbeStatus::Error);
    // An empty host must be turned down as well, instead of being taken for some default address.
    EXPECT_EQ(sensor.probeTcp("", 80, kAnswerTimeoutMs).status, ProbeStatus::Error);
}

TEST_F(TcpUdpProbe, ConnectThatFailsAtOnceIsError) {
    // TCP to a broadcast or multicast address fails inside connect itself
    // (ENETUNREACH); nothing leaves the machine.
    for (const char* host : {"255.255.255.255", "224.0.0.1"}) {
        const ProbeResult result = sensor.probeTcp(host, 80, kAnswerTimeoutMs);
        EXPECT_EQ(result.status, ProbeStatus::Error) << host;
        EXPECT_EQ(result.latencyMs, -1);
    }
}

TEST_F(TcpUdpProbe, WorksWithDescriptorsPast1024) {
    // poll, not select: a probe's socket numbered above FD_SETSIZE still works.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // An unprivileged process can raise its soft limit up to the hard one but no further, so a
    // lower hard limit leaves nothing to test.
    if (limit.rlim_max < 1200) GTEST_SKIP() << "the descriptor limit is below 1200";
    const rlimit saved = limit;
    // Raises the soft limit where needed and does not lower it: 1024 becomes 1200, while 4096
    // stays.
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, 1200);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> filler;
    while (filler.empty() || filler.back() < 1100) filler.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // open hands out the lowest free number, so with the filler in place every descriptor made
    // from here on lies above 1100.
    ASSERT_GE(filler.back(), 1100);

    // The peers are created after the filler, so their sockets get high numbers too.
    TcpTestListener listener;
    ClosedTcpPort closed;
    NeverAcceptingListener never;
    UdpTestResponder responder(std::string("pong"));
    // Together the four probes go through an accepted connect, a refusal, a wait that runs out and
    // a UDP reply, each on a high-numbered socket.
    EXPECT_EQ(sensor.probeTcp("127.0.0.1", listener.port(), kAnswerTimeoutMs).status, ProbeStatus::Available);
    EXPECT_EQ(sensor.probeTcp("127.0.0.1", closed.port(), kAnswerTimeoutMs).status, ProbeStatus::Refused);
    EXPECT_EQ(sensor.probeTcp("127.0.0.1", never.port(), kShortTimeoutMs).status, ProbeStatus::Timeout);
    EXPECT_EQ(sensor.probeUdp("127.0.0.1", responder.port(), kAnswerTimeoutMs).status, ProbeStatus::Available);

    // Descriptors and limits belong to the whole process, so both are given back for the tests
    // that follow.
    for (int fd : filler) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

TEST_F(TcpUdpProbe, AnyDatagramBackIsAvailableAndTheRequestIsThePortsPayload) {
    // Receiving an empty datagram yields a length of zero, which on a TCP stream would mean the
    // end. For UDP it is an answer like any other.
    for (const std::string& reply : {std::string("pong"), std::string()}) {  // also an empty datagram
        UdpTestResponder responder(reply);
        const ProbeResult result = sensor.probeUdp("127.0.0.1", responder.port(), kAnswerTimeoutMs);
        EXPECT_EQ(result.status, ProbeStatus::Available) << "reply of " << reply.size() << " bytes";
        EXPECT_GE(result.latencyMs, 0);
        EXPECT_LT(result.latencyMs, 1000);
        EXPECT_EQ(result.details, "");
        const auto received = responder.received();
        // Exactly one datagram: the probe does not repeat its request when the answer comes at
        // once.
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], std::vector<std::uint8_t>{0x00});  // an ephemeral port has no builder
    }
}

TEST_F(TcpUdpProbe, ClosedUdpPortIsRefused) {
    // Nothing is bound there, so loopback answers with ICMP port-unreachable.
    const ProbeResult result = sensor.probeUdp("127.0.0.1", qv::test::unusedUdpPort(), kAnswerTimeoutMs);
    EXPECT_EQ(result.status, ProbeStatus::Refused);
    EXPECT_EQ(result.latencyMs, -1);
}

TEST_F(TcpUdpProbe, SilentUdpPortTimesOutAfterTheTimeout) {
    // nullopt means no reply at all, in contrast to the empty string above, which sends an empty
    // datagram. The port is bound, so it is not refused either.
    UdpTestResponder silent(std::nullopt);
    std::int64_t elapsedMs = 0;
    const ProbeResult result =
        timed([&] { return sensor.probeUdp("127.0.0.1", silent.port(), kShortTimeoutMs); }, elapsedMs);
    EXPECT_EQ(result.status, ProbeStatus::Timeout);
    EXPECT_EQ(result.latencyMs, -1);
    EXPECT_GE(elapsedMs, kShortTimeoutMs - 1);
    EXPECT_LT(elapsedMs, kShortTimeoutMs + 2000);
    // The request did arrive, so the timeout comes from the silence and not from a lost packet. It
    // was also sent just once during the wait.
    EXPECT_EQ(silent.received().size(), 1u);
}

TEST_F(TcpUdpProbe, ConcurrentProbesFromManyThreads) {
    TcpTestListener listener;
    ClosedTcpPort closed;
    UdpTestResponder responder(std::string("pong"));
    // Picked once and probed by all threads; nothing may bind it while the test runs.
    const std::uint16_t unused = qv::test::unusedUdpPort();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // 16 threads with 25 rounds of four probes make 1600 probes. Available and Refused alternate,
    // so a result mixed up between threads would be counted as wrong.
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                if (sensor.probeTcp("127.0.0.1", listener.port(), kAnswerTimeoutMs).status != ProbeStatus::Available)
                    ++wrong;
                if (sensor.probeTcp("127.0.0.1", closed.port(), kAnswerTimeoutMs).status != ProbeStatus::Refused)
                    ++wrong;
                if (sensor.probeUdp("127.0.0.1", responder.port(), kAnswerTimeoutMs).status != ProbeStatus::Available)
                    ++wrong;
                if (sensor.probeUdp("127.0.0.1", unused, kAnswerTimeoutMs).status != ProbeStatus::Refused) ++wrong;
            }
        });
    }
    // The threads hold references to the peers, the sensor and the counter, so they must end
    // before the count is read and the locals go away.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
