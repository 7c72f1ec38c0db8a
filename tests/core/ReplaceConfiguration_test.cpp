// Replacing the whole catalogue and every target at once, as an import does:
// in the database in one transaction that a failure anywhere rolls back, and
// in the target store only once the database has taken it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DatabaseManager.h"
#include "core/ScanResult.h"
#include "core/TargetStore.h"
#include "tests/support/DatabaseFixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Sets the same address and group for each target, so that tests differ only in host name and
// services. The services are taken by value and moved in.
Target makeTarget(const std::string& hostname, std::vector<Service> services = {}) {
    Target target;
    target.hostname = hostname;
    target.ipAddress = "127.0.0.1";
    target.group = "g";
    target.services = std::move(services);
    return target;
}

// One available result with a fixed time, enough to put a row into the history, the latest results
// and the daily roll-up.
ScanResult resultOf(const std::string& hostname) {
    ScanResult result;
    result.hostname = hostname;
    result.svcName = "SSH";
    result.protocol = Protocol::TCP;
    result.port = 22;
    result.status = ProbeStatus::Available;
    result.latencyMs = 3;
    result.scannedAt = 1'700'000'000;
    return result;
}

// Starts each test from two stored targets, one with a service, and one scan result. A test can
// then tell a configuration that was replaced from one that was left alone, and see whether the
// history survived.
class ReplaceConfiguration : public qv::test::DatabaseFixture {
protected:
    // The base SetUp comes first because the saves use the fixture's database. The snapshot has to
    // follow the saves, and the log is cleared last so that a test sees only the lines it causes
    // itself.
    void SetUp() override {
        DatabaseFixture::SetUp();
        ASSERT_TRUE(database.saveTarget(makeTarget("old-a", {Service("SSH", Protocol::TCP, 22, false)})));
        ASSERT_TRUE(database.saveTarget(makeTarget("old-b")));
        ASSERT_TRUE(database.saveScanResult(resultOf("old-a")));
        before = snapshot();
        log().clear();
    }

    // Everything the tables of the configuration and the history hold.
    std::vector<std::string> snapshot() {
        // Reads through another connection, which sees committed data only. A change still pending
        // in the manager's own transaction would not show up here.
        auto connection = second();
        std::vector<std::string> all;
        for (const char* sql :
             {"SELECT hostname, ip_address, description, enabled, scan_period, alarm_mode, group_name FROM targets "
              "ORDER BY hostname;",
              "SELECT hostname, svc_name, protocol, port, http_expected_status FROM target_services ORDER BY id;",
              "SELECT svc_name, protocol, port, http_expected_status, is_default FROM services ORDER BY id;",
              "SELECT * FROM scan_results;", "SELECT * FROM latest_scan_results;", "SELECT * FROM scan_daily;"}) {
            // The query goes in ahead of its rows, so a row cannot pass for one of another table
            // and a mismatch shows which table it belongs to.
            all.push_back(std::string("-- ") + sql);
            for (const std::string& row : connection->rows(sql)) all.push_back(row);
        }
        return all;
    }

    // The snapshot taken at the end of SetUp, which a failed replacement must reproduce exactly.
    std::vector<std::string> before;
};

TEST_F(ReplaceConfiguration, WritesExactlyTheNewConfigurationAndKeepsTheHistory) {
    Service web("Web", Protocol::HTTP, 8080, false);
    web.httpExpectedStatus = 204;
    // "Web again" has the protocol and port of "Web", and the first of two such entries is the one
    // that is kept. Ping sets no expected status and is stored with 200.
    const std::vector<Service> services = {Service("Ping", Protocol::ICMP, 0, true), web,
                                           Service("Web again", Protocol::HTTP, 8080, false)};
    // old-a is also part of the new configuration, but without services. Its former SSH row must
    // go, which leaves the row of new-z as the only target service.
    const std::vector<Target> targets = {makeTarget("new-z", {web}), makeTarget("old-a")};
    ASSERT_TRUE(database.replaceConfiguration(services, targets));

    auto connection = second();
    EXPECT_THAT(connection->rows("SELECT svc_name, protocol, port, http_expected_status, is_default FROM services "
                                 "ORDER BY id;"),
                ElementsAre("Ping|ICMP|0|200|1", "Web|HTTP|8080|204|0"));
    EXPECT_THAT(connection->rows("SELECT hostname FROM targets ORDER BY hostname;"), ElementsAre("new-z", "old-a"));
    EXPECT_THAT(connection->rows("SELECT hostname, svc_name, port FROM target_services ORDER BY id;"),
                ElementsAre("new-z|Web|8080"));
    // The result saved in SetUp for old-a stays in all three result tables, since only the
    // configuration is replaced.
    EXPECT_EQ(connection->integer("SELECT COUNT(*) FROM scan_results;"), 1);
    EXPECT_EQ(connection->integer("SELECT COUNT(*) FROM latest_scan_results;"), 1);
    EXPECT_EQ(connection->integer("SELECT COUNT(*) FROM scan_daily;"), 1);
    EXPECT_TRUE(log().messages(LogLevel::Error).empty());
}

