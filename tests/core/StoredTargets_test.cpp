/*
 * Checks how targets, their services and the service catalogue are written to a database and read
 * back. The tests write through `database` and compare what it loads with the raw rows that
 * second(), a separate connection, finds in the tables. Several tests also use second() to alter
 * rows, add triggers or drop tables, which sets up states the manager's own calls would not
 * produce. Expected log lines are compared as a whole list, so log().clear() has to follow any
 * step whose messages do not belong to the check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DatabaseManager.h"
#include "tests/support/DatabaseFixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The default of 200 is also what a service row gets when its http_expected_status is left out, so
// tests that do not care about the status can expect 200. The result is never marked as a default
// service; a test that needs the mark sets it afterwards.
Service service(const std::string& name, Protocol protocol, std::uint16_t port, std::int32_t expected = 200) {
    Service s(name, protocol, port, false);
    s.httpExpectedStatus = expected;
    return s;
}

// Fields not set here keep the defaults of Target, which show up in a row as enabled 1,
// scan_period 0, alarm_mode -1 and empty texts. So target("bare") is stored as bare|||1|0|-1|.
Target target(const std::string& hostname, std::vector<Service> services = {}) {
    Target t;
    t.hostname = hostname;
    t.services = std::move(services);
    return t;
}

// Joins name, protocol, port, isDefault and expected status in this order. An HTTPS service on
// port 8443 that expects 302 gives Web|HTTPS|8443|0|302. The order of the list is kept, so
// comparing with ElementsAre checks the load order too.
std::vector<std::string> serviceTexts(const std::vector<Service>& services) {
    std::vector<std::string> out;
    for (const Service& s : services)
        out.push_back(s.name + "|" + s.protocolName() + "|" + std::to_string(s.port) + "|" + (s.isDefault ? "1" : "0") +
                      "|" + std::to_string(s.httpExpectedStatus));
    return out;
}

class StoredTargets : public qv::test::DatabaseFixture {
protected:
    // Sorted by host name, so the result does not depend on the order of saving. The row
    // h||second|1|0|-1| reads as host h without an address, description "second", enabled, scan
    // period 0, alarm mode -1 and no group.
    std::vector<std::string> targetRows() {
        return second()->rows(
            "SELECT hostname, ip_address, description, enabled, scan_period, alarm_mode, "
            "group_name FROM targets ORDER BY hostname;");
    }
    // Sorted by id and so by insertion, not by host. When a target is saved again its services get
    // new rows behind those of other targets, which lets a test tell replaced rows from untouched
    // ones.
    std::vector<std::string> serviceRows() {
        return second()->rows(
            "SELECT hostname, svc_name, protocol, port, http_expected_status FROM target_services "
            "ORDER BY id;");
    }
};

}  // namespace

// Two things set before the save do not come back: the isDefault flag of a target's service, and
// httpProbeOverrides. All other fields set here must return unchanged, the disabled state and the
// order of the services included.
TEST_F(StoredTargets, RoundTripKeepsEveryStoredFieldButNotTheOverrides) {
    Target stored = target("web.example", {service("Web", Protocol::HTTPS, 8443, 302),
                                           service("Ping", Protocol::ICMP, 0), service("DNS", Protocol::UDP, 53)});
    stored.ipAddress = "192.0.2.7";
    // The dash and the umlaut take several bytes each in UTF-8, so a text converted or cut on its
    // way through the database would no longer compare equal.
    stored.description = "front door – ü";
    stored.group = "Edge";
    stored.enabled = false;
    stored.scanPeriod = 120;
    stored.alarmModeOverride = 2;
    // Saved as true but loaded as false: the expected text below is Ping|ICMP|0|0|200, where the
    // second 0 is the flag.
    stored.services[1].isDefault = true;
    stored.httpProbeOverrides["Web"].expectedStatus = 404;
    ASSERT_TRUE(database.saveTarget(stored));

    const std::vector<Target> loaded = database.loadTargets();
    ASSERT_EQ(loaded.size(), 1u);
    const Target& t = loaded[0];
    EXPECT_EQ(t.hostname, "web.example");
    EXPECT_EQ(t.ipAddress, "192.0.2.7");
    EXPECT_EQ(t.description, "front door – ü");
    EXPECT_EQ(t.group, "Edge");
    EXPECT_FALSE(t.enabled);
    EXPECT_EQ(t.scanPeriod, 120);
    EXPECT_EQ(t.alarmModeOverride, 2);
    EXPECT_TRUE(t.httpProbeOverrides.empty());
    EXPECT_THAT(serviceTexts(t.services), ElementsAre("Web|HTTPS|8443|0|302", "Ping|ICMP|0|0|200", "DNS|UDP|53|0|200"));
    EXPECT_THAT(log().lines(), IsEmpty());
}

// Saving a host name that is already stored replaces its row and its whole list of services.
// Services of other targets must stay, which is why a second target is saved as well.
TEST_F(StoredTargets, SavingAgainReplacesTheRowAndExactlyItsServices) {
    ASSERT_TRUE(database.saveTarget(
        target("h", {service("A", Protocol::TCP, 1), service("B", Protocol::TCP, 2), service("C", Protocol::TCP, 3)})));
    ASSERT_TRUE(database.saveTarget(target("other", {service("X", Protocol::TCP, 9)})));
    EXPECT_EQ(serviceRows().size(), 4u);

    // B is dropped and the remaining two change places. The new rows come after the row of "other"
    // and in the new order, C before A, so the old rows were not simply kept.
    Target changed = target("h", {service("C", Protocol::TCP, 3), service("A", Protocol::TCP, 1)});
    changed.description = "second";
    ASSERT_TRUE(database.saveTarget(changed));
    EXPECT_THAT(targetRows(), ElementsAre("h||second|1|0|-1|", "other|||1|0|-1|"));
    EXPECT_THAT(serviceRows(), ElementsAre("other|X|TCP|9|200", "h|C|TCP|3|200", "h|A|TCP|1|200"));
}

// An empty list of services is valid: the save succeeds, no service row appears, and the target
// still loads rather than being lost for want of a match in target_services.
TEST_F(StoredTargets, TargetWithoutServicesIsSaved) {
    EXPECT_TRUE(database.saveTarget(target("bare")));
    EXPECT_THAT(targetRows(), ElementsAre("bare|||1|0|-1|"));
    EXPECT_THAT(serviceRows(), IsEmpty());
    ASSERT_EQ(database.loadTargets().size(), 1u);
    EXPECT_TRUE(database.loadTargets()[0].services.empty());
}

// Two services count as equal when protocol and port agree, whatever their names. The table
// accepts both rows, but loading keeps the first by insertion, so HTTP on TCP 80 hides Web on TCP
// 80.
TEST_F(StoredTargets, EqualServicesAreStoredTwiceButLoadOnce) {
    ASSERT_TRUE(
        database.saveTarget(target("h", {service("HTTP", Protocol::TCP, 80), service("Web", Protocol::TCP, 80)})));
    EXPECT_EQ(serviceRows().size(), 2u);
    const auto loaded = database.loadTargets();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_THAT(serviceTexts(loaded[0].services), ElementsAre("HTTP|TCP|80|0|200"));
}

TEST_F(StoredTargets, UpdateUnderTheSameNameNeverDeletesTheRowFirst) {
    ASSERT_TRUE(database.saveTarget(target("h", {service("A", Protocol::TCP, 1)})));
    // The trigger notes the host name of a row that a DELETE takes from targets. A count of 0
    // after the update therefore shows that the row was changed in place, while its services were
    // still exchanged from A to B.
    second()->exec(
        "CREATE TABLE deleted (hostname TEXT);"
        "CREATE TRIGGER audit AFTER DELETE ON targets "
        "BEGIN INSERT INTO deleted VALUES (old.hostname); END;");
    Target changed = target("h", {service("B", Protocol::TCP, 2)});
    changed.scanPeriod = 45;
    ASSERT_TRUE(database.updateTarget("h", changed));
    EXPECT_EQ(second()->integer("SELECT COUNT(*) FROM deleted;"), 0);
    EXPECT_THAT(targetRows(), ElementsAre("h|||1|45|-1|"));
    EXPECT_THAT(serviceRows(), ElementsAre("h|B|TCP|2|200"));
}

// A rename stores the target under its new name and removes the old row together with its
// services. Scan results are not moved along: the result saved for "old" stays under that name and
// still turns up among the latest results.
TEST_F(StoredTargets, UpdateUnderANewNameRemovesTheOldRowAndKeepsItsResults) {
    ASSERT_TRUE(database.saveTarget(target("old", {service("A", Protocol::TCP, 1)})));
    ScanResult result;
    result.hostname = "old";
    result.svcName = "A";
    result.scannedAt = 1000;
    ASSERT_TRUE(database.saveScanResult(result));

    ASSERT_TRUE(database.updateTarget("old", target("new", {service("B", Protocol::TCP, 2)})));
    EXPECT_THAT(targetRows(), ElementsAre("new|||1|0|-1|"));
    EXPECT_THAT(serviceRows(), ElementsAre("new|B|TCP|2|200"));
    EXPECT_EQ(second()->integer("SELECT COUNT(*) FROM scan_results WHERE hostname = 'old';"), 1);
    EXPECT_EQ(database.loadLatestScanResults().size(), 1u);
}

// Deleting a target takes its service rows with it but no scan results, as those do not depend on
// the target row. Target b also has a service named A, which must survive, so the removal has to
// go by host and not by service name.
TEST_F(StoredTargets, RemoveCascadesToTheServicesAndLeavesTheHistory) {
    ASSERT_TRUE(database.saveTarget(target("a", {service("A", Protocol::TCP, 1), service("B", Protocol::TCP, 2)})));
    ASSERT_TRUE(database.saveTarget(target("b", {service("A", Protocol::TCP, 1)})));
    ScanResult result;
    result.hostname = "a";
    result.svcName = "A";
    result.scannedAt = 1000;
    ASSERT_TRUE(database.saveScanResult(result));

    EXPECT_TRUE(database.removeTarget("a"));
    EXPECT_THAT(targetRows(), ElementsAre("b|||1|0|-1|"));
    EXPECT_THAT(serviceRows(), ElementsAre("b|A|TCP|1|200"));
    auto db = second();
    // One saved result leaves a row in each of these three tables, so all three counts must still
    // be 1 after the target is gone.
    EXPECT_EQ(db->integer("SELECT COUNT(*) FROM scan_results;"), 1);
    EXPECT_EQ(db->integer("SELECT COUNT(*) FROM latest_scan_results;"), 1);
    EXPECT_EQ(db->integer("SELECT COUNT(*) FROM scan_daily;"), 1);

    // Removing a name that matches no row counts as success; false is left for statements that
    // fail.
    EXPECT_TRUE(database.removeTarget("never stored"));
    EXPECT_EQ(targetRows().size(), 1u);
}

// Groups are compared first, then host names, both by byte value. The empty group leads, Zeta
// comes before alpha because upper-case letters have smaller codes, and within alpha the host B
// comes before a for the same reason.
TEST_F(StoredTargets, TargetsLoadByGroupThenHostNameBytewise) {
    const struct {
        const char* host;
        const char* group;
    } stored[] = {{"b", "alpha"}, {"z", ""}, {"a", "alpha"}, {"m", "Zeta"}, {"B", "alpha"}, {"c", ""}};
    for (const auto& s : stored) {
        Target t = target(s.host);
        t.group = s.group;
        ASSERT_TRUE(database.saveTarget(t));
    }
    std::vector<std::string> order;
    for (const Target& t : database.loadTargets()) order.push_back(t.group + "/" + t.hostname);
    EXPECT_THAT(order, ElementsAre("/c", "/z", "Zeta/m", "alpha/B", "alpha/a", "alpha/b"));
}

// ICMP has no ports, so loading sets the port to 0 whatever the row says. This covers rows that
// did not come from saveTarget, for both target services and the catalogue.
TEST_F(StoredTargets, StoredIcmpServiceLoadsWithPortZero) {
    ASSERT_TRUE(database.saveTarget(target("h")));
    // Writes port 7 and port 9 straight into the tables. The insert leaves out
    // http_expected_status, so the expected 200 below comes from the default of the column.
    second()->exec(
        "INSERT INTO target_services (hostname, svc_name, protocol, port) VALUES ('h', 'Ping', 'ICMP', 7);"
        "UPDATE services SET port = 9 WHERE protocol = 'ICMP';");
    const auto targets = database.loadTargets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_THAT(serviceTexts(targets[0].services), ElementsAre("Ping|ICMP|0|0|200"));
    EXPECT_EQ(database.loadServices().front().port, 0);
}

// Catalogue entries are identified by protocol and port. Inserting a stored pair again reports
// success without touching the row, and a target keeps its own copy of a service when the
// catalogue entry is deleted.
TEST_F(StoredTargets, CatalogueInsertIgnoresAStoredPairAndDeleteLeavesTargetCopies) {
    Service ssh("Secure Shell", Protocol::TCP, 22, false);
    ssh.httpExpectedStatus = 500;
    EXPECT_TRUE(database.insertService(ssh));
    // TCP 22 is already there as the built-in SSH. Its name, its default flag and its status of
    // 200 must outlast the insert with other values.
    EXPECT_THAT(second()->rows("SELECT svc_name, is_default, http_expected_status FROM services WHERE port = 22;"),
                ElementsAre("SSH|1|200"));

    Service custom("Custom", Protocol::TCP, 8080, false);
    custom.httpExpectedStatus = 204;
    EXPECT_TRUE(database.insertService(custom));
    ASSERT_TRUE(database.saveTarget(target("h", {custom})));
    // The name plays no part in the match: "any name" on TCP 8080 deletes Custom. The next call
    // finds nothing on port 8081 and still returns true.
    EXPECT_TRUE(database.deleteService(Service("any name", Protocol::TCP, 8080, false)));
    EXPECT_TRUE(database.deleteService(Service("not stored", Protocol::TCP, 8081, false)));
    EXPECT_EQ(second()->integer("SELECT COUNT(*) FROM services WHERE port = 8080;"), 0);
    EXPECT_THAT(serviceRows(), ElementsAre("h|Custom|TCP|8080|204"));
    // Custom has come and gone, and the attempt on port 22 added nothing, so the 16 built-in
    // entries are what is left.
    EXPECT_EQ(database.loadServices().size(), 16u);
}

// clearTargets() has to empty target_services along with targets, and clearServices() the
// catalogue. The three tables with scan results must come through both calls untouched.
TEST_F(StoredTargets, ClearingEmptiesBothTablesAndLeavesTheHistory) {
    ASSERT_TRUE(database.saveTarget(target("h", {service("A", Protocol::TCP, 1)})));
    ScanResult result;
    result.hostname = "h";
    result.svcName = "A";
    result.scannedAt = 1000;
    ASSERT_TRUE(database.saveScanResult(result));

    EXPECT_TRUE(database.clearTargets());
    EXPECT_TRUE(database.clearServices());
    auto db = second();
    // A count cannot be negative, so a sum of 0 means that each of the three tables is empty.
    EXPECT_EQ(db->integer("SELECT COUNT(*) FROM targets;") + db->integer("SELECT COUNT(*) FROM target_services;") +
                  db->integer("SELECT COUNT(*) FROM services;"),
              0);
    EXPECT_EQ(db->integer("SELECT COUNT(*) FROM scan_results;"), 1);
    EXPECT_EQ(db->integer("SELECT COUNT(*) FROM latest_scan_results;"), 1);
    EXPECT_EQ(db->integer("SELECT COUNT(*) FROM scan_daily;"), 1);
    EXPECT_TRUE(database.loadServices().empty());
}

// Saving a target takes several statements: the target row, the removal of old services and one
// insert per new service. They have to run in one transaction, or a failure halfway would leave
// the target with a mixed or empty list.
TEST_F(StoredTargets, AFailedSaveRollsBackAndLosesNothing) {
    Target original = target("h", {service("A", Protocol::TCP, 1), service("B", Protocol::TCP, 2)});
    original.description = "original";
    ASSERT_TRUE(database.saveTarget(original));
    // Refuses a single service by name, so a save gets as far as the rows before it and then
    // fails. The text given to RAISE is what ends up at the end of the log line.
    second()->exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON target_services WHEN new.svc_name = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");

    // The old service rows are already gone when the second new one fails.
    Target changed =
        target("h", {service("C", Protocol::TCP, 3), service("bad", Protocol::TCP, 4), service("D", Protocol::TCP, 5)});
    changed.description = "changed";
    log().clear();
    EXPECT_FALSE(database.saveTarget(changed));
    EXPECT_THAT(log().lines(), ElementsAre("3 Save target services insert failed: refused"));
    // The new description and the already inserted row C must be undone too, not just the refused
    // row. Both tables have to read exactly as before the call.
    EXPECT_THAT(targetRows(), ElementsAre("h||original|1|0|-1|"));
    EXPECT_THAT(serviceRows(), ElementsAre("h|A|TCP|1|200", "h|B|TCP|2|200"));

    // A rename whose save fails keeps the old row too.
    log().clear();
    EXPECT_FALSE(database.updateTarget("h", target("renamed", {service("bad", Protocol::TCP, 4)})));
    EXPECT_THAT(log().lines(), ElementsAre("3 Save target services insert failed: refused"));
    EXPECT_THAT(targetRows(), ElementsAre("h||original|1|0|-1|"));
    EXPECT_THAT(serviceRows(), ElementsAre("h|A|TCP|1|200", "h|B|TCP|2|200"));

    // Nothing is left open: the next writes work and commit.
    EXPECT_TRUE(database.updateTarget("h", target("renamed", {service("E", Protocol::TCP, 6)})));
    EXPECT_THAT(targetRows(), ElementsAre("renamed|||1|0|-1|"));
    EXPECT_THAT(serviceRows(), ElementsAre("renamed|E|TCP|6|200"));
}

// A row whose protocol text is not recognised costs that one service, not its target and not the
// rest of the list. The text is compared by letter case, so 'tcp' is as unknown as 'SCTP'.
TEST_F(StoredTargets, RowsWithAnUnknownProtocolAreSkippedAndLogged) {
    ASSERT_TRUE(database.saveTarget(target("h", {service("A", Protocol::TCP, 1), service("B", Protocol::TCP, 2)})));
    ASSERT_TRUE(database.saveTarget(target("i", {service("C", Protocol::TCP, 3)})));
    second()->exec(
        "UPDATE target_services SET protocol = 'tcp' WHERE svc_name = 'A';"
        "UPDATE services SET protocol = 'SCTP' WHERE svc_name = 'SSH';");

    const auto targets = database.loadTargets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_THAT(serviceTexts(targets[0].services), ElementsAre("B|TCP|2|0|200"));
    EXPECT_THAT(serviceTexts(targets[1].services), ElementsAre("C|TCP|3|0|200"));
    const auto services = database.loadServices();
    // One of the 16 built-in entries is skipped. As with the target service, the skipped row
    // leaves one log line that names the text found.
    EXPECT_EQ(services.size(), 15u);
    EXPECT_THAT(log().lines(), ElementsAre("3 Load target services skipped a row: Invalid protocol string: tcp",
                                           "3 Load services skipped a row: Invalid protocol string: SCTP"));
}

TEST_F(StoredTargets, NullTextsLoadAsEmptyTexts) {
    // Only a file changed by other means holds one: targets.hostname may be
    // NULL, since SQLite lets a TEXT PRIMARY KEY hold it.
    second()->exec("INSERT INTO targets (hostname) VALUES (NULL);");
    const auto targets = database.loadTargets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].hostname, "");
    EXPECT_TRUE(targets[0].services.empty());
}

// With the tables gone each call must report failure, or return an empty list, instead of stopping
// the program. Eight calls give five log lines: insertService, deleteService and loadServices fail
// without a message.
TEST_F(StoredTargets, FailedPreparesAreLoggedWhereTheOperationSaysSo) {
    second()->exec("DROP TABLE target_services; DROP TABLE targets; DROP TABLE services;");
    refreshSchema();
    // Comes after refreshSchema() so that anything logged up to here stays out of the exact list
    // checked at the end.
    log().clear();
    EXPECT_FALSE(database.saveTarget(target("h")));
    EXPECT_FALSE(database.removeTarget("h"));
    EXPECT_TRUE(database.loadTargets().empty());
    EXPECT_FALSE(database.insertService(Service("x", Protocol::TCP, 1, false)));
    EXPECT_FALSE(database.deleteService(Service("x", Protocol::TCP, 1, false)));
    EXPECT_TRUE(database.loadServices().empty());
    EXPECT_FALSE(database.clearTargets());
    EXPECT_FALSE(database.clearServices());
    // The fourth line belongs to clearTargets() and names target_services, not targets: the
    // services are cleared first, and the call ends with that failure.
    EXPECT_THAT(log().lines(), ElementsAre("3 Save target prepare statement failed: no such table: targets",
                                           "3 Remove target prepare statement failed: no such table: targets",
                                           "3 Load targets prepare statement failed: no such table: targets",
                                           "3 SQL exec error: no such table: target_services",
                                           "3 SQL exec error: no such table: services"));
}

// Targets and their services are read by separate statements, so a failure in the second one
// leaves the list of targets usable. It is logged, because an empty list of services alone would
// look like a target that has none.
TEST_F(StoredTargets, ServicesOfOneTargetThatCannotBeReadLeaveTheOthersLoaded) {
    ASSERT_TRUE(database.saveTarget(target("h", {service("A", Protocol::TCP, 1)})));
    // Without target_services the targets still load, each without services.
    second()->exec("PRAGMA foreign_keys = OFF; DROP TABLE target_services;");
    refreshSchema();
    log().clear();
    const auto targets = database.loadTargets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_TRUE(targets[0].services.empty());
    EXPECT_THAT(log().lines(),
                ElementsAre("3 Load target services prepare statement failed: no such table: target_services"));
}

TEST_F(StoredTargets, NamesHoldingANulAreStoredWholeAndStayApartAcrossARestart) {
    using namespace std::string_literals;
    // The s suffix builds the string with its full length of 13 bytes; a plain literal turned into
    // a std::string would end after 127.0.0.1.
    const std::string one = "127.0.0.1\0one"s;
    const std::string two = "127.0.0.1\0two"s;
    Target first = target(one, {service("Ping\0a"s, Protocol::ICMP, 0)});
    first.description = "first\0half"s;
    first.group = "lab\0x"s;
    ASSERT_TRUE(database.saveTarget(first));
    ASSERT_TRUE(database.saveTarget(target(two, {service("Web", Protocol::TCP, 80)})));

    // The file holds every byte of both names, in two rows with their own
    // services.
    EXPECT_THAT(second()->rows("SELECT hex(hostname), hex(description) FROM targets ORDER BY hostname;"),
                ElementsAre("3132372E302E302E31006F6E65|66697273740068616C66", "3132372E302E302E310074776F|"));
    EXPECT_THAT(second()->rows("SELECT hex(hostname), hex(svc_name) FROM target_services ORDER BY id;"),
                ElementsAre("3132372E302E302E31006F6E65|50696E670061", "3132372E302E302E310074776F|576562"));

    // The next start reads both back whole.
    database.close();
    DatabaseManager next;
    ASSERT_TRUE(next.open(path.string()));
    ASSERT_TRUE(next.initialize());
    const std::vector<Target> loaded = next.loadTargets();
    ASSERT_EQ(loaded.size(), 2u);
    // Ungrouped first.
    const Target& a = loaded[1];
    const Target& b = loaded[0];
    EXPECT_EQ(a.hostname, one);
    EXPECT_EQ(a.description, "first\0half"s);
    EXPECT_EQ(a.group, "lab\0x"s);
    ASSERT_EQ(a.services.size(), 1u);
    EXPECT_EQ(a.services[0].name, "Ping\0a"s);
    EXPECT_EQ(b.hostname, two);
    EXPECT_THAT(serviceTexts(b.services), ElementsAre("Web|TCP|80|0|200"));

    // A name is matched whole: its part before the NUL names no target.
    EXPECT_TRUE(next.removeTarget("127.0.0.1"));
    EXPECT_EQ(next.loadTargets().size(), 2u);
    EXPECT_TRUE(next.removeTarget(one));
    const std::vector<Target> left = next.loadTargets();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].hostname, two);
    EXPECT_EQ(left[0].services.size(), 1u);
}
