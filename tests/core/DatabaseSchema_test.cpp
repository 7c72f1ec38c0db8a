/*
 * Checks how DatabaseManager creates, migrates, seeds and closes its SQLite file. A test usually
 * prepares a file, runs open, initialize and seedDefaultServices in that order through startUp,
 * and then inspects the result through an SqliteConnection of its own, so that the manager is not
 * its own witness. Old files come from writeOldFormatDatabase with the rows of oldHistory, whose
 * figures the migration tests work out exactly. The log capture is one shared instance, so tests
 * clear it just before the step whose messages they compare. The last test records the statements
 * the manager runs and asks SQLite for the plan of each one that reads the history.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/DatabaseManager.h"
#include "tests/support/DatabaseFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OldFormatDatabase.h"
#include "tests/support/SqliteConnection.h"
#include "tests/support/StatementRecorder.h"
#include "tests/support/TestEnvironment.h"

using qv::test::LogCapture;
using qv::test::OldHistoryRow;
using qv::test::SqliteConnection;
using qv::test::StatementRecorder;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Seconds in a UTC day. A day's number is the time divided by this, so 100 * kDay + 10 lies ten
// seconds into day 100.
constexpr std::int64_t kDay = 86400;

// Each call makes another folder, so two calls in one test give two separate databases, and the
// -wal file of one cannot meet the other.
std::filesystem::path newDatabasePath() { return qv::test::makeTempDir("schema") / "quorvantile.db"; }

LogCapture& logs() { return LogCapture::instance(); }

// Opens, initializes and seeds as start-up does.
void startUp(DatabaseManager& database, const std::filesystem::path& path) {
    // A failed ASSERT returns from this helper only, and the calling test goes on. ASSERT macros
    // also need a function that returns void.
    ASSERT_TRUE(database.open(path.string()));
    ASSERT_TRUE(database.initialize());
    ASSERT_TRUE(database.seedDefaultServices());
}

// Uses the same form as a row read through SqliteConnection, columns joined by a bar, so services
// from the manager and rows from the file can be compared with equal strings.
std::string serviceText(const Service& service) {
    return service.name + "|" + service.protocolName() + "|" + std::to_string(service.port) + "|" +
           (service.isDefault ? "1" : "0") + "|" + std::to_string(service.httpExpectedStatus);
}

// How SQLite reads one target's services when the targets are loaded.
std::vector<std::string> targetServicesPlan(SqliteConnection& db) {
    // EXPLAIN QUERY PLAN only describes the query and does not run it. The host name need not
    // exist, since the plan depends on the schema and not on a match.
    return db.rows(
        "EXPLAIN QUERY PLAN SELECT svc_name, protocol, port FROM target_services "
        "WHERE hostname = 'a';");
}

std::vector<std::string> dumpSchema(SqliteConnection& db) {
    // Includes the SQL text of every table and index, so a changed definition shows up and not
    // just a new name. The fixed order makes two dumps comparable.
    return db.rows("SELECT type, name, sql FROM sqlite_master ORDER BY type, name;");
}

// The old file used by the migration tests: two hosts over two UTC days, with
// a tie on the newest time of one probe.
std::vector<OldHistoryRow> oldHistory() {
    // The fields are host, service, protocol, port, status, latency and time. As the scan_daily
    // figures below show, status 0 counts as available, 1 as a timeout, 2 as refused and 3 as an
    // error. A latency of -1 means none was measured, which can happen with status 0 too.
    return {
        {"a", "Ping", "ICMP", 0, 0, 12, 100 * kDay + 10},  {"a", "Ping", "ICMP", 0, 1, -1, 100 * kDay + 20},
        {"a", "Ping", "ICMP", 0, 0, 8, 100 * kDay + 30},   {"a", "Ping", "ICMP", 0, 2, -1, 101 * kDay + 5},
        {"a", "Ping", "ICMP", 0, 0, -1, 101 * kDay + 6},   {"a", "Web", "TCP", 8080, 3, -1, 100 * kDay + 40},
        {"b", "Ping", "ICMP", 0, 0, 30, 101 * kDay + 100}, {"b", "Ping", "ICMP", 0, 1, -1, 101 * kDay + 100},
    };
}

}  // namespace

TEST(DatabaseSchema, NewFileGetsSixTablesTheIndexesAndTheMigratedColumns) {
    const auto path = newDatabasePath();
    DatabaseManager database;
    logs().clear();
    startUp(database, path);

    EXPECT_THAT(logs().lines(), ElementsAre("1 Database opened: " + path.string(), "1 Database schema initialized",
                                            "1 Default services seeded"));

    // A second connection beside the open manager. It sees only what has been committed, so these
    // checks also show that the set-up left no transaction pending.
    SqliteConnection db(path);
    EXPECT_THAT(
        db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                "ORDER BY name;"),
        ElementsAre("latest_scan_results", "scan_daily", "scan_results", "services", "target_services", "targets"));
    // The inner query sorts by seqno before the names are joined, because the order of columns
    // decides which queries an index can serve.
    const auto indexColumns = [&db](const std::string& index) {
        return db.text("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_index_info('" + index +
                       "') ORDER BY seqno);");
    };
    EXPECT_THAT(db.rows("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'scan_results' "
                        "AND sql IS NOT NULL ORDER BY name;"),
                ElementsAre("idx_scan_results_lookup_cover", "idx_scan_results_unavailable"));
    // Host and service are matched by equality and come first, then the time for ranges and
    // sorting. Status and latency follow so that a query can be answered from the index without
    // visiting the table.
    EXPECT_EQ(indexColumns("idx_scan_results_lookup_cover"), "hostname,svc_name,scanned_at,status,latency_ms");
    EXPECT_EQ(indexColumns("idx_scan_results_unavailable"), "hostname,scanned_at,status");
    // A partial index: rows with status 0 are not in it. SQLite uses it only where the query's own
    // condition implies status <> 0, so that condition must stay in the queries meant for it.
    EXPECT_THAT(db.text("SELECT sql FROM sqlite_master WHERE name = 'idx_scan_results_unavailable';"),
                ::testing::EndsWith("WHERE status <> 0"));
    EXPECT_EQ(indexColumns("idx_target_services_hostname"), "hostname");
    EXPECT_THAT(targetServicesPlan(db), Contains(HasSubstr("USING INDEX idx_target_services_hostname")));

    // Each row reads name, type, not-null flag, default and key position. The host name shows 0
    // for not-null because SQLite does not imply NOT NULL for a text primary key. The last four
    // columns are the ones an old file gains by migration.
    EXPECT_THAT(db.rows("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('targets');"),
                ElementsAre("hostname|TEXT|0|NULL|1", "ip_address|TEXT|1|''|0", "description|TEXT|1|''|0",
                            "enabled|INTEGER|1|1|0", "scan_period|INTEGER|1|0|0", "alarm_mode|INTEGER|1|-1|0",
                            "group_name|TEXT|1|''|0"));
    // SQLite keeps the text of CREATE TABLE as it was given, comments included, so this compares
    // the stored wording and would notice an edit to the comment.
    EXPECT_THAT(db.text("SELECT sql FROM sqlite_master WHERE name = 'scan_daily';"),
                ::testing::HasSubstr("day INTEGER NOT NULL, -- scanned_at / 86400\n"));
    // The WAL mode is recorded in the file itself, which is why this other connection sees it
    // without setting it.
    EXPECT_EQ(db.text("PRAGMA journal_mode;"), "wal");
    // Counts cannot be negative, so a sum of zero shows that all three tables are empty.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM scan_results;") + db.integer("SELECT COUNT(*) FROM scan_daily;") +
                  db.integer("SELECT COUNT(*) FROM latest_scan_results;"),
              0);
}

TEST(DatabaseSchema, SeedsTheBuiltInCatalogueInItsOrder) {
    const auto path = newDatabasePath();
    DatabaseManager database;
    startUp(database, path);

    SqliteConnection db(path);
    // Sorting by id shows the order of insertion. Port 80 appears under both TCP and HTTP, and 443
    // under both TCP and HTTPS: the port alone does not identify a service.
    EXPECT_THAT(db.rows("SELECT svc_name, protocol, port, is_default, http_expected_status FROM services ORDER BY id;"),
                ElementsAre("ICMP Ping|ICMP|0|1|200", "FTP|TCP|21|1|200", "SSH|TCP|22|1|200", "SMTP|TCP|25|1|200",
                            "HTTP|TCP|80|1|200", "POP3|TCP|110|1|200", "HTTPS|TCP|443|1|200",
                            "HTTP Probe|HTTP|80|0|200", "HTTPS Probe|HTTPS|443|0|200", "DNS|UDP|53|1|200",
                            "NTP|UDP|123|1|200", "SNMP|UDP|161|1|200", "SNMP Trap|UDP|162|1|200",
                            "IKEv2/IPSec|UDP|500|1|200", "OpenVPN|UDP|1194|1|200", "IKEv2 NAT-T|UDP|4500|1|200"));

    // loadServices returns another order than the table's ids: the HTTP and HTTPS probes, eighth
    // and ninth by id, come last here. Both lists are needed, since either order could change
    // without the other.
    std::vector<std::string> loaded;
    for (const Service& service : database.loadServices()) loaded.push_back(serviceText(service));
    EXPECT_THAT(loaded,
                ElementsAre("ICMP Ping|ICMP|0|1|200", "FTP|TCP|21|1|200", "SSH|TCP|22|1|200", "SMTP|TCP|25|1|200",
                            "HTTP|TCP|80|1|200", "POP3|TCP|110|1|200", "HTTPS|TCP|443|1|200", "DNS|UDP|53|1|200",
                            "NTP|UDP|123|1|200", "SNMP|UDP|161|1|200", "SNMP Trap|UDP|162|1|200",
                            "IKEv2/IPSec|UDP|500|1|200", "OpenVPN|UDP|1194|1|200", "IKEv2 NAT-T|UDP|4500|1|200",
                            "HTTP Probe|HTTP|80|0|200", "HTTPS Probe|HTTPS|443|0|200"));
}

TEST(DatabaseSchema, SecondStartChangesNothingAndLogsNoError) {
    const auto path = newDatabasePath();
    std::vector<std::string> before;
    {
        DatabaseManager database;
        startUp(database, path);
        // Declared after the manager and so closed before it, which leaves the manager as the last
        // connection to the file.
        SqliteConnection db(path);
        before = dumpSchema(db);
    }
    DatabaseManager database;
    logs().clear();
    startUp(database, path);
    EXPECT_THAT(logs().lines(), ElementsAre("1 Database opened: " + path.string(), "1 Database schema initialized",
                                            "1 Default services seeded"));
    SqliteConnection db(path);
    EXPECT_EQ(dumpSchema(db), before);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM services;"), 16);
    // A count of 16 alone would also hold if seeding replaced the rows, but replaced rows would
    // have taken new ids. A highest id of 16 shows that the first ones are still there.
    EXPECT_EQ(db.integer("SELECT MAX(id) FROM services;"), 16);
}

TEST(DatabaseSchema, SeedingLeavesAStoredServiceOfTheSamePairAsItIs) {
    const auto path = newDatabasePath();
    DatabaseManager database;
    ASSERT_TRUE(database.open(path.string()));
    ASSERT_TRUE(database.initialize());
    // Takes TCP port 80, the pair of the catalogue's HTTP entry, but differs in name, default flag
    // and expected status, so an overwrite of any of them would be seen.
    Service web("Web", Protocol::TCP, 80, false);
    web.httpExpectedStatus = 301;
    ASSERT_TRUE(database.insertService(web));
    ASSERT_TRUE(database.seedDefaultServices());
    ASSERT_TRUE(database.seedDefaultServices());

    SqliteConnection db(path);
    EXPECT_THAT(db.rows("SELECT svc_name, is_default, http_expected_status FROM services "
                        "WHERE protocol = 'TCP' AND port = 80;"),
                ElementsAre("Web|0|301"));
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM services WHERE svc_name = 'HTTP';"), 0);
    // The catalogue has 16 entries, of which HTTP is skipped: 15 seeded rows and Web make 16
    // again. Of its 14 default services, 13 remain, because Web is not one.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM services;"), 16);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM services WHERE is_default = 1;"), 13);
}

TEST(DatabaseSchema, OldFileIsMigratedAndBackfilledWithExactFigures) {
    const auto path = newDatabasePath();
    qv::test::writeOldFormatDatabase(path, oldHistory());
    {
        // Records the plan before the migration, a walk through the whole table, so that the index
        // found afterwards is known to come from the migration. The block closes this connection
        // before the manager opens the file.
        SqliteConnection before(path);
        EXPECT_THAT(targetServicesPlan(before), Contains(HasSubstr("SCAN target_services")));
    }

    DatabaseManager database;
    logs().clear();
    startUp(database, path);
    // The backfills come after the schema message and before seeding. They are logged because this
    // file has history while its derived tables are still empty.
    EXPECT_THAT(logs().lines(),
                ElementsAre("1 Database opened: " + path.string(), "1 Database schema initialized",
                            "1 Backfilling latest_scan_results from scan history...",
                            "1 Backfilling scan_daily from scan history...", "1 Default services seeded"));

    SqliteConnection db(path);
    EXPECT_THAT(db.rows("SELECT hostname, ip_address, description, enabled, scan_period, alarm_mode, group_name "
                        "FROM targets;"),
                ElementsAre("old.example|10.0.0.1|kept|1|0|-1|"));
    // The old row had no expected status; the added column supplies 200.
    EXPECT_THAT(db.rows("SELECT svc_name, http_expected_status FROM target_services;"), ElementsAre("Web|200"));
    EXPECT_THAT(targetServicesPlan(db), Contains(HasSubstr("USING INDEX idx_target_services_hostname")));
    EXPECT_THAT(db.rows("SELECT svc_name, http_expected_status FROM services WHERE port = 8080;"),
                ElementsAre("Web|200"));
    // All 8 rows of oldHistory, each given an empty text in the added column.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM scan_results WHERE details = '';"), 8);

    const std::string d100 = std::to_string(100 * kDay);
    const std::string d101 = std::to_string(101 * kDay);
    // Of the five Ping rows of host a, the newest is the one at 101 * kDay + 6. It is available
    // but has no latency, so -1 must be carried over as it is.
    EXPECT_THAT(db.rows("SELECT hostname, svc_name, protocol, port, status, latency_ms, scanned_at, details "
                        "FROM latest_scan_results WHERE NOT (hostname = 'b') ORDER BY hostname, svc_name;"),
                ElementsAre("a|Ping|ICMP|0|0|-1|" + std::to_string(101 * kDay + 6) + "|",
                            "a|Web|TCP|8080|3|-1|" + std::to_string(100 * kDay + 40) + "|"));
    // Of the two rows tied on b's newest time one is taken.
    const auto tied = db.rows("SELECT status, scanned_at FROM latest_scan_results WHERE hostname = 'b';");
    ASSERT_EQ(tied.size(), 1u);
    // Only the time is checked, because both rows are equally new and the choice between them is
    // left open.
    EXPECT_THAT(tied.front(), ::testing::EndsWith("|" + std::to_string(101 * kDay + 100)));

    // On day 100, Ping on a has the latencies 12 and 8 and one timeout: total 3, available 2,
    // minimum 8, maximum 12, sum 20 over 2 measurements. On day 101 an available row without a
    // latency raises the available count to 1 but leaves the latency count at 0 and the minimum
    // and maximum NULL. Web was never available, so its last available time is 0.
    EXPECT_THAT(
        db.rows("SELECT hostname, svc_name, day, total, available, timeouts, refused, errors, lat_min, lat_max, "
                "lat_sum, lat_count, last_available_at, last_scanned_at FROM scan_daily "
                "ORDER BY hostname, svc_name, day;"),
        ElementsAre(
            "a|Ping|100|3|2|1|0|0|8|12|20|2|" + std::to_string(100 * kDay + 30) + "|" + std::to_string(100 * kDay + 30),
            "a|Ping|101|2|1|0|1|0|NULL|NULL|0|0|" + std::to_string(101 * kDay + 6) + "|" +
                std::to_string(101 * kDay + 6),
            "a|Web|100|1|0|0|0|1|NULL|NULL|0|0|0|" + std::to_string(100 * kDay + 40),
            "b|Ping|101|2|1|1|0|0|30|30|30|1|" + std::to_string(101 * kDay + 100) + "|" +
                std::to_string(101 * kDay + 100)));

    // The migrated file answers like one that was written by saves.
    const ServiceStats stats = database.loadServiceStats("a", "Ping", 0);
    // Adds up the two days: 3 + 2 scans and 2 + 1 available. The average is 20 / 2 = 10; if the
    // available row with latency -1 were included, it would be 19 / 3.
    EXPECT_EQ(stats.total, 5);
    EXPECT_EQ(stats.available, 3);
    EXPECT_EQ(stats.minLatencyMs, 8);
    EXPECT_EQ(stats.avgLatencyMs, 10);
    EXPECT_EQ(stats.maxLatencyMs, 12);
    EXPECT_EQ(stats.lastAvailableAt, 101 * kDay + 6);
    EXPECT_EQ(stats.currentStatus, ProbeStatus::Available);
    // The uptime spans all services of the host: 3 available rows out of 6, five from Ping and one
    // from Web.
    EXPECT_DOUBLE_EQ(database.loadHostUptime("a", 0), 50.0);
    const std::vector<Target> targets = database.loadTargets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_TRUE(targets[0].enabled);
    EXPECT_EQ(targets[0].alarmModeOverride, -1);
    ASSERT_EQ(targets[0].services.size(), 1u);
    EXPECT_EQ(targets[0].services[0].httpExpectedStatus, 200);

    // Once filled, the derived tables are never backfilled again.
    DatabaseManager again;
    logs().clear();
    startUp(again, path);
    EXPECT_THAT(logs().messages(LogLevel::Info), ::testing::Not(::testing::Contains(::testing::HasSubstr("Backfill"))));
    // Still the four rows listed above, one for each host, service and day. The first manager is
    // open all the while, so this start also shares the file with another connection.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM scan_daily;"), 4);
}

TEST(DatabaseSchema, FailedBackfillIsLoggedAndTriedAgainAtTheNextStart) {
    const auto path = newDatabasePath();
    qv::test::writeOldFormatDatabase(path, oldHistory());
    {
        SqliteConnection db(path);
        // The table has to exist before the start, since a trigger needs one to sit on. The
        // trigger aborts every insert, so the backfill fails while reading the old history still
        // works.
        db.exec(
            "CREATE TABLE latest_scan_results ( hostname TEXT NOT NULL, svc_name TEXT NOT NULL, "
            "protocol TEXT NOT NULL DEFAULT 'ICMP', port INTEGER NOT NULL DEFAULT 0, status INTEGER NOT NULL "
            "DEFAULT 0, latency_ms INTEGER NOT NULL DEFAULT -1, scanned_at INTEGER NOT NULL, details TEXT NOT "
            "NULL DEFAULT '', PRIMARY KEY (hostname, svc_name) );"
            "CREATE TRIGGER refuse BEFORE INSERT ON latest_scan_results "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    {
        DatabaseManager database;
        ASSERT_TRUE(database.open(path.string()));
        logs().clear();
        // The failure is logged but does not fail initialize, so the program can start without
        // these rows.
        EXPECT_TRUE(database.initialize());
        EXPECT_THAT(logs().messages(LogLevel::Error),
                    ElementsAre("SQL exec error: refused", "latest_scan_results backfill failed: refused"));
    }
    SqliteConnection db(path);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM latest_scan_results;"), 0);
    // The two backfills are independent: the daily table was filled although the other one failed.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM scan_daily;"), 4);
    db.exec("DROP TRIGGER refuse;");

    DatabaseManager database;
    ASSERT_TRUE(database.open(path.string()));
    logs().clear();
    EXPECT_TRUE(database.initialize());
    EXPECT_THAT(logs().messages(LogLevel::Error), IsEmpty());
    // One row for each pair of host and service in the history: Ping and Web on a, and Ping on b.
    // That the table was still empty is what made this start try again.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM latest_scan_results;"), 3);
}

TEST(DatabaseSchema, FailedSchemaScriptFailsInitializeBeforeAnyMigration) {
    const auto path = newDatabasePath();
    {
        SqliteConnection db(path);
        // A view cannot be indexed, so the script stops at its first index.
        db.exec(
            "CREATE TABLE targets ( hostname TEXT PRIMARY KEY, ip_address TEXT NOT NULL DEFAULT '', "
            "description TEXT NOT NULL DEFAULT '' );"
            "CREATE VIEW target_services AS SELECT 'h' AS hostname, 's' AS svc_name;");
    }
    DatabaseManager database;
    ASSERT_TRUE(database.open(path.string()));
    logs().clear();
    // Here the result is false, unlike after a failed backfill or column migration: the tables
    // themselves could not be set up.
    EXPECT_FALSE(database.initialize());
    EXPECT_THAT(logs().messages(LogLevel::Error),
                ElementsAre("SQL exec error: views may not be indexed",
                            "Failed to create database tables: views may not be indexed"));
    SqliteConnection db(path);
    // The enabled column is added by a migration to a targets table of this old form, so its
    // absence shows that no migration was attempted after the script failed.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pragma_table_info('targets') WHERE name = 'enabled';"), 0);
}

TEST(DatabaseSchema, MigrationErrorsOtherThanDuplicateColumnsAreLogged) {
    const auto path = newDatabasePath();
    {
        SqliteConnection db(path);
        // The view takes the name of the table, so the script leaves it in place and the failure
        // comes only later, when columns are to be added.
        db.exec("CREATE VIEW targets AS SELECT 'h' AS hostname, '' AS ip_address, '' AS description;");
    }
    DatabaseManager database;
    ASSERT_TRUE(database.open(path.string()));
    logs().clear();
    EXPECT_TRUE(database.initialize());
    const std::string failure = "Database migration failed: Cannot add a column to a view";
    // One failure for each column missing here: enabled, scan_period, alarm_mode and group_name.
    // One that fails does not stop the next, and initialize still succeeds.
    EXPECT_THAT(logs().messages(LogLevel::Error), ElementsAre(failure, failure, failure, failure));
}

TEST(DatabaseSchema, FailedOpenLeavesAClosedManagerThatAnswersAtOnce) {
    // SQLite creates a missing file but not the folders above it, so this path cannot be opened.
    const std::string path = (qv::test::makeTempDir("schema") / "missing" / "folder" / "quorvantile.db").string();
    DatabaseManager database;
    logs().clear();
    EXPECT_FALSE(database.open(path));
    EXPECT_THAT(logs().lines(), ElementsAre("3 Failed to open database '" + path + "': unable to open database file"));
    EXPECT_FALSE(database.isOpen());

    logs().clear();
    Target target;
    target.hostname = "h";
    ScanResult result;
    result.hostname = "h";
    // From here on each operation is called on the closed manager. Changes return false and loads
    // return empty results, without a crash and, as the last check shows, without a line in the
    // log.
    EXPECT_FALSE(database.initialize());
    EXPECT_FALSE(database.seedDefaultServices());
    EXPECT_FALSE(database.saveTarget(target));
    EXPECT_FALSE(database.updateTarget("h", target));
    EXPECT_FALSE(database.removeTarget("h"));
    EXPECT_TRUE(database.loadTargets().empty());
    EXPECT_FALSE(database.insertService(Service("x", Protocol::TCP, 1, false)));
    EXPECT_FALSE(database.deleteService(Service("x", Protocol::TCP, 1, false)));
    EXPECT_TRUE(database.loadServices().empty());
    EXPECT_FALSE(database.clearTargets());
    EXPECT_FALSE(database.clearServices());
    EXPECT_FALSE(database.saveScanResult(result));
    EXPECT_TRUE(database.loadLatestScanResults().empty());
    EXPECT_TRUE(database.loadRecentScanResults("h", "s", 60).empty());
    // Even without a database the result names the service that was asked for. hasData tells a
    // caller that the other values are only placeholders, such as a minimum latency of -1.
    const ServiceStats stats = database.loadServiceStats("h", "Ping", 0);
    EXPECT_EQ(stats.svcName, "Ping");
    EXPECT_FALSE(stats.hasData);
    EXPECT_EQ(stats.total, 0);
    EXPECT_EQ(stats.minLatencyMs, -1);
    EXPECT_EQ(stats.currentStatus, ProbeStatus::Error);
    EXPECT_EQ(database.loadServiceStats("h", "Ping", 1000).svcName, "Ping");
    // The value -1 lies outside 0 to 100, so it cannot be taken for a host that was never
    // available, which would be 0.
    EXPECT_EQ(database.loadHostUptime("h", 0), -1);
    EXPECT_EQ(database.loadHostUptime("h", 1000), -1);
    database.close();
    EXPECT_THAT(logs().lines(), IsEmpty());
}

TEST(DatabaseSchema, OpeningWhileOpenClosesTheOldConnectionFirst) {
    const auto first = newDatabasePath();
    const auto second = newDatabasePath();
    DatabaseManager database;
    logs().clear();
    ASSERT_TRUE(database.open(first.string()));
    ASSERT_TRUE(database.open(second.string()));
    // The close line stands between the two open lines, so the old connection is given up before
    // the new one is made.
    EXPECT_THAT(logs().lines(), ElementsAre("1 Database opened: " + first.string(), "1 Database closed",
                                            "1 Database opened: " + second.string()));
    ASSERT_TRUE(database.initialize());
    // Reads the second file to confirm that the tables went there and not into the first.
    SqliteConnection db(second);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sqlite_master WHERE name = 'targets';"), 1);

    logs().clear();
    database.close();
    // The second call finds nothing open and must do nothing, hence the single line expected
    // below.
    database.close();
    EXPECT_THAT(logs().lines(), ElementsAre("1 Database closed"));
    EXPECT_FALSE(database.isOpen());
}

TEST(DatabaseSchema, DestructorClosesTheConnection) {
    const auto path = newDatabasePath();
    {
        DatabaseManager database;
        startUp(database, path);
        // Cleared as the last step inside the block, so the only line left to compare is written
        // while the manager is destroyed.
        logs().clear();
    }
    EXPECT_THAT(logs().lines(), ElementsAre("1 Database closed"));
}

TEST(DatabaseSchema, NoStatementOutlivesItsCallEvenWhenOperationsFail) {
    // When the last connection closes cleanly SQLite checkpoints the journal
    // and deletes the -wal file; a statement left unfinalized would make the
    // close fail and leave the file behind.
    const auto path = newDatabasePath();
    {
        // The block bounds the manager's life: its destructor closes the connection, and the check
        // on the file comes after that.
        DatabaseManager database;
        startUp(database, path);
        Target target;
        target.hostname = "h";
        target.addService(Service("Ping", Protocol::ICMP, 0, false));
        ScanResult result;
        result.hostname = "h";
        result.svcName = "Ping";
        result.scannedAt = 5 * kDay;
        ASSERT_TRUE(database.saveTarget(target));
        ASSERT_TRUE(database.saveScanResult(result));
        {
            // Opened in a block of its own so that it is gone again at once. The manager must be
            // the last connection, since the -wal file is removed only when the last one closes.
            SqliteConnection db(path);
            // The triggers hit tables that a save writes besides its main row, so saveScanResult
            // and saveTarget fail at a step where statements are already in use, not at the
            // outset.
            db.exec(
                "CREATE TRIGGER refuse BEFORE INSERT ON scan_daily BEGIN SELECT RAISE(ABORT, 'no'); END;"
                "CREATE TRIGGER refuse_services BEFORE INSERT ON target_services "
                "BEGIN SELECT RAISE(ABORT, 'no'); END;");
        }
        EXPECT_FALSE(database.saveScanResult(result));
        EXPECT_FALSE(database.saveTarget(target));
        // The results do not matter here. Each load is called only so that a statement it failed
        // to finalize would show up at the close.
        database.loadTargets();
        database.loadLatestScanResults();
        database.loadRecentScanResults("h", "Ping", 1);
        database.loadServiceStats("h", "Ping", 0);
        database.loadServiceStats("h", "Ping", 1);
        database.loadHostUptime("h", 0);
        // Starts seven seconds after the only stored result, so this window lies inside day 5 and
        // holds no rows.
        database.loadHostUptime("h", 5 * kDay + 7);
        {
            SqliteConnection db(path);
            // Now the statements that name these tables can no longer be prepared, a different way
            // to fail from the triggers, which abort a statement that is already running.
            db.exec("DROP TABLE latest_scan_results; DROP TABLE target_services;");
        }
        EXPECT_FALSE(database.saveScanResult(result));
        EXPECT_FALSE(database.saveTarget(target));
        database.loadTargets();
        EXPECT_TRUE(database.loadLatestScanResults().empty());
        database.loadServiceStats("h", "Ping", 0);
        // Confirms that the file is there while the manager is open. Otherwise its absence after
        // the block would prove nothing.
        ASSERT_TRUE(std::filesystem::exists(path.string() + "-wal"));
    }
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal"));
}

TEST(DatabaseSchema, IndexesTheCoveringIndexServesGoWhereItExists) {
    // The condition on sql leaves out indexes SQLite makes by itself for keys, which have no SQL
    // text. The connection is a temporary and closes when the statement ends.
    const auto indexes = [](const std::filesystem::path& path) {
        return SqliteConnection(path).rows(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'scan_results' "
            "AND sql IS NOT NULL ORDER BY name;");
    };
    // A case builds a file of some earlier form with make, and then lists the indexes, the error
    // messages and the number of history rows expected after one start.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::vector<std::string> after;
        std::vector<std::string> errors;
        std::int64_t history;  // rows the file's history holds
    };
    const std::vector<std::string> current = {"idx_scan_results_lookup_cover", "idx_scan_results_unavailable"};
    const std::vector<Case> cases = {
        {"a file of the first versions",
         [](const std::filesystem::path& path) { qv::test::writeOldFormatDatabase(path, oldHistory()); },
         current,
         {},
         8},
        {"a file of the versions that added the covering index",
         [](const std::filesystem::path& path) {
             {
                 // The block closes the manager before the former indexes are added, so the file
                 // is at rest when the next start finds them.
                 DatabaseManager database;
                 startUp(database, path);
                 ScanResult result;
                 result.hostname = "a";
                 result.svcName = "Ping";
                 for (const std::int64_t at : {10, 20}) {
                     result.scannedAt = at;
                     ASSERT_TRUE(database.saveScanResult(result));
                 }
             }
             // Puts both replaced indexes back by hand. The covering index begins with the columns
             // of the lookup index, so it can answer the same searches.
             SqliteConnection(path).exec(
                 "CREATE INDEX idx_scan_results_lookup ON scan_results (hostname, svc_name, scanned_at);"
                 "CREATE INDEX idx_scan_results_host_time ON scan_results (hostname, scanned_at);");
         },
         current,
         {},
         2},
        {"a file of the versions that dropped the lookup index",
         [](const std::filesystem::path& path) {
             {
                 DatabaseManager database;
                 startUp(database, path);
             }
             SqliteConnection(path).exec(
                 "CREATE INDEX idx_scan_results_host_time ON scan_results (hostname, scanned_at);");
         },
         current,
         {},
         0},
        // Where the covering index cannot be made (its name is taken here;
        // a full disk does the same), the probe queries keep their index.
        {"a file where the covering index cannot be made",
         [](const std::filesystem::path& path) {
             qv::test::writeOldFormatDatabase(path, oldHistory());
             // Tables and indexes share one set of names in SQLite, so a table of this name makes
             // the creation of the index fail.
             SqliteConnection(path).exec("CREATE TABLE idx_scan_results_lookup_cover (x);");
         },
         {"idx_scan_results_lookup", "idx_scan_results_unavailable"},
         {"Database migration failed: there is already a table named idx_scan_results_lookup_cover"},
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = newDatabasePath();
        c.make(path);
        DatabaseManager database;
        logs().clear();
        startUp(database, path);
        // An empty list of errors matches only an empty log, so the first three cases also assert
        // that the migration ran without a single error.
        EXPECT_THAT(logs().messages(LogLevel::Error), ::testing::ElementsAreArray(c.errors));
        EXPECT_THAT(indexes(path), ::testing::ElementsAreArray(c.after));
        // Nothing of the history went with the index.
        EXPECT_EQ(SqliteConnection(path).integer("SELECT COUNT(*) FROM scan_results;"), c.history);
    }
}

TEST(DatabaseSchema, EveryQueryOnTheHistoryUsesAnIndexOnAMigratedOldFile) {
    const auto path = newDatabasePath();
    qv::test::writeOldFormatDatabase(path, oldHistory());

    // Every statement the program runs, from the first start of the old file
    // (the backfill included) through every operation that reads the
    // history, each way its time windows can fall.
    StatementRecorder recorder;
    {
        DatabaseManager database;
        // The recorder already exists at this point, so the statements of the migration and of
        // both backfills are captured, which run only at the first start of such a file.
        startUp(database, path);
        ScanResult result;
        result.hostname = "a";
        result.svcName = "Ping";
        result.protocol = Protocol::ICMP;
        result.status = ProbeStatus::Available;
        result.latencyMs = 5;
        // Falls on day 102, one day after the newest old row, so the history then covers three
        // days.
        result.scannedAt = 102 * kDay + 7;
        ASSERT_TRUE(database.saveScanResult(result));
        database.loadTargets();
        database.loadServices();
        database.loadLatestScanResults();
        database.loadRecentScanResults("a", "Ping", 60);
        // The start times cover no lower limit, a time on the very first day, an exact day
        // boundary, a point shortly after one, a point shortly before the next, and one second
        // before the newest row. Whole days and partial days can need different statements.
        for (const std::int64_t since : {std::int64_t{0}, 3600 * std::int64_t{1}, 100 * kDay, 100 * kDay + 100,
                                         101 * kDay - 100, 102 * kDay + 6}) {
            database.loadServiceStats("a", "Ping", since);
            database.loadHostUptime("a", since);
        }
    }

    SqliteConnection db(path);
    // Confirms that the former lookup index is gone, so none of the plans below can lean on it.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_scan_results_lookup';"), 0);
    std::set<std::string> checked;
    for (const std::string& sql : recorder.texts()) {
        // The blank or semicolon after the name keeps out mere index names such as
        // idx_scan_results_lookup. Queries on latest_scan_results do match, but their scans are
        // not counted as scans of the history below.
        const bool readsHistory =
            sql.find("scan_results ") != std::string::npos || sql.find("scan_results;") != std::string::npos;
        // The second condition catches the backfills, which begin with INSERT and read the history
        // through an inner SELECT.
        const bool query = sql.rfind("SELECT", 0) == 0 || sql.find(" SELECT ") != std::string::npos;
        // insert comes last in the condition, so only statements that matter enter the set. Its
        // second value is false for a text already seen, so each distinct statement is explained
        // once.
        if (!readsHistory || !query || !checked.insert(sql).second) continue;
        SCOPED_TRACE(sql);
        // Put before an INSERT, the prefix still only asks for the plan, so the backfills do not
        // run again. Parameters left unbound count as NULL.
        for (const std::string& row : db.rows("EXPLAIN QUERY PLAN " + sql)) {
            // The description is the last column of a plan row, so the text after the last bar is
            // taken.
            const std::string detail = row.substr(row.rfind('|') + 1);
            // A scan of the history or its alias is a walk through an index;
            // a search is a look-up in one.
            const bool scansHistory = detail == "SCAN scan_results" || detail == "SCAN s" ||
                                      detail.rfind("SCAN scan_results ", 0) == 0 || detail.rfind("SCAN s ", 0) == 0;
            // The emptiness probe reads a single row, whatever it walks.
            if (scansHistory && sql.find("LIMIT 1;") == std::string::npos) {
                // The blanks around the word accept both "USING INDEX" and "USING COVERING INDEX".
                EXPECT_THAT(detail, HasSubstr(" INDEX ")) << "reads the history without an index";
            }
            // What the lookup index served, the covering index serves now.
            const bool readsOneProbe =
                sql.find("FROM scan_results WHERE hostname = ? AND svc_name = ?") != std::string::npos;
            if (readsOneProbe) {
                // The bracket opens the list of columns searched, so a plain walk through the
                // index does not pass. Every row of the plan is tested, so an extra step such as a
                // temporary sort would fail as well.
                EXPECT_THAT(detail, HasSubstr("INDEX idx_scan_results_lookup_cover ("));
            }
        }
    }
    // The statistics, the uptime, the recent results and both backfills were
    // among them.
    EXPECT_GE(checked.size(), 8u);
    // These checks keep the loop from passing on too little: if a query were reworded or no longer
    // recorded, it would drop out of the set unnoticed. When the wording changes, adjust
    // readsOneProbe above too.
    EXPECT_THAT(checked, Contains(HasSubstr("svc_name = ? AND scanned_at >= ?")));
    EXPECT_THAT(checked, Contains(HasSubstr("ORDER BY scanned_at DESC LIMIT ?")));
    EXPECT_THAT(checked, Contains(HasSubstr("hostname = ? AND scanned_at >= ? AND scanned_at < ?")));
    EXPECT_THAT(checked, Contains(HasSubstr("INSERT INTO scan_daily")));
    EXPECT_THAT(checked, Contains(HasSubstr("INSERT INTO latest_scan_results")));
}
