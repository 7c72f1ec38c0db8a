// ctest-labels: net
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/net_util.h"
#include "engine/SensorPosix.h"
#include "tests/support/ClosedTcpPort.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/NeverAcceptingListener.h"
#include "tests/support/WaitFor.h"

using namespace std::chrono_literals;
using qv::test::HttpTestServer;
using qv::test::ReplyChannel;
namespace replies = qv::test::replies;

namespace {

// Generous limit for exchanges that should finish early, so a slow machine does not turn them into
// timeouts.
constexpr std::int32_t kAnswerTimeoutMs = 5000;
// Used where the wait itself is under test, which keeps the deliberate waiting to a fraction of a
// second.
constexpr std::int32_t kShortTimeoutMs = 300;

// GoogleTest builds a new fixture object for each test, so no sensor state carries over. The root
// list is empty because plain HTTP checks no certificate.
class HttpProbe : public ::testing::Test {
protected:
    SensorPosix sensor{std::vector<qv::platform::EncodedCertificate>{}};
};

}  // namespace

TEST_F(HttpProbe, StatusLineDecidesTheOutcome) {
    struct Case {
        std::string response;
        ProbeStatus status;
        bool hasLatency;
        std::string details;
    };
    const Case cases[] = {
        {"HTTP/1.1 204 No Content\r\n\r\n", ProbeStatus::Available, true, "HTTP:204"},
        {"HTTP/1.1 301 Moved\r\nLocation: http://127.0.0.1/x\r\n\r\n", ProbeStatus::Available, true, "HTTP:301"},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", ProbeStatus::Refused, true, "HTTP:404"},
        {"HTTP/1.1 503\r\n\r\n", ProbeStatus::Error, true, "HTTP:503"},
        {"HTTP/1.1 abc Bad\r\n\r\n", ProbeStatus::Error, false, "HTTP:error"},
        {"HTTP/1.1 200 OK", ProbeStatus::Error, false, ""},                     // no line end at all
        {"HTTP/1.1 200 OK\n\nbody", ProbeStatus::Available, true, "HTTP:200"},  // bare "\n"
        {"HTTP/1.0 200OK\r\n\r\n", ProbeStatus::Available, true, "HTTP:200"},
        {"", ProbeStatus::Error, false, ""},  // the server closes without a byte
    };
    for (const Case& c : cases) {
        HttpTestServer server(replies::text(c.response));
        const ProbeResult result = sensor.probeHttp("127.0.0.1", server.port(), 200, kAnswerTimeoutMs);
        EXPECT_EQ(result.status, c.status) << c.response;
        EXPECT_EQ(result.details, c.details) << c.response;
        if (c.hasLatency) {
            EXPECT_GE(result.latencyMs, 0) << c.response;
            EXPECT_LT(result.latencyMs, 1000) << c.response;
        } else {
            EXPECT_EQ(result.latencyMs, -1) << c.response;
        }
    }
}

TEST_F(HttpProbe, ExpectedStatusDoesNotChangeTheOutcome) {
    HttpTestServer server(replies::text("HTTP/1.1 302 Found\r\n\r\n"));
    // The server always answers 302, so the list covers an expectation that matches, two that do
    // not, and a negative number. The result must be the same for all four.
    for (std::int32_t expected : {200, 302, 404, -1}) {
        const ProbeResult result = sensor.probeHttp("127.0.0.1", server.port(), expected, kAnswerTimeoutMs);
        EXPECT_EQ(result.status, ProbeStatus::Available) << expected;
        EXPECT_EQ(result.details, "HTTP:302");
    }
}

