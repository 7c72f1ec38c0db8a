// ctest-labels: net
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <linux/capability.h>
#include <memory>
#include <thread>
#include <vector>

#include "core/net_util.h"
#include "engine/SensorPosix.h"
#include "platform/icmp_echo.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/thread_capabilities.h"

using qv::platform::EchoOutcome;
using qv::platform::EchoSocketKind;
using qv::test::NetworkNamespace;

namespace {

// Checks ICMP echo at two levels: sendEcho, which reports the socket kind and the exact outcome,
// and SensorPosix::probeIcmp, which folds that outcome into a ProbeStatus. One fixture uses
// whatever socket the user may open; the other creates a network namespace for each test and runs
// it once with datagram and once with raw sockets. Firewall rules, routes and sysctls inside the
// namespace bring about lost, rejected and unroutable echoes without touching the host. Code meant
// for the namespace has to go through its run method, and tests skip where the machine lacks the
// rights or tools.
constexpr std::int32_t kAnswerTimeoutMs = 3000;
constexpr std::int32_t kShortTimeoutMs = 300;

// Seven bytes without a terminating zero, so sizeof gives exactly the payload length.
const std::uint8_t kPayload[] = {'q', 'v', '-', 't', 'e', 's', 't'};

// Expects a dotted IPv4 literal. Names are not resolved here, unlike in probeIcmp, which is also
// given "localhost" below.
in_addr addressOf(const char* text) {
    in_addr address{};
    ::inet_pton(AF_INET, text, &address);
    return address;
}

// Goes beneath the sensor, so that tests can look at the socket kind, the outcome and the ICMP
// type behind a status.
qv::platform::EchoResult echo(const char* address, int timeoutMs = kAnswerTimeoutMs) {
    return qv::platform::sendEcho(addressOf(address), kPayload, sizeof kPayload, timeoutMs);
}

// Also supplies the suffix of the parameterized test names, where googletest accepts letters,
// digits and underscores, so the names must stay that plain.
std::string kindName(EchoSocketKind kind) {
    switch (kind) {
        case EchoSocketKind::None: return "none";
        case EchoSocketKind::Datagram: return "datagram";
        case EchoSocketKind::Raw: return "raw";
    }
    return "?";
}

// Runs sweepSize echoes over 127.0.x.y from threadCount threads at once and
// counts the replies.
int sweepLoopback(Sensor& sensor, int sweepSize, int threadCount) {
    std::atomic<int> next{0};
    std::atomic<int> available{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            // next is shared and the increment is atomic, so no index is handed out twice. Each
            // thread ends when it draws its first index at or above sweepSize.
            for (int i = next++; i < sweepSize; i = next++) {
                const std::string host = "127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
                if (sensor.probeIcmp(host, kAnswerTimeoutMs).status == ProbeStatus::Available) ++available;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    return available.load();
}

class IcmpProbe : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips solely when no socket could be opened. An echo that fails on an open socket lets
        // the tests run, so that they report it.
        if (echo("127.0.0.1").socketKind == EchoSocketKind::None) {
            GTEST_SKIP() << "neither ICMP datagram sockets nor raw sockets are allowed to this user";
        }
    }

    SensorPosix sensor{std::vector<qv::platform::EncodedCertificate>{}};
};

// A namespace whose echo socket is of one kind: datagram sockets are opened
// to every group through ping_group_range, or left closed (the default of a
// new namespace), so that the raw socket is used.
class IcmpInNamespace : public ::testing::TestWithParam<EchoSocketKind> {
protected:
    void SetUp() override {
        std::string whyNot;
        space = NetworkNamespace::create(whyNot);
        if (!space) GTEST_SKIP() << "network namespaces unavailable: " << whyNot;
        if (GetParam() == EchoSocketKind::Datagram) {
            // Has to precede the first echo, whose socket kind decides below whether the test
            // runs.
            ASSERT_TRUE(space->setSysctl("net/ipv4/ping_group_range", "0 2147483647"));
        }
        qv::platform::EchoResult first;
        space->run([&] { first = echo("127.0.0.1"); });
        ASSERT_EQ(first.outcome, EchoOutcome::Reply);
        // sendEcho picks the socket itself, so the kind is checked after the fact. Without this a
        // run labelled raw could quietly test datagram sockets a second time.
        if (first.socketKind != GetParam())
            GTEST_SKIP() << "this user cannot open a " << kindName(GetParam()) << " socket";
    }

