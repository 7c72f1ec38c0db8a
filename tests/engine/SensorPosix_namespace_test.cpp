// ctest-labels: net
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/KnownUdpService.h"
#include "core/net_util.h"
#include "engine/SensorPosix.h"
#include "engine/udp_payloads.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/UdpTestResponder.h"

using qv::test::NetworkNamespace;
using qv::test::UdpTestResponder;

namespace {

constexpr std::int32_t kAnswerTimeoutMs = 3000;
constexpr std::int32_t kShortTimeoutMs = 300;
constexpr std::uint16_t kDroppedPort = 9;
constexpr std::uint16_t kOpenPort = 7;

// Probes inside a namespace of their own, where packets to kDroppedPort are
// dropped by a firewall rule and nothing listens on kOpenPort.
class ProbesBehindADropRule : public ::testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        space = NetworkNamespace::create(whyNot);
        if (!space) GTEST_SKIP() << "network namespaces unavailable: " << whyNot;
        if (!space->prepareFirewall(whyNot)) GTEST_SKIP() << whyNot;
        std::string error;
        ASSERT_TRUE(space->addInputRule("tcp dport " + std::to_string(kDroppedPort) + " drop", &error)) << error;
        ASSERT_TRUE(space->addInputRule("udp dport " + std::to_string(kDroppedPort) + " drop", &error)) << error;
    }

    // Runs a probe inside; elapsedMs gets its duration.
    template <typename Probe>
    ProbeResult inside(Probe probe, std::int64_t* elapsedMs = nullptr) {
        ProbeResult result;
        space->run([&] {
            const std::int64_t start = monotonicMillis();
            result = probe();
            if (elapsedMs != nullptr) *elapsedMs = monotonicMillis() - start;
        });
        return result;
    }

    std::unique_ptr<NetworkNamespace> space;
    SensorPosix sensor{std::vector<qv::platform::EncodedCertificate>{}};
};

}  // namespace

TEST_F(ProbesBehindADropRule, DroppedPacketsTimeOutWhileAClosedPortIsRefused) {
    struct Case {
        const char* name;
        std::function<ProbeResult(std::uint16_t port, std::int32_t timeoutMs)> probe;
        ProbeStatus whenDropped;
        ProbeStatus whenClosed;
    };
    const Case cases[] = {
        {"TCP", [&](std::uint16_t port, std::int32_t ms) { return sensor.probeTcp("127.0.0.1", port, ms); },
         ProbeStatus::Timeout, ProbeStatus::Refused},
        {"UDP", [&](std::uint16_t port, std::int32_t ms) { return sensor.probeUdp("127.0.0.1", port, ms); },
         ProbeStatus::Timeout, ProbeStatus::Refused},
        {"HTTP", [&](std::uint16_t port, std::int32_t ms) { return sensor.probeHttp("127.0.0.1", port, 200, ms); },
         ProbeStatus::Timeout, ProbeStatus::Refused},
        // HTTPS knows no Timeout: a connect that runs out of time is an Error.
        {"HTTPS", [&](std::uint16_t port, std::int32_t ms) { return sensor.probeHttps("127.0.0.1", port, 200, ms); },
         ProbeStatus::Error, ProbeStatus::Refused},
    };
    for (const Case& c : cases) {
        std::int64_t elapsedMs = 0;
        const ProbeResult dropped = inside([&] { return c.probe(kDroppedPort, kShortTimeoutMs); }, &elapsedMs);
        EXPECT_EQ(dropped.status, c.whenDropped) << c.name;
        EXPECT_EQ(dropped.latencyMs, -1) << c.name;
        EXPECT_GE(elapsedMs, kShortTimeoutMs - 1) << c.name;
        EXPECT_LT(elapsedMs, kShortTimeoutMs + 2000) << c.name;
        const ProbeResult closed = inside([&] { return c.probe(kOpenPort, kAnswerTimeoutMs); });
        EXPECT_EQ(closed.status, c.whenClosed) << c.name;
    }
}

TEST_F(ProbesBehindADropRule, WellKnownUdpPortsGetTheirOwnRequest) {
    // The namespace lets the test bind the real ports.
    for (const KnownUdpService& service : knownUdpServices()) {
        std::unique_ptr<UdpTestResponder> responder;
        ProbeResult result;
        space->run([&] {
            responder = std::make_unique<UdpTestResponder>(std::string("reply"), "127.0.0.1", service.port);
            result = sensor.probeUdp("127.0.0.1", service.port, kAnswerTimeoutMs);
        });
        EXPECT_EQ(result.status, ProbeStatus::Available) << service.name;
        const auto received = responder->received();
        ASSERT_EQ(received.size(), 1u) << service.name;
        const std::vector<std::uint8_t> expected = payloadForPort(payloadRegistry(), service.port);
        ASSERT_EQ(received[0].size(), expected.size()) << service.name;
        if (service.port == 500 || service.port == 4500) {
            // Fresh SPI and nonce each time: compare what lies between them.
            const std::size_t skip = service.port == 4500 ? 4 : 0;
            EXPECT_TRUE(std::equal(received[0].begin() + skip + 8, received[0].end() - 16, expected.begin() + skip + 8))
                << service.name;
        } else {
            EXPECT_EQ(received[0], expected) << service.name;
        }
    }
}

TEST_F(ProbesBehindADropRule, SocketThatConnectsToItselfIsRefused) {
    // With a single source port to choose from, a probe of that very port
    // from the same address gets it as its own: a UDP socket would then read
    // back its own request. Nothing listens there, so the port is closed.
    constexpr std::uint16_t kOnlyPort = 40000;
    ASSERT_TRUE(space->setSysctl("net/ipv4/ip_local_port_range", "40000 40000"));
    const ProbeResult udp = inside([&] { return sensor.probeUdp("127.0.0.1", kOnlyPort, kAnswerTimeoutMs); });
    EXPECT_EQ(udp.status, ProbeStatus::Refused);
    EXPECT_EQ(udp.latencyMs, -1);
}