TEST_F(HttpProbe, SendsAGetWithTheHostAsPassedAndNoPort) {
    HttpTestServer server(replies::text("HTTP/1.1 200 OK\r\n\r\n"));
    // ASSERT is used because the request list examined below only makes sense if both probes got
    // through.
    ASSERT_EQ(sensor.probeHttp("127.0.0.1", server.port(), 200, kAnswerTimeoutMs).status, ProbeStatus::Available);
    ASSERT_EQ(sensor.probeHttp("localhost", server.port(), 200, kAnswerTimeoutMs).status, ProbeStatus::Available);
    const auto requests = server.requests();
    // The size is asserted before indexing, as requests[1] would be out of range if a probe had
    // sent nothing.
    ASSERT_EQ(requests.size(), 2u);
    // The port is left out of the Host line although the server listens on another port than the
    // HTTP default. The host text is sent as given: "localhost" is not replaced by the address it
    // resolves to.
    EXPECT_EQ(requests[0], "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(requests[1], "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
}

TEST_F(HttpProbe, LatencyCountsUntilTheServerHasAnswered) {
    // The connect on loopback is almost immediate, so a latency of at least 150 ms can only come
    // from counting the server's delay as well.
    HttpTestServer server(replies::delayed(150ms, "HTTP/1.1 200 OK\r\n\r\n"));
    const ProbeResult result = sensor.probeHttp("127.0.0.1", server.port(), 200, kAnswerTimeoutMs);
    EXPECT_EQ(result.status, ProbeStatus::Available);
    EXPECT_GE(result.latencyMs, 150);
    EXPECT_LT(result.latencyMs, 1500);
}

// A refused connect shares its status with a 404 reply. The two differ in the rest of the result:
// here the latency is -1 and the details are empty, whereas a 404 has a latency and "HTTP:404".
TEST_F(HttpProbe, RefusedConnectIsRefused) {
    qv::test::ClosedTcpPort closed;
    const ProbeResult result = sensor.probeHttp("127.0.0.1", closed.port(), 200, kAnswerTimeoutMs);
    EXPECT_EQ(result.status, ProbeStatus::Refused);
    EXPECT_EQ(result.latencyMs, -1);
    EXPECT_EQ(result.details, "");
}

TEST_F(HttpProbe, ConnectThatNeverCompletesIsTimeout) {
    qv::test::NeverAcceptingListener listener;
    // The time is taken outside the probe because a failed probe reports -1 and says nothing about
    // how long it took.
    const std::int64_t start = monotonicMillis();
    const ProbeResult result = sensor.probeHttp("127.0.0.1", listener.port(), 200, kShortTimeoutMs);
    const std::int64_t elapsed = monotonicMillis() - start;
    EXPECT_EQ(result.status, ProbeStatus::Timeout);
    EXPECT_EQ(result.latencyMs, -1);
    EXPECT_EQ(result.details, "");
    // Accepts 299 to 2299 ms: the lower bound catches a probe that gives up early, the upper one a
    // probe that hangs.
    EXPECT_GE(elapsed, kShortTimeoutMs - 1);
    EXPECT_LT(elapsed, kShortTimeoutMs + 2000);
}

// Here the connect succeeds and only the answer is missing, which is why the status is Error and
// not Timeout as in the test above.
TEST_F(HttpProbe, ServerThatSaysNothingEndsOneTimeoutLaterAsError) {
    HttpTestServer server(replies::silent());
    const std::int64_t start = monotonicMillis();
    const ProbeResult result = sensor.probeHttp("127.0.0.1", server.port(), 200, kShortTimeoutMs);
    const std::int64_t elapsed = monotonicMillis() - start;
    EXPECT_EQ(result.status, ProbeStatus::Error);
    EXPECT_EQ(result.latencyMs, -1);
    EXPECT_EQ(result.details, "");
    EXPECT_GE(elapsed, kShortTimeoutMs - 1);
    // The upper bound allows for two timeouts, 2 * 300 + 2000 = 2600 ms, since the exchange after
    // the connect may use time of its own.
    EXPECT_LT(elapsed, 2 * kShortTimeoutMs + 2000);
}

TEST_F(HttpProbe, TricklingServerIsCutOffAtTwiceTheTimeout) {
    // A byte every 20 ms never lets one read wait out the timeout; the
    // overall deadline ends the exchange, and the status line already read
    // decides.
    HttpTestServer server(replies::trickle("HTTP/1.1 200 OK\r\n\r\n", 20ms));
    // At 20 ms a byte the 17 bytes of the status line take about 340 ms, which is well before the
    // cut-off at 600 ms. The code is therefore known when the deadline strikes.
    const ProbeResult result = sensor.probeHttp("127.0.0.1", server.port(), 200, kShortTimeoutMs);
    EXPECT_EQ(result.status, ProbeStatus::Available);
    EXPECT_EQ(result.details, "HTTP:200");
    // The latency runs up to the cut-off, not to the status line: at least 599 ms, although the
    // code was readable long before.
    EXPECT_GE(result.latencyMs, 2 * kShortTimeoutMs - 1);
    EXPECT_LT(result.latencyMs, 2 * kShortTimeoutMs + 2000);
}

TEST_F(HttpProbe, BodyOfSeveralMebibytesIsReadToTheEnd) {
    // Equals the 8388608 written into the Content-Length header below; change both together.
    constexpr std::size_t kBody = 8 * 1024 * 1024;
    // Declared before the server because the server's handler refers to it. Locals are destroyed
    // in reverse order, so the flag outlives the server.
    std::atomic<bool> allSent{false};
    HttpTestServer server([&](ReplyChannel& channel) {
        // huge() returns a handler, which is called at once on this channel. Wrapping it this way
        // gives the test a place to note that sending finished.
        replies::huge("HTTP/1.1 404 Not Found\r\nContent-Length: 8388608\r\n\r\n", kBody)(channel);
        allSent = true;  // reached only when the last byte went out
    });
    const ProbeResult result = sensor.probeHttp("127.0.0.1", server.port(), 200, kAnswerTimeoutMs);
    EXPECT_EQ(result.status, ProbeStatus::Refused);
    EXPECT_EQ(result.details, "HTTP:404");
    EXPECT_GE(result.latencyMs, 0);
    // The probe can return a moment before the server's side has finished, so the test waits for
    // the connection to be counted before it reads the flag.
    EXPECT_TRUE(qv::test::waitFor([&] { return server.finishedConnections() == 1; }));
    EXPECT_TRUE(allSent.load());
}

TEST_F(HttpProbe, ConcurrentProbesOfOneServer) {
    HttpTestServer server(replies::text("HTTP/1.1 200 OK\r\n\r\n"));
    std::atomic<int> available{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                if (sensor.probeHttp("127.0.0.1", server.port(), 200, kAnswerTimeoutMs).status ==
                    ProbeStatus::Available) {
                    ++available;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(available.load(), 80);
}
