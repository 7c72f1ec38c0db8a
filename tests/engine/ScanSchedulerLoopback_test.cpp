// ctest-labels: net
// The scan scheduler with the real sensor against servers of its own on
// loopback, saving into a database file on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/TargetStore.h"
#include "engine/ScanScheduler.h"
#include "engine/SensorPosix.h"
#include "tests/support/ClosedTcpPort.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/ScanEventRecorder.h"
#include "tests/support/TcpTestListener.h"
#include "tests/support/TestCertificateAuthority.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UdpTestResponder.h"
#include "tests/support/WaitFor.h"

namespace {

using qv::test::ScanEventRecorder;
namespace replies = qv::test::replies;

// Each test gets a database file of its own in a temporary directory, but the target store is one
// instance shared by the whole process. It is therefore emptied both before and after a test, so
// that no target leaks into the next pass.
class ScanSchedulerLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearStore();
        path = qv::test::makeTempDir("db") / "quorvantile.db";
        ASSERT_TRUE(database->open(path.string()));
        ASSERT_TRUE(database->initialize());
        // The lambda looks up the scheduler when it is called, so it can be installed before
        // runOnePass creates one. Events must not be delivered while the pointer is still null.
        recorder.takeResults = [this] { return scheduler->takeResults(); };
    }
    void TearDown() override {
        // The scheduler goes first, so that it is no longer running when the store is emptied and
        // the recorder it queues to is destroyed.
        scheduler.reset();
        clearStore();
    }
    static void clearStore() {
        TargetStore& store = TargetStore::instance();
        while (!store.targets().empty()) store.removeTarget(0);
    }

    // One pass of every target, then stop; the results by service name.
    std::map<std::string, ScanResult> runOnePass(std::shared_ptr<Sensor> sensor) {
        scheduler = std::make_unique<ScanScheduler>(std::make_shared<AppConfig>(), database, &recorder, sensor);
        scheduler->start();
        // The recorder gets its events when deliver is called, so the wait has to pump them on the
        // test thread while it polls. The check is an EXPECT because the ASSERT macros return
        // without a value and cannot be used in a function that returns a map.
        EXPECT_TRUE(qv::test::waitFor(
            [&] {
                recorder.deliver();
                return recorder.count('F') == 1;
            },
            std::chrono::seconds(30)));
        scheduler->stop();
        std::map<std::string, ScanResult> byName;
        // A repeated service name would overwrite the earlier result, so names must be unique
        // across all targets of a test.
        for (const ScanResult& result : recorder.results) byName[result.svcName] = result;
        return byName;
    }

    std::filesystem::path path;
    std::shared_ptr<DatabaseManager> database = std::make_shared<DatabaseManager>();
    ScanEventRecorder recorder;
    // Declared after the recorder, so it is destroyed before it even if TearDown did not reset it.
    std::unique_ptr<ScanScheduler> scheduler;
};

TEST_F(ScanSchedulerLoopbackTest, APassOverLoopbackServersStoresEveryResultInTheDatabaseFile) {
    const qv::test::TestCertificateAuthority authority;
    const qv::test::TcpTestListener open("127.0.0.1");
    const qv::test::TcpTestListener openOnSecond("127.0.0.2");
    const qv::test::ClosedTcpPort closed;
    qv::test::HttpTestServer http(replies::text("HTTP/1.1 204 No Content\r\n\r\n"));
    qv::test::HttpsTestServer https(authority.issueServerCertificate({"localhost"}, {"127.0.0.1"}),
                                    replies::text("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    qv::test::UdpTestResponder udp(std::string("pong"));

    Target local;
    local.hostname = "127.0.0.1";
    local.services = {Service("Open", Protocol::TCP, open.port(), false),
                      Service("Closed", Protocol::TCP, closed.port(), false),
                      makeHttpProbeService("Web", http.port(), 200), makeHttpsProbeService("Secure", https.port(), 200),
                      Service("Echo", Protocol::UDP, udp.port(), false)};
    TargetStore::instance().addTarget(local);
    Target byAddress;
    byAddress.ipAddress = "127.0.0.2";
    byAddress.services = {Service("Second", Protocol::TCP, openOnSecond.port(), false)};
    TargetStore::instance().addTarget(byAddress);

    const std::int64_t before = std::time(nullptr);
    const auto sensor =
        std::make_shared<SensorPosix>(std::vector<qv::platform::EncodedCertificate>{authority.root().der()});
    const std::map<std::string, ScanResult> results = runOnePass(sensor);
    const std::int64_t after = std::time(nullptr);
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results.at("Second").hostname, "");

    // What reached the file, read back through a new connection.
    database->close();
    DatabaseManager reopened;
    ASSERT_TRUE(reopened.open(path.string()));
    const std::vector<ScanResult> stored = reopened.loadLatestScanResults();
    ASSERT_EQ(stored.size(), 6u);
    const struct {
        const char* name;
        ProbeStatus status;
        const char* details;
    } expected[] = {{"Open", ProbeStatus::Available, ""},        {"Closed", ProbeStatus::Refused, ""},
                    {"Web", ProbeStatus::Available, "HTTP:204"}, {"Secure", ProbeStatus::Available, "HTTP:200"},
                    {"Echo", ProbeStatus::Available, ""},        {"Second", ProbeStatus::Available, ""}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const auto row = std::find_if(stored.begin(), stored.end(),
                                      [&](const ScanResult& result) { return result.svcName == e.name; });
        ASSERT_NE(row, stored.end());
        EXPECT_EQ(row->status, e.status);
        EXPECT_EQ(row->details, e.details);
        EXPECT_EQ(row->hostname, results.at(e.name).hostname);
        EXPECT_GE(row->scannedAt, before);
        EXPECT_LE(row->scannedAt, after);
        if (e.status == ProbeStatus::Available) {
            EXPECT_GE(row->latencyMs, 0);
        }
    }
    EXPECT_EQ(reopened.loadHostUptime("127.0.0.1", 0), 80.0);
}

TEST_F(ScanSchedulerLoopbackTest, WithoutAGivenSensorTheSchedulerMakesThePlatformOne) {
    const qv::test::TcpTestListener open("127.0.0.1");
    const qv::test::ClosedTcpPort closed;
    Target local;
    local.hostname = "127.0.0.1";
    local.services = {Service("Open", Protocol::TCP, open.port(), false),
                      Service("Closed", Protocol::TCP, closed.port(), false)};
    TargetStore::instance().addTarget(local);

    // With a null sensor the scheduler has to create one itself; telling an open port from a
    // closed one shows that it really probes.
    const std::map<std::string, ScanResult> results = runOnePass(nullptr);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.at("Open").status, ProbeStatus::Available);
    EXPECT_EQ(results.at("Closed").status, ProbeStatus::Refused);
    EXPECT_EQ(database->loadLatestScanResults().size(), 2u);
}

}  // namespace
