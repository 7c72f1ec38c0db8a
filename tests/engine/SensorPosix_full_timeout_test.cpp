// ctest-labels: net slow
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "core/net_util.h"
#include "engine/SensorPosix.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/NeverAcceptingListener.h"
#include "tests/support/UdpTestResponder.h"

// The scheduler's fixed timeout, waited out in full once per probe kind (all
// at the same time, so the test takes about five seconds).
TEST(FullTimeout, EveryProbeEndsAtTheSchedulersFiveSeconds) {
    // Type std::int32_t matches the other probe tests, and the window checked at the end is built
    // from this value, so the two move together.
    constexpr std::int32_t kTimeoutMs = 5000;
    SensorPosix sensor{std::vector<qv::platform::EncodedCertificate>{}};
    qv::test::NeverAcceptingListener never;
    qv::test::UdpTestResponder silentUdp(std::nullopt);
    qv::test::HttpTestServer silentHttp(qv::test::replies::silent());
    struct Case {
        const char* name;
        std::function<ProbeResult()> probe;
        ProbeStatus status;
    };
    // The lambdas capture the sensor and the servers by reference, so those must outlive the
    // threads. A connect that never completes is expected as Timeout over HTTP but as Error over
    // HTTPS, and a server that accepts and stays silent is Error for both.
    const std::vector<Case> cases = {
        {"TCP connect", [&] { return sensor.probeTcp("127.0.0.1", never.port(), kTimeoutMs); }, ProbeStatus::Timeout},
        {"UDP receive", [&] { return sensor.probeUdp("127.0.0.1", silentUdp.port(), kTimeoutMs); },
         ProbeStatus::Timeout},
        {"HTTP connect", [&] { return sensor.probeHttp("127.0.0.1", never.port(), 200, kTimeoutMs); },
         ProbeStatus::Timeout},
        {"HTTP silent server", [&] { return sensor.probeHttp("127.0.0.1", silentHttp.port(), 200, kTimeoutMs); },
         ProbeStatus::Error},
        {"HTTPS connect", [&] { return sensor.probeHttps("127.0.0.1", never.port(), 200, kTimeoutMs); },
         ProbeStatus::Error},
        {"HTTPS silent server", [&] { return sensor.probeHttps("127.0.0.1", silentHttp.port(), 200, kTimeoutMs); },
         ProbeStatus::Error},
    };
    // Both vectors get their full size before a thread starts. Each thread then writes only its
    // own element, so no lock is needed and nothing is reallocated under a running thread.
    std::vector<ProbeResult> results(cases.size());
    std::vector<std::int64_t> elapsed(cases.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            const std::int64_t start = monotonicMillis();
            results[i] = cases[i].probe();
            elapsed[i] = monotonicMillis() - start;
        });
    }
    // Joining first makes the threads' writes visible to the checks below.
    for (auto& thread : threads) thread.join();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(results[i].status, cases[i].status) << cases[i].name;
        EXPECT_EQ(results[i].latencyMs, -1) << cases[i].name;
        // With 5000 ms the accepted range is 4999 up to, but not including, 7000 ms.
        EXPECT_GE(elapsed[i], kTimeoutMs - 1) << cases[i].name;
        EXPECT_LT(elapsed[i], kTimeoutMs + 2000) << cases[i].name;
    }
}