    // Skips the test when the namespace cannot have firewall rules.
    bool firewallReady() {
        std::string whyNot;
        if (space->prepareFirewall(whyNot)) return true;
        // GTEST_SKIP leaves just the function it stands in, so the reason is stored and the test
        // body does the skipping.
        skipReason = whyNot;
        return false;
    }

    bool ipToolReady() {
        if (qv::test::programAvailable("ip")) return true;
        skipReason = "the ip tool (iproute2) is not installed";
        return false;
    }

    // Returns void because the ASSERT macros require it. A rejected rule is printed together with
    // the firewall's own error.
    void addRule(const std::string& rule) {
        std::string error;
        ASSERT_TRUE(space->addInputRule(rule, &error)) << rule << ": " << error;
    }

    // The result leaves the namespace through the captured reference; run must therefore have
    // finished the probe before this returns.
    ProbeResult probeInside(const std::string& host, int timeoutMs) {
        ProbeResult result;
        space->run([&] { result = sensor.probeIcmp(host, timeoutMs); });
        return result;
    }

    std::unique_ptr<NetworkNamespace> space;
    std::string skipReason;
    SensorPosix sensor{std::vector<qv::platform::EncodedCertificate>{}};
};

}  // namespace

TEST_F(IcmpProbe, LoopbackAnswersWithItsRoundTripTime) {
    // Covers a literal, a name that needs resolving and a loopback address other than the usual
    // one.
    for (const char* host : {"127.0.0.1", "localhost", "127.1.2.3"}) {
        const ProbeResult result = sensor.probeIcmp(host, kAnswerTimeoutMs);
        EXPECT_EQ(result.status, ProbeStatus::Available) << host;
        EXPECT_GE(result.latencyMs, 0);
        EXPECT_LT(result.latencyMs, 1000);
        EXPECT_EQ(result.details, "");
    }
}

// Does without the IcmpProbe fixture, so it also runs for a user who may open neither kind of
// socket.
TEST(IcmpResolution, HostWithoutIPv4AddressIsError) {
    SensorPosix sensor{std::vector<qv::platform::EncodedCertificate>{}};
    EXPECT_EQ(sensor.probeIcmp("::1", kAnswerTimeoutMs).status, ProbeStatus::Error);
    EXPECT_EQ(sensor.probeIcmp("", kAnswerTimeoutMs).status, ProbeStatus::Error);
}

TEST_F(IcmpProbe, SweepOfAThousandAddressesOnSixteenThreadsLosesNoReply) {
    // With one raw socket per probe, every socket sees every echo reply; only
    // a filter in the kernel keeps the queues from overflowing with replies
    // to other threads' probes.
    EXPECT_EQ(sweepLoopback(sensor, 1000, 16), 1000);
}

TEST_P(IcmpInNamespace, LoopbackIsAvailable) {
    const ProbeResult result = probeInside("127.0.0.1", kAnswerTimeoutMs);
    EXPECT_EQ(result.status, ProbeStatus::Available);
    EXPECT_GE(result.latencyMs, 0);
    EXPECT_LT(result.latencyMs, 1000);
}

TEST_P(IcmpInNamespace, OurOwnRequestIsNeverTakenForTheReply) {
    // The host stops answering echoes; a raw socket still sees our request
    // come in on loopback, with our identifier, sequence, source and payload.
    ASSERT_TRUE(space->setSysctl("net/ipv4/icmp_echo_ignore_all", "1"));
    const ProbeResult result = probeInside("127.0.0.1", kShortTimeoutMs);
    // Taking the looped-back request for an answer would make this Available with a latency near
    // zero.
    EXPECT_EQ(result.status, ProbeStatus::Timeout);
    EXPECT_EQ(result.latencyMs, -1);
}

