// ctest-labels: net
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/net_util.h"
#include "engine/SensorPosix.h"
#include "platform/root_certificates.h"
#include "tests/support/ClosedTcpPort.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/NeverAcceptingListener.h"
#include "tests/support/TestCertificateAuthority.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

using namespace std::chrono_literals;
using qv::platform::EncodedCertificate;
using qv::test::HttpsTestServer;
using qv::test::ReplyChannel;
using qv::test::TestCertificateAuthority;
namespace replies = qv::test::replies;

namespace {

// Probes local TLS servers with SensorPosix::probeHttps and checks how each outcome maps to
// status, latency and details. The certificates come from a test authority made at run time, whose
// root the fixture hands to the sensor, so trust and name checks run without the internet. Each
// test issues a certificate, starts a server with a scripted reply, probes it and looks at what
// the server recorded. The authority has to exist before a fixture object is built, because the
// sensor member reads its root during construction.
constexpr std::int32_t kAnswerTimeoutMs = 5000;
// For tests whose peer stays silent or slow, as those wait out the whole time. Their upper bounds
// add 2000 ms of slack for a loaded machine.
constexpr std::int32_t kShortTimeoutMs = 300;
const char* const kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// One test CA, made once for the whole program; the sensor trusts it and
// nothing else.
class HttpsProbe : public ::testing::Test {
protected:
    // googletest calls this before it constructs the first fixture of the suite. The sensor
    // member's initializer dereferences authority, so creating it in SetUp would be too late.
    static void SetUpTestSuite() { authority = new TestCertificateAuthority("Quorvantile Probe Test CA"); }
    static void TearDownTestSuite() {
        delete authority;
        authority = nullptr;
    }

    static qv::test::TestCertificate localCertificate() {
        return authority->issueServerCertificate({"localhost"}, {"127.0.0.1"});
    }

    static TestCertificateAuthority* authority;
    // googletest builds a new fixture for each test, so every test gets a new sensor while the
    // authority is shared.
    SensorPosix sensor{std::vector<EncodedCertificate>{authority->root().der()}};
};

TestCertificateAuthority* HttpsProbe::authority = nullptr;

}  // namespace

TEST_F(HttpsProbe, ValidCertificateGivesTheStatusOfTheReply) {
    struct Case {
        std::string response;
        ProbeStatus status;
        std::string details;
    };
    // The probe passes 200 in every case, yet a 301 still counts as Available; 404 becomes Refused
    // and 503 an Error. The last status line has no reason phrase, so the code must be read
    // without a space after it.
    const Case cases[] = {
        {kOk, ProbeStatus::Available, "HTTP:200"},
        {"HTTP/1.1 301 Moved\r\n\r\n", ProbeStatus::Available, "HTTP:301"},
        {"HTTP/1.1 404 Not Found\r\n\r\n", ProbeStatus::Refused, "HTTP:404"},
        {"HTTP/1.1 503\r\n\r\n", ProbeStatus::Error, "HTTP:503"},
    };
    const auto certificate = localCertificate();
    for (const Case& c : cases) {
        HttpsTestServer server(certificate, replies::text(c.response));
        for (const char* host : {"127.0.0.1", "localhost"}) {
            const ProbeResult result = sensor.probeHttps(host, server.port(), 200, kAnswerTimeoutMs);
            EXPECT_EQ(result.status, c.status) << host << " " << c.response;
            EXPECT_EQ(result.details, c.details) << host;
            EXPECT_GE(result.latencyMs, 0);
            // Well below kAnswerTimeoutMs, so a probe that got its reply but then sat until the
            // 5000 ms timeout would fail here.
            EXPECT_LT(result.latencyMs, 2000);
        }
    }
}