TEST_F(ReplaceConfiguration, AnEmptyConfigurationEmptiesBothTables) {
    ASSERT_TRUE(database.replaceConfiguration({}, {}));
    auto connection = second();
    EXPECT_EQ(connection->integer("SELECT COUNT(*) FROM services;"), 0);
    EXPECT_EQ(connection->integer("SELECT COUNT(*) FROM targets;"), 0);
    EXPECT_EQ(connection->integer("SELECT COUNT(*) FROM target_services;"), 0);
    EXPECT_EQ(connection->integer("SELECT COUNT(*) FROM scan_results;"), 1);
}

// A failing statement anywhere in the transaction, forced by a trigger that a
// second connection adds, leaves every table as it was.
TEST_F(ReplaceConfiguration, AFailureAnywhereRollsEverythingBack) {
    // Each trigger stops the transaction at a different step. The one for clearing fires per
    // deleted row, so that case relies on the services table having rows when it runs.
    const struct {
        const char* name;
        const char* trigger;
    } cases[] = {
        {"service insert",
         "CREATE TRIGGER refuse BEFORE INSERT ON services WHEN NEW.svc_name = 'bad' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"},
        {"target row",
         "CREATE TRIGGER refuse BEFORE INSERT ON targets WHEN NEW.hostname = 'bad' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"},
        {"target service row",
         "CREATE TRIGGER refuse BEFORE INSERT ON target_services WHEN NEW.svc_name = 'bad' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"},
        {"clearing",
         "CREATE TRIGGER refuse BEFORE DELETE ON services "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trigger is part of the database file, so it also acts on the manager's connection.
        second()->exec(c.trigger);
        log().clear();
        // "good" comes before "bad", so when the insert is refused there is already a written row
        // to undo.
        const std::vector<Service> services = {Service("good", Protocol::TCP, 1, false),
                                               Service("bad", Protocol::TCP, 2, false)};
        // The refused target stands in the middle. When its service row fails, the target "first",
        // the row of "bad" and the service "good" have been written already and must all disappear
        // again.
        const std::vector<Target> targets = {
            makeTarget("first", {Service("good", Protocol::TCP, 1, false)}),
            makeTarget("bad", {Service("good", Protocol::TCP, 1, false), Service("bad", Protocol::TCP, 2, false)}),
            makeTarget("last")};
        EXPECT_FALSE(database.replaceConfiguration(services, targets));
        // Dropped before the checks and the next case, which creates a trigger of the same name.
        second()->exec("DROP TRIGGER refuse;");
        EXPECT_EQ(snapshot(), before);
        // Looks for the trigger's own text in any error line, so the wording around it may change.
        bool named = false;
        for (const std::string& line : log().messages(LogLevel::Error)) {
            named = named || line.find("refused by the test") != std::string::npos;
        }
        EXPECT_TRUE(named) << "the failure is logged with SQLite's message";
    }
    // The connection is usable afterwards: no transaction was left open.
    EXPECT_TRUE(database.replaceConfiguration({}, {makeTarget("after")}));
    // The count is 1 only if the old targets were cleared and "after" was committed.
    EXPECT_EQ(second()->integer("SELECT COUNT(*) FROM targets;"), 1);
}

TEST_F(ReplaceConfiguration, ALockedFileChangesNothing) {
    auto holder = second();
    // Takes SQLite's write lock without changing anything, so the manager cannot begin its own
    // transaction.
    holder->exec("BEGIN IMMEDIATE;");
    EXPECT_FALSE(database.replaceConfiguration({}, {makeTarget("x")}));
    holder->exec("ROLLBACK;");
    EXPECT_EQ(snapshot(), before);
    EXPECT_THAT(log().messages(LogLevel::Error),
                ElementsAre(HasSubstr("Replace configuration could not begin transaction: ")));
}

TEST(ReplaceConfigurationClosed, AClosedManagerAnswersFalse) {
    // Never opened, so the call has no connection to work on and must report failure.
    DatabaseManager closed;
    EXPECT_FALSE(closed.replaceConfiguration({}, {makeTarget("x")}));
}

// --- The target store --------------------------------------------------------

class StoreReplaceAll : public qv::test::DatabaseFixture {
protected:
    void SetUp() override {
        DatabaseFixture::SetUp();
        // The database is a member of the fixture, so the shared pointer only borrows it. The
        // empty deleter keeps the last owner from deleting an object that was not made with new.
        shared = std::shared_ptr<DatabaseManager>(&database, [](DatabaseManager*) {});
        store.setDatabase(shared);
        // Also written through to the database, where the failure test finds it again.
        store.addTarget(makeTarget("old"));
    }

    std::shared_ptr<DatabaseManager> shared;
    TargetStore store;
};

TEST_F(StoreReplaceAll, TakesTheFileOrderCollapsesEqualServicesAndKeepsOverrides) {
    // Two services with the same protocol and port, to show that a target's list is not collapsed
    // as the catalogue is.
    Target b =
        makeTarget("b-host", {Service("SSH", Protocol::TCP, 22, false), Service("SSH2", Protocol::TCP, 22, false)});
    b.group = "z";
    b.httpProbeOverrides["Web"].expectedStatus = 404;
    Target a = makeTarget("a-host");
    a.group = "a";
    const std::vector<Service> services = {Service("Web", Protocol::HTTP, 80, false),
                                           Service("Ping", Protocol::ICMP, 0, true),
                                           Service("Web2", Protocol::HTTP, 80, false)};
    // Passed in the order b, a, the reverse of the order by host name, so the store's order shows
    // that it took the given list and did not reload from the database.
    ASSERT_TRUE(store.replaceAll(shared, services, {b, a}));

    // Web2 shares protocol and port with Web and is dropped, so three entries become two and the
    // first name stays.
    ASSERT_EQ(store.services().size(), 2u);
    EXPECT_EQ(store.services()[0].name, "Web");
    EXPECT_EQ(store.services()[1].name, "Ping");
    ASSERT_EQ(store.targets().size(), 2u);
    EXPECT_EQ(store.targets()[0].hostname, "b-host");   // not the database's order
    EXPECT_EQ(store.targets()[0].services.size(), 2u);  // a target's list is taken as it is
    EXPECT_EQ(store.targets()[0].httpProbeOverrides.at("Web").expectedStatus, 404);
    EXPECT_EQ(store.targets()[1].hostname, "a-host");
    EXPECT_THAT(second()->rows("SELECT hostname FROM targets ORDER BY hostname;"), ElementsAre("a-host", "b-host"));

    // Later changes go on being written through.
    store.addTarget(makeTarget("c-host"));
    // The two replaced targets and the one added afterwards.
    EXPECT_EQ(second()->integer("SELECT COUNT(*) FROM targets;"), 3);
}

TEST_F(StoreReplaceAll, AFailedDatabaseLeavesTheStoreAsItWas) {
    // A copy, so a change to the store's own list cannot alter the value compared later.
    const std::vector<Service> servicesBefore = store.services();
    second()->exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON targets WHEN NEW.hostname = 'new' "
        "BEGIN SELECT RAISE(ABORT, 'no'); END;");
    // The database refuses the target "new", and the store must then take over neither the target
    // nor the service "Only".
    EXPECT_FALSE(store.replaceAll(shared, {Service("Only", Protocol::TCP, 5, false)}, {makeTarget("new")}));
    ASSERT_EQ(store.targets().size(), 1u);
    EXPECT_EQ(store.targets()[0].hostname, "old");
    EXPECT_EQ(store.services().size(), servicesBefore.size());
    EXPECT_THAT(second()->rows("SELECT hostname FROM targets;"), ElementsAre("old"));
}

TEST(StoreReplaceAllWithoutDatabase, AClosedDatabaseChangesTheStoreInMemoryOnly) {
    TargetStore store;
    auto closed = std::make_shared<DatabaseManager>();
    // A manager that is not open does not stop the replacement: it succeeds and the store's lists
    // change.
    EXPECT_TRUE(store.replaceAll(closed, {Service("S", Protocol::TCP, 1, false)}, {makeTarget("m")}));
    ASSERT_EQ(store.targets().size(), 1u);
    EXPECT_EQ(store.services().size(), 1u);
    // A null database is refused instead. The empty lists passed with it must not clear the store,
    // which still holds one target.
    EXPECT_FALSE(store.replaceAll(nullptr, {}, {}));
    EXPECT_EQ(store.targets().size(), 1u);
}

}  // namespace