TEST_P(IcmpInNamespace, RepliesToOtherProbesAreNeverOurs) {
    if (!firewallReady()) GTEST_SKIP() << skipReason;
    addRule("ip daddr 127.0.0.2 icmp type echo-request drop");
    std::atomic<bool> done{false};
    std::atomic<int> othersAvailable{0};
    std::vector<std::thread> others;
    // The threads must be started inside run: on Linux a new thread inherits the network namespace
    // of the thread that creates it.
    space->run([&] {
        for (int t = 0; t < 6; ++t) {
            others.emplace_back([&] {
                while (!done) {
                    if (sensor.probeIcmp("127.0.0.1", kAnswerTimeoutMs).status == ProbeStatus::Available)
                        ++othersAvailable;
                }
            });
        }
    });
    const ProbeResult result = probeInside("127.0.0.2", kShortTimeoutMs);
    // Set before the joins, since the other threads loop until they see it.
    done = true;
    for (auto& thread : others) thread.join();
    EXPECT_EQ(result.status, ProbeStatus::Timeout);
    // Shows that replies to other probes really were arriving. Without them the Timeout above
    // would say nothing about telling replies apart.
    EXPECT_GT(othersAvailable.load(), 0);
}

TEST_P(IcmpInNamespace, DroppedEchoTimesOutAfterTheTimeout) {
    if (!firewallReady()) GTEST_SKIP() << skipReason;
    addRule("icmp type echo-request drop");
    const std::int64_t start = monotonicMillis();
    const ProbeResult result = probeInside("127.0.0.1", kShortTimeoutMs);
    const std::int64_t elapsed = monotonicMillis() - start;
    EXPECT_EQ(result.status, ProbeStatus::Timeout);
    // One millisecond less than the timeout, to allow for rounding in the two clock readings.
    EXPECT_GE(elapsed, kShortTimeoutMs - 1);
    EXPECT_LT(elapsed, kShortTimeoutMs + 2000);
}

TEST_P(IcmpInNamespace, IcmpErrorAnswerIsError) {
    if (!firewallReady()) GTEST_SKIP() << skipReason;
    // Both rejections are ICMP destination-unreachable messages, type 3, with different codes, so
    // the two hosts must give the same result.
    addRule("ip daddr 127.0.0.3 icmp type echo-request reject with icmp type host-unreachable");
    addRule("ip daddr 127.0.0.4 icmp type echo-request reject with icmp type admin-prohibited");
    for (const char* host : {"127.0.0.3", "127.0.0.4"}) {
        qv::platform::EchoResult raw;
        space->run([&] { raw = echo(host); });
        EXPECT_EQ(raw.outcome, EchoOutcome::ErrorReply) << host;
        EXPECT_EQ(raw.icmpType, 3) << host;
        const ProbeResult result = probeInside(host, kAnswerTimeoutMs);
        // An ICMP error that comes back as an answer is an Error, while an unreachable host
        // reported by the local stack is a Timeout in the next two tests.
        EXPECT_EQ(result.status, ProbeStatus::Error) << host;
        EXPECT_EQ(result.latencyMs, -1);
    }
}

TEST_P(IcmpInNamespace, RoutesDecideBetweenTimeoutAndError) {
    if (!ipToolReady()) GTEST_SKIP() << skipReason;
    // A fresh namespace has no route off loopback.
    ASSERT_EQ(space->runProgram({"ip", "route", "add", "unreachable", "10.9.9.1/32"}), 0);
    ASSERT_EQ(space->runProgram({"ip", "route", "add", "prohibit", "10.9.9.2/32"}), 0);
    struct Case {
        const char* host;
        EchoOutcome outcome;
        ProbeStatus status;
    };
    // The kernel refuses all three locally but with different errors. The unreachable route counts
    // like a host that stays silent; a ban or a missing route is a failure of the probe itself.
    const Case cases[] = {
        {"10.9.9.1", EchoOutcome::HostUnreachable, ProbeStatus::Timeout},  // an unreachable route
        {"10.9.9.2", EchoOutcome::Failed, ProbeStatus::Error},             // an administrative ban
        {"10.9.9.3", EchoOutcome::Failed, ProbeStatus::Error},             // no route at all
    };
    for (const Case& c : cases) {
        qv::platform::EchoResult raw;
        space->run([&] { raw = echo(c.host); });
        EXPECT_EQ(raw.outcome, c.outcome) << c.host;
        EXPECT_EQ(probeInside(c.host, kAnswerTimeoutMs).status, c.status) << c.host;
    }
}