TEST_F(HttpsProbe, SendsTheRequestAndServerNameOnlyForHostNames) {
    const auto certificate = localCertificate();
    HttpsTestServer server(certificate, replies::text(kOk));
    // The order of these two probes fixes the order of the recorded names and requests below.
    // ASSERT stops the test if one fails, as the indexes would then no longer match.
    ASSERT_EQ(sensor.probeHttps("localhost", server.port(), 200, kAnswerTimeoutMs).status, ProbeStatus::Available);
    ASSERT_EQ(sensor.probeHttps("127.0.0.1", server.port(), 200, kAnswerTimeoutMs).status, ProbeStatus::Available);
    // TLS server name indication carries DNS names, not address literals, so the two probes differ
    // here although they reach the same server.
    EXPECT_EQ(server.serverNames(), (std::vector<std::string>{"localhost", ""}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The Host header repeats the host as it was passed and leaves out the port, even though the
    // server listens on a port of its own choosing.
    EXPECT_EQ(requests[0], "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(requests[1], "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

TEST_F(HttpsProbe, CertificateThatDoesNotMatchTheHostIsError) {
    struct Case {
        std::vector<std::string> dnsNames;
        std::vector<std::string> addresses;
        const char* host;
    };
    const Case cases[] = {
        {{"other.example"}, {}, "localhost"},                                    // another name
        {{"other.example"}, {}, "127.0.0.1"}, {{"localhost"}, {}, "127.0.0.1"},  // no address entry for the literal
        {{}, {"127.0.0.2"}, "127.0.0.1"},                                        // another address
        {{"127.0.0.1"}, {}, "127.0.0.1"},  // a literal as a DNS name is no address entry
    };
    for (const Case& c : cases) {
        // The trusted authority signs every one of these certificates, so the name check is the
        // one thing left that can turn the probe down.
        const auto certificate = authority->issueServerCertificate(c.dnsNames, c.addresses);
        HttpsTestServer server(certificate, replies::text(kOk));
        const ProbeResult result = sensor.probeHttps(c.host, server.port(), 200, kAnswerTimeoutMs);
        EXPECT_EQ(result.status, ProbeStatus::Error) << c.host;
        EXPECT_EQ(result.latencyMs, -1);
        EXPECT_EQ(result.details, "");
        // The server completes no request: the probe has to give up before it sends any HTTP, not
        // merely ignore the 200 that was ready.
        EXPECT_TRUE(server.requests().empty());
    }
}

TEST_F(HttpsProbe, CertificateFromAnUntrustedAuthorityIsError) {
    const TestCertificateAuthority stranger("Unknown Authority");
    // The names do match the probed host, so the unknown issuer is the sole reason for the Error.
    // This is the counterpart of the mismatch test above.
    const auto certificate = stranger.issueServerCertificate({"localhost"}, {"127.0.0.1"});
    HttpsTestServer server(certificate, replies::text(kOk));
    const ProbeResult result = sensor.probeHttps("localhost", server.port(), 200, kAnswerTimeoutMs);
    EXPECT_EQ(result.status, ProbeStatus::Error);
    EXPECT_EQ(result.latencyMs, -1);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpsProbe, SystemRootsDoNotTrustTheTestAuthority) {
    // The factory's sensor reads the distribution's bundle, whatever
    // SSL_CERT_FILE says.
    const std::string bundle = (qv::test::makeTempDir() / "ca.pem").string();
    qv::test::writeFile(bundle, authority->root().pem());
    const char* saved = std::getenv("SSL_CERT_FILE");
    // Copied before setenv, since the pointer from getenv may no longer be valid once the
    // environment changes.
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("SSL_CERT_FILE", bundle.c_str(), 1);
    // The variable points at the test bundle just while the factory runs. A sensor that honoured
    // it at this moment would trust the test authority, and the last expectation would see
    // Available.
    std::unique_ptr<Sensor> systemSensor = createSensor();
    // An unset variable and an empty one are different states, so each is restored in its own way.
    // This happens before the skip below, so both ways out leave the environment as it was.
    if (saved != nullptr) {
        ::setenv("SSL_CERT_FILE", savedValue.c_str(), 1);
    } else {
        ::unsetenv("SSL_CERT_FILE");
    }
    // With no distribution bundle there would be no system roots, and the Error below would prove
    // nothing about which roots are trusted.
    if (qv::platform::readCertificateBundle("/etc/ssl/certs/ca-certificates.crt").empty()) {
        GTEST_SKIP() << "no distribution CA bundle on this machine";
    }
    const auto certificate = localCertificate();
    HttpsTestServer server(certificate, replies::text(kOk));
    EXPECT_EQ(systemSensor->probeHttps("localhost", server.port(), 200, kAnswerTimeoutMs).status, ProbeStatus::Error);
}

TEST_F(HttpsProbe, UndecodableRootsAreSkipped) {
    // The usable root stands last, so loading must go on past three entries that are no
    // certificates instead of stopping at the first.
    const std::vector<EncodedCertificate> roots = {{}, {0x30, 0x03, 0x02, 0x01}, {'n', 'o'}, authority->root().der()};
    SensorPosix mixed(roots);
    const auto certificate = localCertificate();
    HttpsTestServer server(certificate, replies::text(kOk));
    EXPECT_EQ(mixed.probeHttps("localhost", server.port(), 200, kAnswerTimeoutMs).status, ProbeStatus::Available);
    // No roots must mean that nobody is trusted. The same server was Available a moment ago, so
    // falling back to system roots or skipping verification would show as a difference.
    SensorPosix none(std::vector<EncodedCertificate>{});
    EXPECT_EQ(none.probeHttps("localhost", server.port(), 200, kAnswerTimeoutMs).status, ProbeStatus::Error);
}

TEST_F(HttpsProbe, RefusedConnectIsRefused) {
    qv::test::ClosedTcpPort closed;
    const ProbeResult result = sensor.probeHttps("127.0.0.1", closed.port(), 200, kAnswerTimeoutMs);
    // A refused connect keeps its own status, whereas a connect that runs out of time is an Error
    // in the next test.
    EXPECT_EQ(result.status, ProbeStatus::Refused);
    EXPECT_EQ(result.latencyMs, -1);
}

TEST_F(HttpsProbe, ConnectThatNeverCompletesIsErrorWithinTheTimeout) {
    qv::test::NeverAcceptingListener listener;
    const std::int64_t start = monotonicMillis();
    const ProbeResult result = sensor.probeHttps("127.0.0.1", listener.port(), 200, kShortTimeoutMs);
    const std::int64_t elapsed = monotonicMillis() - start;
    EXPECT_EQ(result.status, ProbeStatus::Error);
    EXPECT_EQ(result.latencyMs, -1);
    // The clock readings are whole milliseconds, so their difference can be one short of the real
    // wait: 299 passes for a timeout of 300.
    EXPECT_GE(elapsed, kShortTimeoutMs - 1);
    EXPECT_LT(elapsed, kShortTimeoutMs + 2000);
}

TEST_F(HttpsProbe, ServerThatNeverSpeaksTlsIsErrorWithinTheTimeout) {
    // A plain TCP server, so the connect succeeds and it is the TLS handshake that has to respect
    // the time limit.
    qv::test::HttpTestServer silent(replies::silent());
    const std::int64_t start = monotonicMillis();
    const ProbeResult result = sensor.probeHttps("127.0.0.1", silent.port(), 200, kShortTimeoutMs);
    const std::int64_t elapsed = monotonicMillis() - start;
    EXPECT_EQ(result.status, ProbeStatus::Error);
    EXPECT_LT(elapsed, kShortTimeoutMs + 2000);
}

TEST_F(HttpsProbe, ServerThatSaysNothingAfterTheHandshakeIsError) {
    const auto certificate = localCertificate();
    HttpsTestServer server(certificate, replies::silent());
    const std::int64_t start = monotonicMillis();
    const ProbeResult result = sensor.probeHttps("localhost", server.port(), 200, kShortTimeoutMs);
    const std::int64_t elapsed = monotonicMillis() - start;
    EXPECT_EQ(result.status, ProbeStatus::Error);
    EXPECT_EQ(result.latencyMs, -1);
    EXPECT_EQ(result.details, "");
    // Allows two timeouts, 600 ms, plus slack, because the probe as a whole may run that long, as
    // the trickling test below shows.
    EXPECT_LT(elapsed, 2 * kShortTimeoutMs + 2000);
}

TEST_F(HttpsProbe, TricklingServerIsCutOffAtTwiceTheTimeout) {
    const auto certificate = localCertificate();
    // The pieces come 20 ms apart, far inside the 300 ms timeout, so a limit on idle time alone
    // would not end the probe. The cut-off at 600 ms does, and the status is still taken from what
    // has arrived.
    HttpsTestServer server(certificate, replies::trickle("HTTP/1.1 404 Not Found\r\n\r\n", 20ms));
    const ProbeResult result = sensor.probeHttps("localhost", server.port(), 200, kShortTimeoutMs);
    EXPECT_EQ(result.status, ProbeStatus::Refused);
    EXPECT_EQ(result.details, "HTTP:404");
    EXPECT_GE(result.latencyMs, 2 * kShortTimeoutMs - 1);
    EXPECT_LT(result.latencyMs, 2 * kShortTimeoutMs + 2000);
}

TEST_F(HttpsProbe, BodyOfSeveralMebibytesIsReadToTheEnd) {
    const auto certificate = localCertificate();
    // Declared before the server, so it is destroyed after it and the handler's reference stays
    // valid.
    std::atomic<bool> allSent{false};
    HttpsTestServer server(certificate, [&](ReplyChannel& channel) {
        // 6 * 1024 * 1024 is the 6291456 announced in the header. The flag follows in the same
        // handler, so it turns true once the sending call has returned.
        replies::huge("HTTP/1.1 200 OK\r\nContent-Length: 6291456\r\n\r\n", 6 * 1024 * 1024)(channel);
        allSent = true;
    });
    const ProbeResult result = sensor.probeHttps("localhost", server.port(), 200, kAnswerTimeoutMs);
    EXPECT_EQ(result.status, ProbeStatus::Available);
    EXPECT_EQ(result.details, "HTTP:200");
    // The server's handler may set the flag slightly after the probe has returned, hence the wait.
    EXPECT_TRUE(qv::test::waitFor([&] { return allSent.load(); }));
}

TEST_F(HttpsProbe, ConcurrentProbesShareTheContext) {
    const auto certificate = localCertificate();
    HttpsTestServer server(certificate, replies::text(kOk));
    const TestCertificateAuthority stranger("Unknown Authority");
    const auto strangerCertificate = stranger.issueServerCertificate({"localhost"}, {"127.0.0.1"});
    // Both servers carry the same host name and differ in the issuer. A verification result that
    // leaked from one connection to another would show up as a wrong status in either direction.
    HttpsTestServer untrusted(strangerCertificate, replies::text(kOk));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Eight threads with five rounds of two probes make 80 probes on one sensor, trusted and
    // untrusted ones mixed.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                if (sensor.probeHttps("localhost", server.port(), 200, kAnswerTimeoutMs).status !=
                    ProbeStatus::Available)
                    ++wrong;
                if (sensor.probeHttps("localhost", untrusted.port(), 200, kAnswerTimeoutMs).status !=
                    ProbeStatus::Error)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