TEST_P(IcmpInNamespace, NeighbourThatNeverAnswersIsTimeout) {
    // A link with an address but nobody else on it: address resolution for
    // 10.77.0.2 fails and our own stack reports the host unreachable.
    if (!ipToolReady()) GTEST_SKIP() << skipReason;
    std::string vethOutput;
    // Some machines cannot create veth links, so a failure here skips the test. Once the pair
    // exists, any further command that fails is a test failure.
    if (space->runProgram({"ip", "link", "add", "qv0", "type", "veth", "peer", "name", "qv1"}, &vethOutput) != 0) {
        GTEST_SKIP() << "cannot make a veth pair here: " << vethOutput;
    }
    // Both ends have to be up, as a veth link has no carrier while its peer is down.
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"ip", "addr", "add", "10.77.0.1/24", "dev", "qv0"},
                                               {"ip", "link", "set", "qv0", "up"},
                                               {"ip", "link", "set", "qv1", "up"}}) {
        std::string output;
        ASSERT_EQ(space->runProgram(command, &output), 0) << output;
    }
    // One solicitation and a 50 ms wait make address resolution fail long before the 2000 ms
    // timeout. The usual three tries a second apart would outlast it, and the outcome would be a
    // plain timeout. The qv0 entries exist only once the link does.
    ASSERT_TRUE(space->setSysctl("net/ipv4/neigh/qv0/mcast_solicit", "1"));
    ASSERT_TRUE(space->setSysctl("net/ipv4/neigh/qv0/retrans_time_ms", "50"));
    qv::platform::EchoResult raw;
    space->run([&] { raw = echo("10.77.0.2", 2000); });
    EXPECT_EQ(raw.outcome, EchoOutcome::HostUnreachable);
    EXPECT_EQ(probeInside("10.77.0.2", 2000).status, ProbeStatus::Timeout);
}

TEST_P(IcmpInNamespace, SweepOfAThousandAddressesOnSixteenThreadsLosesNoReply) {
    int available = 0;
    // The sweep starts its threads within run, so all sixteen send from inside the namespace.
    space->run([&] { available = sweepLoopback(sensor, 1000, 16); });
    EXPECT_EQ(available, 1000);
}

// Runs every TEST_P above once per socket kind, and the lambda ends the test names in "datagram"
// or "raw".
INSTANTIATE_TEST_SUITE_P(SocketKinds, IcmpInNamespace, ::testing::Values(EchoSocketKind::Datagram, EchoSocketKind::Raw),
                         [](const auto& info) { return kindName(info.param); });

TEST(IcmpWithoutRights, NeitherSocketAllowedIsError) {
    std::string whyNot;
    auto space = NetworkNamespace::create(whyNot);
    if (!space) GTEST_SKIP() << "network namespaces unavailable: " << whyNot;
    // A new namespace keeps ping sockets closed; without CAP_NET_RAW no raw
    // socket either.
    qv::platform::EchoResult raw;
    ProbeResult result;
    SensorPosix sensor{std::vector<qv::platform::EncodedCertificate>{}};
    space->run([&] {
        // Linux keeps capabilities per thread, so the drop and both echoes belong in the same run
        // call, with the drop first.
        ASSERT_TRUE(qv::test::dropCapabilityOfThisThread(CAP_NET_RAW));
        raw = echo("127.0.0.1");
        result = sensor.probeIcmp("127.0.0.1", kAnswerTimeoutMs);
    });
    EXPECT_EQ(raw.socketKind, EchoSocketKind::None);
    EXPECT_EQ(raw.outcome, EchoOutcome::Failed);
    EXPECT_EQ(result.status, ProbeStatus::Error);
    EXPECT_EQ(result.latencyMs, -1);
}
