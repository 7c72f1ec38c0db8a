#include "core/DatabaseManager.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/KnownUdpService.h"
#include "core/LogLevel.h"
#include "core/Logger.h"
#include "core/SqliteStatement.h"
#include "core/SqliteTransaction.h"

using qv::SqliteStatement;
using qv::SqliteTransaction;

namespace {

// Must stay equal to the 86400 written in kBackfillDailySql. saveScanResult() computes the day
// number with this constant and loadHostUptime() finds midnights with it, so a difference would
// put results of one day into different roll-ups. Second 86399 belongs to day 0, second 86400 to
// day 1.
constexpr std::int64_t kSecondsPerDay = 86400;

// The whole schema. Every statement is "IF NOT EXISTS", so the script is
// harmless on a file that has the tables and fills in what an older file lacks.
const char* const kSchemaSql = R"sql(
CREATE TABLE IF NOT EXISTS targets (
    hostname TEXT PRIMARY KEY,
    ip_address TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS target_services (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    hostname TEXT NOT NULL,
    svc_name TEXT NOT NULL DEFAULT '',
    protocol TEXT NOT NULL DEFAULT 'ICMP',
    port INTEGER NOT NULL DEFAULT 0,
    http_expected_status INTEGER NOT NULL DEFAULT 200,
    FOREIGN KEY (hostname) REFERENCES targets(hostname) ON DELETE CASCADE
);

-- Loading the targets reads each one's services by hostname; without this
-- every read walks the whole table.
CREATE INDEX IF NOT EXISTS idx_target_services_hostname ON target_services (hostname);

CREATE TABLE IF NOT EXISTS services (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    svc_name TEXT NOT NULL DEFAULT '',
    protocol TEXT NOT NULL DEFAULT 'ICMP',
    port INTEGER NOT NULL DEFAULT 0,
    http_expected_status INTEGER NOT NULL DEFAULT 200,
    is_default INTEGER NOT NULL DEFAULT 0,
    UNIQUE(protocol, port)
);

CREATE TABLE IF NOT EXISTS scan_results (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    hostname TEXT NOT NULL,
    svc_name TEXT NOT NULL,
    protocol TEXT NOT NULL DEFAULT 'ICMP',
    port INTEGER NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 0,
    latency_ms INTEGER NOT NULL DEFAULT -1,
    scanned_at INTEGER NOT NULL,
    details TEXT NOT NULL DEFAULT ''
);

-- Current state of every probe: exactly one row per (hostname, svc_name),
-- so the main grid reads a table of a few dozen rows instead of searching
-- the whole history for each one's newest entry. Written by saveScanResult().
CREATE TABLE IF NOT EXISTS latest_scan_results (
    hostname TEXT NOT NULL,
    svc_name TEXT NOT NULL,
    protocol TEXT NOT NULL DEFAULT 'ICMP',
    port INTEGER NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 0,
    latency_ms INTEGER NOT NULL DEFAULT -1,
    scanned_at INTEGER NOT NULL,
    details TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (hostname, svc_name)
);

-- One row per probe per day, holding everything ServiceStats needs. Keeps
-- all-time aggregates bounded by days elapsed rather than by probes taken.
-- Latency is stored as sum+count, not a precomputed average: averaging
-- daily averages is wrong when days have different sample counts.
CREATE TABLE IF NOT EXISTS scan_daily (
    hostname TEXT NOT NULL,
    svc_name TEXT NOT NULL,
    day INTEGER NOT NULL, -- scanned_at / 86400
    total INTEGER NOT NULL DEFAULT 0,
    available INTEGER NOT NULL DEFAULT 0,
    timeouts INTEGER NOT NULL DEFAULT 0,
    refused INTEGER NOT NULL DEFAULT 0,
    errors INTEGER NOT NULL DEFAULT 0,
    lat_min INTEGER,
    lat_max INTEGER,
    lat_sum INTEGER NOT NULL DEFAULT 0,
    lat_count INTEGER NOT NULL DEFAULT 0,
    last_available_at INTEGER NOT NULL DEFAULT 0,
    last_scanned_at INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (hostname, svc_name, day)
);
)sql";

// Run on every start. There is no version number in the file: a column that
// exists already makes its statement fail with "duplicate column name", which
// is the normal outcome and passed over. The last two add indexes that change
// no result: one covers the time-window statistics of a probe, so they read an
// index alone instead of one table row per result (it also serves every
// lookup of one probe's results by time); the other holds only the results
// that were not available, so the uptime of a stretch of history is two plain
// index counts (all results, less those) instead of a table read.
const char* const kMigrations[] = {
    "ALTER TABLE targets ADD COLUMN enabled     INTEGER NOT NULL DEFAULT 1;",
    "ALTER TABLE targets ADD COLUMN scan_period INTEGER NOT NULL DEFAULT 0;",
    "ALTER TABLE targets ADD COLUMN alarm_mode  INTEGER NOT NULL DEFAULT -1;",
    "ALTER TABLE targets ADD COLUMN group_name  TEXT    NOT NULL DEFAULT '';",
    "ALTER TABLE services ADD COLUMN http_expected_status INTEGER NOT NULL DEFAULT 200;",
    "ALTER TABLE target_services ADD COLUMN http_expected_status INTEGER NOT NULL DEFAULT 200;",
    "ALTER TABLE scan_results ADD COLUMN details TEXT NOT NULL DEFAULT '';",
    "CREATE INDEX IF NOT EXISTS idx_scan_results_lookup_cover"
    " ON scan_results (hostname, svc_name, scanned_at, status, latency_ms);",
    "CREATE INDEX IF NOT EXISTS idx_scan_results_unavailable"
    " ON scan_results (hostname, scanned_at, status) WHERE status <> 0;",
};

// Files written before the covering index existed also hold the index of one
// probe's results by time alone, (hostname, svc_name, scanned_at): the
// covering index starts with the same columns and serves every query it
// served, so where the covering index exists that one is only bytes, about a
// quarter of the history's. Earlier files also hold an index of a host's
// results by time, (hostname, scanned_at), which the uptime of a stretch of
// history read; it reads the stretch probe by probe through the covering
// index now, and that index is another fifth of the history's bytes.
const char* const kCoveringIndexExistsSql =
    "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'idx_scan_results_lookup_cover';";
const char* const kDropCoveredIndexesSql =
    "DROP INDEX IF EXISTS idx_scan_results_lookup; DROP INDEX IF EXISTS idx_scan_results_host_time;";

// The inner query finds the newest time of each probe and the join fetches the row that has it.
// Two results of one probe in the same second both match, so the outer GROUP BY keeps one of them;
// without it the second would violate the primary key (hostname, svc_name) and the whole INSERT
// would fail.
const char* const kBackfillLatestSql =
    "INSERT INTO latest_scan_results   (hostname, svc_name, protocol, port, status, latency_ms, scanned_at, details) "
    "SELECT s.hostname, s.svc_name, s.protocol, s.port, s.status, s.latency_ms, s.scanned_at, s.details "
    "FROM scan_results s JOIN (SELECT hostname, svc_name, MAX(scanned_at) AS mx FROM scan_results       "
    "GROUP BY hostname, svc_name) m   ON m.hostname = s.hostname AND m.svc_name = s.svc_name AND m.mx = s.scanned_at "
    "GROUP BY s.hostname, s.svc_name;";

// Builds in one pass what kUpsertDailySql builds result by result, so both must follow the same
// rules. Latency counts only for available results of 0 ms or more. On a day without one, lat_min
// and lat_max stay NULL, while COALESCE gives 0 for the columns declared NOT NULL. Results of 10
// ms, 30 ms and a timeout give total 3, available 2, timeouts 1, lat_sum 40 and lat_count 2.
const char* const kBackfillDailySql =
    "INSERT INTO scan_daily   (hostname, svc_name, day, total, available, timeouts, refused, errors,    "
    "lat_min, lat_max, lat_sum, lat_count, last_available_at, last_scanned_at) "
    "SELECT hostname, svc_name, scanned_at / 86400,   COUNT(*),   "
    "SUM(CASE WHEN status = 0 THEN 1 ELSE 0 END),   "
    "SUM(CASE WHEN status = 1 THEN 1 ELSE 0 END),   "
    "SUM(CASE WHEN status = 2 THEN 1 ELSE 0 END),   "
    "SUM(CASE WHEN status = 3 THEN 1 ELSE 0 END),   "
    "MIN(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms END),   "
    "MAX(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms END),   "
    "COALESCE(SUM(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms END), 0),   "
    "SUM(CASE WHEN status = 0 AND latency_ms >= 0 THEN 1 ELSE 0 END),   "
    "COALESCE(MAX(CASE WHEN status = 0 THEN scanned_at END), 0),   "
    "MAX(scanned_at) FROM scan_results GROUP BY hostname, svc_name, scanned_at / 86400;";

const char* const kSaveTargetSql =
    "INSERT OR REPLACE INTO targets (hostname, ip_address, description, enabled, scan_period, alarm_mode, group_name) "
    "VALUES (?, ?, ?, ?, ?, ?, ?);";
const char* const kInsertTargetServiceSql =
    "INSERT INTO target_services (hostname, svc_name, protocol, port, http_expected_status) VALUES (?, ?, ?, ?, ?);";
// The rows in target_services go with the target through ON DELETE CASCADE, which works only while
// foreign keys are on for the connection. The result tables have no foreign key, so the host's
// history stays.
const char* const kRemoveTargetSql = "DELETE FROM targets WHERE hostname = ?;";
// Targets with an empty group name sort before the named groups.
const char* const kLoadTargetsSql =
    "SELECT hostname, ip_address, description, enabled, scan_period, alarm_mode, group_name FROM targets "
    "ORDER BY group_name, hostname;";
const char* const kLoadTargetServicesSql =
    "SELECT svc_name, protocol, port, http_expected_status FROM target_services WHERE hostname = ?;";
// OR IGNORE relies on UNIQUE(protocol, port): an existing row with the same pair keeps its name,
// expected status and default flag.
const char* const kInsertServiceSql =
    "INSERT OR IGNORE INTO services (svc_name, protocol, port, http_expected_status, is_default) "
    "VALUES (?, ?, ?, ?, ?);";
const char* const kDeleteServiceSql = "DELETE FROM services WHERE protocol = ? AND port = ?;";
const char* const kLoadServicesSql =
    "SELECT svc_name, protocol, port, http_expected_status, is_default FROM services "
    "ORDER BY is_default DESC, protocol, port;";

// Its eight parameters follow the order in bindResultColumns(), as do those of kUpsertLatestSql.
// Change the order in all three together.
const char* const kInsertHistorySql =
    "INSERT INTO scan_results (hostname, svc_name, protocol, port, status, latency_ms, scanned_at, details) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?);";
// The final WHERE stops a result that arrives late from replacing a newer one. With a stored time
// of 500, a result from 490 changes nothing, while one from 500 or 510 takes over the row. A
// skipped update is no error: the statement still ends with SQLITE_DONE.
const char* const kUpsertLatestSql =
    "INSERT INTO latest_scan_results   (hostname, svc_name, protocol, port, status, latency_ms, scanned_at, details) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(hostname, svc_name) DO UPDATE SET   "
    "protocol = excluded.protocol, port = excluded.port, status = excluded.status,   "
    "latency_ms = excluded.latency_ms, scanned_at = excluded.scanned_at, details = excluded.details "
    "WHERE excluded.scanned_at >= latest_scan_results.scanned_at;";
// A new row's total is the literal 1, so behind day each parameter number is one less than its
// column position: available is the fifth column but parameter 4. The CASE guards are needed
// because SQLite's two-argument MIN and MAX give NULL when either side is NULL. A day that starts
// with a timeout has lat_min NULL; a 12 ms result makes it 12, an 8 ms result makes it 8, and
// another timeout leaves it at 8.
const char* const kUpsertDailySql =
    "INSERT INTO scan_daily   (hostname, svc_name, day, total, available, timeouts, refused, errors,    "
    "lat_min, lat_max, lat_sum, lat_count, last_available_at, last_scanned_at) "
    "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(hostname, svc_name, day) DO UPDATE SET   "
    "total = total + 1,   "
    "available = available + excluded.available,   "
    "timeouts = timeouts + excluded.timeouts,   "
    "refused = refused + excluded.refused,   "
    "errors = errors + excluded.errors,   "
    "lat_min = CASE WHEN excluded.lat_min IS NULL THEN lat_min                  "
    "WHEN lat_min IS NULL THEN excluded.lat_min                  "
    "ELSE MIN(lat_min, excluded.lat_min) END,   "
    "lat_max = CASE WHEN excluded.lat_max IS NULL THEN lat_max                  "
    "WHEN lat_max IS NULL THEN excluded.lat_max                  "
    "ELSE MAX(lat_max, excluded.lat_max) END,   "
    "lat_sum = lat_sum + excluded.lat_sum,   "
    "lat_count = lat_count + excluded.lat_count,   "
    "last_available_at = MAX(last_available_at, excluded.last_available_at),   "
    "last_scanned_at = MAX(last_scanned_at, excluded.last_scanned_at);";

const char* const kLoadLatestSql =
    "SELECT hostname, svc_name, protocol, port, status, latency_ms, scanned_at, details FROM latest_scan_results "
    "ORDER BY hostname, svc_name;";
// Leaves out details, so a row has just the seven columns that readResultColumns() reads. SQLite
// treats a negative LIMIT as no limit.
const char* const kLoadRecentSql =
    "SELECT hostname, svc_name, protocol, port, status, latency_ms, scanned_at FROM scan_results "
    "WHERE hostname = ? AND svc_name = ? ORDER BY scanned_at DESC LIMIT ?;";

const char* const kStatsAllTimeSql =
    "SELECT   SUM(total), SUM(available), SUM(timeouts), SUM(refused), SUM(errors),   MIN(lat_min),   "
    "CASE WHEN SUM(lat_count) > 0 THEN SUM(lat_sum) / SUM(lat_count) END,   MAX(lat_max),   "
    "NULLIF(MAX(last_available_at), 0),   NULLIF(MAX(last_scanned_at), 0) "
    "FROM scan_daily WHERE hostname = ? AND svc_name = ?;";
const char* const kStatsWindowSql =
    "SELECT   COUNT(*),   "
    "SUM(CASE WHEN status = 0 THEN 1 ELSE 0 END),   "
    "SUM(CASE WHEN status = 1 THEN 1 ELSE 0 END),   "
    "SUM(CASE WHEN status = 2 THEN 1 ELSE 0 END),   "
    "SUM(CASE WHEN status = 3 THEN 1 ELSE 0 END),   "
    "MIN(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms ELSE NULL END),   "
    "CAST(AVG(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms ELSE NULL END) AS INTEGER),   "
    "MAX(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms ELSE NULL END),   "
    "MAX(CASE WHEN status = 0 THEN scanned_at ELSE NULL END),   "
    "MAX(scanned_at) FROM scan_results WHERE hostname = ? AND svc_name = ? AND scanned_at >= ?;";
// A window that starts inside a day is the rest of that day and every later
// day; like the statement above it has no upper end. The later days come from
// their roll-ups; the rest of the first day comes from its own history rows,
// never as the day's roll-up less the part before the window, since a minimum
// or a maximum cannot be taken back out of one. Both statements give the same
// columns: the five counts, the smallest and the largest latency, the sum and
// the number of latencies, the newest available time and the newest time (a
// NULL sum or time reads as 0).
const char* const kStatsDaysFromSql =
    "SELECT SUM(total), SUM(available), SUM(timeouts), SUM(refused), SUM(errors), MIN(lat_min), MAX(lat_max), "
    "SUM(lat_sum), SUM(lat_count), MAX(last_available_at), MAX(last_scanned_at) "
    "FROM scan_daily WHERE hostname = ? AND svc_name = ? AND day >= ?;";
const char* const kStatsStretchSql =
    "SELECT   COUNT(*),   "
    "SUM(CASE WHEN status = 0 THEN 1 ELSE 0 END),   "
    "SUM(CASE WHEN status = 1 THEN 1 ELSE 0 END),   "
    "SUM(CASE WHEN status = 2 THEN 1 ELSE 0 END),   "
    "SUM(CASE WHEN status = 3 THEN 1 ELSE 0 END),   "
    "MIN(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms END),   "
    "MAX(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms END),   "
    "SUM(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms END),   "
    "SUM(CASE WHEN status = 0 AND latency_ms >= 0 THEN 1 ELSE 0 END),   "
    "MAX(CASE WHEN status = 0 THEN scanned_at END),   "
    "MAX(scanned_at) FROM scan_results WHERE hostname = ? AND svc_name = ? AND scanned_at >= ? AND scanned_at < ?;";
// The pair is the primary key of the table, so there is at most one row.
const char* const kCurrentStatusSql = "SELECT status FROM latest_scan_results WHERE hostname = ? AND svc_name = ?;";

const char* const kUptimeAllTimeSql = "SELECT SUM(total), SUM(available) FROM scan_daily WHERE hostname = ?;";
// The history of a host over a stretch of time is read probe by probe, each
// through the index of one probe's results: the probes are those with a
// roll-up (every save writes both) on the days the stretch covers.
const char* const kUptimeWindowSql =
    "SELECT COUNT(*), SUM(CASE WHEN status = 0 THEN 1 ELSE 0 END) FROM scan_results "
    "WHERE hostname = ?1 AND svc_name IN (SELECT svc_name FROM scan_daily WHERE hostname = ?1 AND day >= ?2 / 86400) "
    "AND scanned_at >= ?2;";
// The pieces of a window that starts inside a day: whole days from the
// roll-ups, and the history of one stretch of the first day, counted as all
// its results and those that were not available (status is never NULL).
const char* const kUptimeDaysAfterSql =
    "SELECT SUM(total), SUM(available) FROM scan_daily WHERE hostname = ? AND day > ?;";
const char* const kUptimeDaysFromSql =
    "SELECT SUM(total), SUM(available) FROM scan_daily WHERE hostname = ? AND day >= ?;";
const char* const kUptimeStretchTotalSql =
    "SELECT COUNT(*) FROM scan_results WHERE hostname = ?1 "
    "AND svc_name IN (SELECT svc_name FROM scan_daily WHERE hostname = ?1 AND day = ?2 / 86400) "
    "AND scanned_at >= ?2 AND scanned_at < ?3;";
const char* const kUptimeStretchUnavailableSql =
    "SELECT COUNT(*) FROM scan_results WHERE hostname = ? AND scanned_at >= ? AND scanned_at < ? AND status <> 0;";

// The same pieces for every stored target at once, a row per target: its
// host name, the two roll-up sums (or history counts) and, for a window that
// starts inside a day, the stretch's count of all results and of those not
// available.
const char* const kHostsUptimeAllTimeSql =
    "SELECT t.hostname, (SELECT SUM(total) FROM scan_daily d WHERE d.hostname = t.hostname), "
    "(SELECT SUM(available) FROM scan_daily d WHERE d.hostname = t.hostname) FROM targets t;";
const char* const kHostsUptimeWindowSql =
    "SELECT t.hostname, (SELECT COUNT(*) FROM scan_results r WHERE r.hostname = t.hostname AND r.svc_name IN "
    "(SELECT svc_name FROM scan_daily d WHERE d.hostname = t.hostname AND d.day >= ?1 / 86400) "
    "AND r.scanned_at >= ?1), "
    "(SELECT SUM(CASE WHEN status = 0 THEN 1 ELSE 0 END) FROM scan_results r WHERE r.hostname = t.hostname "
    "AND r.svc_name IN (SELECT svc_name FROM scan_daily d WHERE d.hostname = t.hostname AND d.day >= ?1 / 86400) "
    "AND r.scanned_at >= ?1) FROM targets t;";
const char* const kHostsUptimeDaysAfterSql =
    "SELECT t.hostname, (SELECT SUM(total) FROM scan_daily d WHERE d.hostname = t.hostname AND d.day > ?1), "
    "(SELECT SUM(available) FROM scan_daily d WHERE d.hostname = t.hostname AND d.day > ?1), "
    "(SELECT COUNT(*) FROM scan_results r WHERE r.hostname = t.hostname AND r.svc_name IN "
    "(SELECT svc_name FROM scan_daily d WHERE d.hostname = t.hostname AND d.day = ?2 / 86400) "
    "AND r.scanned_at >= ?2 AND r.scanned_at < ?3), "
    "(SELECT COUNT(*) FROM scan_results r WHERE r.hostname = t.hostname AND r.scanned_at >= ?2 AND r.scanned_at < ?3 "
    "AND r.status <> 0) FROM targets t;";
const char* const kHostsUptimeDaysFromSql =
    "SELECT t.hostname, (SELECT SUM(total) FROM scan_daily d WHERE d.hostname = t.hostname AND d.day >= ?1), "
    "(SELECT SUM(available) FROM scan_daily d WHERE d.hostname = t.hostname AND d.day >= ?1), "
    "(SELECT COUNT(*) FROM scan_results r WHERE r.hostname = t.hostname AND r.svc_name IN "
    "(SELECT svc_name FROM scan_daily d WHERE d.hostname = t.hostname AND d.day = ?2 / 86400) "
    "AND r.scanned_at >= ?2 AND r.scanned_at < ?3), "
    "(SELECT COUNT(*) FROM scan_results r WHERE r.hostname = t.hostname AND r.scanned_at >= ?2 AND r.scanned_at < ?3 "
    "AND r.status <> 0) FROM targets t;";

// Reads a stored protocol text. A text that names no protocol (only a file
// changed by other means holds one) makes the row unusable: it is logged and
// the caller skips the row instead of letting the exception end a load.
bool readStoredProtocol(const SqliteStatement& statement, int column, Protocol& out, const char* operation) {
    try {
        // When the conversion throws, out keeps the value the caller gave it.
        out = protocolFromString(statement.columnText(column));
        return true;
    } catch (const std::invalid_argument& error) {
        globalLogger.log(LogLevel::Error, "%s skipped a row: %s", operation, error.what());
        return false;
    }
}

// Narrows the stored integer to the 16 bits of a port number, 0 to 65535. The default ping service
// is stored with port 0.
std::uint16_t readPort(const SqliteStatement& statement, int column) {
    return static_cast<std::uint16_t>(statement.columnInt(column));
}

// Reverses the cast in bindResultColumns(). The SQL texts test the literals 0, 1, 2 and 3 for
// available, timeout, refused and error, so renumbering ProbeStatus would change the meaning of
// the stored rows and break those statements.
ProbeStatus readStatus(const SqliteStatement& statement, int column) {
    return static_cast<ProbeStatus>(static_cast<std::uint8_t>(statement.columnInt(column)));
}

// Binds the eight columns shared by scan_results and latest_scan_results.
void bindResultColumns(SqliteStatement& statement, const ScanResult& result, const std::string& protocol) {
    // Parameters count from 1, while the columns read back in readResultColumns() count from 0:
    // hostname is parameter 1 here and column 0 there.
    statement.bindText(1, result.hostname);
    statement.bindText(2, result.svcName);
    statement.bindText(3, protocol);
    statement.bindInt(4, result.port);
    statement.bindInt(5, static_cast<std::int32_t>(result.status));
    statement.bindInt64(6, result.latencyMs);
    statement.bindInt64(7, result.scannedAt);
    statement.bindText(8, result.details);
}

// Reads the first seven columns of a history or latest-result row; false when
// the row names no known protocol (already logged).
bool readResultColumns(const SqliteStatement& statement, ScanResult& result, const char* operation) {
    // Comes first, so that a row to be skipped leaves the other fields of result untouched. The
    // eighth column, details, is left to the caller because only the latest-result query selects
    // it.
    if (!readStoredProtocol(statement, 2, result.protocol, operation)) return false;
    result.hostname = statement.columnText(0);
    result.svcName = statement.columnText(1);
    result.port = readPort(statement, 3);
    result.status = readStatus(statement, 4);
    result.latencyMs = statement.columnInt64(5);
    result.scannedAt = statement.columnInt64(6);
    return true;
}

// Binds the thirteen parameters of the day's roll-up upsert for one result.
void bindRollUpColumns(SqliteStatement& statement, const ScanResult& result) {
    const bool available = result.status == ProbeStatus::Available;
    const bool hasLatency = available && result.latencyMs >= 0;
    statement.bindText(1, result.hostname);
    statement.bindText(2, result.svcName);
    statement.bindInt64(3, result.scannedAt / kSecondsPerDay);
    statement.bindInt(4, available ? 1 : 0);
    statement.bindInt(5, result.status == ProbeStatus::Timeout ? 1 : 0);
    statement.bindInt(6, result.status == ProbeStatus::Refused ? 1 : 0);
    statement.bindInt(7, result.status == ProbeStatus::Error ? 1 : 0);
    if (hasLatency) {
        statement.bindInt64(8, result.latencyMs);
        statement.bindInt64(9, result.latencyMs);
    } else {
        statement.bindNull(8);
        statement.bindNull(9);
    }
    statement.bindInt64(10, hasLatency ? result.latencyMs : 0);
    statement.bindInt(11, hasLatency ? 1 : 0);
    statement.bindInt64(12, available ? result.scannedAt : 0);
    statement.bindInt64(13, result.scannedAt);
}

// A count column as a 32-bit count (a NULL sum reads as 0); nothing when its
// value lies outside 0 .. INT32_MAX.
std::optional<std::int32_t> readCount(const SqliteStatement& statement, int column) {
    const std::int64_t value = statement.columnInt64(column);
    if (value < 0 || value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Tallies for one host. A statement that returns a single count sets only total, and available
// then keeps its 0.
struct Counts {
    std::int64_t total = 0;
    std::int64_t available = 0;
};

// a + b and a - b, field by field; nothing when a field leaves the 64-bit
// range.
std::optional<Counts> plus(const Counts& a, const Counts& b) {
    Counts sum;
    if (__builtin_add_overflow(a.total, b.total, &sum.total)) return std::nullopt;
    if (__builtin_add_overflow(a.available, b.available, &sum.available)) return std::nullopt;
    return sum;
}

std::optional<Counts> minus(const Counts& a, const Counts& b) {
    Counts difference;
    if (__builtin_sub_overflow(a.total, b.total, &difference.total)) return std::nullopt;
    if (__builtin_sub_overflow(a.available, b.available, &difference.available)) return std::nullopt;
    return difference;
}

// How the uptime of a window that starts at since is counted. All time and
// a window that starts on day 0 (which also holds the results before the
// epoch: the day number truncates toward zero) or on the last day of the
// 64-bit range (no midnight after it) are counted whole; any other window is
// the rest of its first day and every later day. The later days come from
// their roll-ups (one row per service and day); the first day from the
// shorter of its two stretches of history (at most half a day): the results
// from since to midnight added to the later days, or those from its midnight
// to since taken off the roll-ups from that day on. The counts are those of
// the history itself, since every save writes both.
struct UptimePlan {
    enum Kind { AllTime, History, DaysAndStretch } kind = AllTime;
    std::int64_t since = 0;
    std::int64_t firstDay = 0;
    bool stretchAfter = false;  // [since, midnight) added, else [day start, since) taken off
    std::int64_t from = 0;      // the stretch of history, [from, to)
    std::int64_t to = 0;
};

UptimePlan planUptime(std::int64_t since) {
    UptimePlan plan;
    plan.since = since;
    if (since <= 0) return plan;
    plan.firstDay = since / kSecondsPerDay;
    if (plan.firstDay == 0 || since > std::numeric_limits<std::int64_t>::max() - kSecondsPerDay) {
        plan.kind = UptimePlan::History;
        return plan;
    }
    plan.kind = UptimePlan::DaysAndStretch;
    const std::int64_t dayStart = plan.firstDay * kSecondsPerDay;
    const std::int64_t dayEnd = dayStart + kSecondsPerDay;
    plan.stretchAfter = dayEnd - since <= since - dayStart;
    plan.from = plan.stretchAfter ? since : dayStart;
    plan.to = plan.stretchAfter ? dayEnd : since;
    return plan;
}

// The percentage of available results from the counted pieces of a window;
// -1 when there is none, or when roll-up sums cannot be combined (a file
// changed by other means).
double uptimePercent(const UptimePlan& plan, const Counts& days, const Counts& stretch) {
    std::optional<Counts> counts = days;
    if (plan.kind == UptimePlan::DaysAndStretch)
        counts = plan.stretchAfter ? plus(days, stretch) : minus(days, stretch);
    if (!counts || counts->total <= 0) return -1;
    const std::int64_t available = std::clamp<std::int64_t>(counts->available, 0, counts->total);
    return static_cast<double>(available) * 100.0 / static_cast<double>(counts->total);
}

// True when the statement compiled. Otherwise logs Error "<operation> prepare
// statement failed: <SQLite's message>", and the caller gives its failed answer.
bool preparedOrLogged(sqlite3* connection, const SqliteStatement& statement, const char* operation) {
    if (statement.isPrepared()) return true;
    globalLogger.log(LogLevel::Error, "%s prepare statement failed: %s", operation, sqlite3_errmsg(connection));
    return false;
}

// Whether an error code says that the file itself cannot be used: it is no
// database, it is damaged, or it cannot be read or opened.
bool isUnusableFile(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM: return true;
        default: return false;
    }
}

// Runs SQLite's quick check of the whole file (every page and b-tree, no
// index contents). The file is sound when it reports a single "ok";
// otherwise problem holds SQLite's message, or the first thing the check
// reported.
bool passesQuickCheck(sqlite3* connection, std::string& problem) {
    SqliteStatement check(connection, "PRAGMA quick_check;");
    if (!check.isPrepared()) {
        problem = sqlite3_errmsg(connection);
        return false;
    }
    std::vector<std::string> reports;
    int rc = SQLITE_ROW;
    while ((rc = check.step()) == SQLITE_ROW) reports.push_back(check.columnText(0));
    if (rc != SQLITE_DONE) {
        problem = sqlite3_errmsg(connection);
        return false;
    }
    if (reports.size() == 1 && reports[0] == "ok") return true;
    problem = reports.empty() ? std::string("no report") : reports[0];
    std::replace(problem.begin(), problem.end(), '\n', ' ');
    return false;
}

// Steps a writing statement once and finalizes it; true when it ran to the
// end. SQLite's message for a failure is still there afterwards.
bool runToCompletion(SqliteStatement& statement) {
    const int rc = statement.step();
    statement.finalize();
    return rc == SQLITE_DONE;
}

// Reads the ten columns of a statistics statement, all-time or window, into
// the record: false, with the record unchanged, when a count lies outside the
// 32-bit range.
bool readStatsColumns(const SqliteStatement& statement, ServiceStats& stats) {
    // The five counts of the all-time statement are sums over the roll-ups. A
    // file changed by other means can hold sums that no 32-bit count holds:
    // such figures are no data, not numbers cut to their low bits.
    std::int32_t counts[5] = {};
    for (int column = 0; column < 5; ++column) {
        const std::optional<std::int32_t> count = readCount(statement, column);
        if (!count) return false;
        counts[column] = *count;
    }
    stats.total = counts[0];
    stats.available = counts[1];
    stats.timeouts = counts[2];
    stats.refused = counts[3];
    stats.errors = counts[4];
    stats.minLatencyMs = statement.columnIsNull(5) ? -1 : statement.columnInt64(5);
    stats.avgLatencyMs = statement.columnIsNull(6) ? -1 : statement.columnInt64(6);
    stats.maxLatencyMs = statement.columnIsNull(7) ? -1 : statement.columnInt64(7);
    stats.lastAvailableAt = statement.columnIsNull(8) ? 0 : statement.columnInt64(8);
    stats.lastScannedAt = statement.columnIsNull(9) ? 0 : statement.columnInt64(9);
    return true;
}

// The figures of one stretch of a probe's results in a form that adds up:
// the latency average is kept as its sum and count. Times are 0 for none.
struct StatsSums {
    std::int64_t total = 0;
    std::int64_t available = 0;
    std::int64_t timeouts = 0;
    std::int64_t refused = 0;
    std::int64_t errors = 0;
    std::optional<std::int64_t> minLatencyMs;
    std::optional<std::int64_t> maxLatencyMs;
    std::int64_t latencySum = 0;
    std::int64_t latencyCount = 0;
    std::int64_t lastAvailableAt = 0;
    std::int64_t lastScannedAt = 0;
};

// Runs one of the two statements of a window's pieces with the host, the
// service and the given time or day bounds. Nothing when it cannot be
// prepared (logged) or gives no row: SQLite's sums fail rather than overflow.
std::optional<StatsSums> readStatsSums(sqlite3* connection, const char* sql, const std::string& hostname,
                                       const std::string& svcName, std::initializer_list<std::int64_t> bounds) {
    SqliteStatement statement(connection, sql);
    if (!preparedOrLogged(connection, statement, "Load service stats")) return std::nullopt;
    statement.bindText(1, hostname);
    statement.bindText(2, svcName);
    int index = 3;
    for (const std::int64_t bound : bounds) statement.bindInt64(index++, bound);
    if (statement.step() != SQLITE_ROW) return std::nullopt;
    StatsSums sums;
    sums.total = statement.columnInt64(0);
    sums.available = statement.columnInt64(1);
    sums.timeouts = statement.columnInt64(2);
    sums.refused = statement.columnInt64(3);
    sums.errors = statement.columnInt64(4);
    if (!statement.columnIsNull(5)) sums.minLatencyMs = statement.columnInt64(5);
    if (!statement.columnIsNull(6)) sums.maxLatencyMs = statement.columnInt64(6);
    sums.latencySum = statement.columnInt64(7);
    sums.latencyCount = statement.columnInt64(8);
    sums.lastAvailableAt = statement.columnInt64(9);
    sums.lastScannedAt = statement.columnInt64(10);
    return sums;
}

// The smaller and the larger of two latencies that may be missing; either
// alone when the other is missing.
std::optional<std::int64_t> smaller(const std::optional<std::int64_t>& a, const std::optional<std::int64_t>& b) {
    if (!a || !b) return a ? a : b;
    return std::min(*a, *b);
}

std::optional<std::int64_t> larger(const std::optional<std::int64_t>& a, const std::optional<std::int64_t>& b) {
    if (!a || !b) return a ? a : b;
    return std::max(*a, *b);
}

// Two stretches together; nothing when a sum leaves the 64-bit range.
std::optional<StatsSums> plus(const StatsSums& a, const StatsSums& b) {
    StatsSums sum;
    if (__builtin_add_overflow(a.total, b.total, &sum.total) ||
        __builtin_add_overflow(a.available, b.available, &sum.available) ||
        __builtin_add_overflow(a.timeouts, b.timeouts, &sum.timeouts) ||
        __builtin_add_overflow(a.refused, b.refused, &sum.refused) ||
        __builtin_add_overflow(a.errors, b.errors, &sum.errors) ||
        __builtin_add_overflow(a.latencySum, b.latencySum, &sum.latencySum) ||
        __builtin_add_overflow(a.latencyCount, b.latencyCount, &sum.latencyCount))
        return std::nullopt;
    sum.minLatencyMs = smaller(a.minLatencyMs, b.minLatencyMs);
    sum.maxLatencyMs = larger(a.maxLatencyMs, b.maxLatencyMs);
    sum.lastAvailableAt = std::max(a.lastAvailableAt, b.lastAvailableAt);
    sum.lastScannedAt = std::max(a.lastScannedAt, b.lastScannedAt);
    return sum;
}

// Fills the record from a window's sums, as the statement over the history
// gives them: the average is the sum divided by the count, truncated toward
// zero. False, with the record unchanged, when a count lies outside the 32-bit
// range (roll-ups of a file changed by other means).
bool fillStats(const StatsSums& sums, ServiceStats& stats) {
    const auto fits = [](std::int64_t count) {
        return count >= 0 && count <= std::numeric_limits<std::int32_t>::max();
    };
    for (const std::int64_t count : {sums.total, sums.available, sums.timeouts, sums.refused, sums.errors})
        if (!fits(count)) return false;
    stats.total = static_cast<std::int32_t>(sums.total);
    stats.available = static_cast<std::int32_t>(sums.available);
    stats.timeouts = static_cast<std::int32_t>(sums.timeouts);
    stats.refused = static_cast<std::int32_t>(sums.refused);
    stats.errors = static_cast<std::int32_t>(sums.errors);
    stats.minLatencyMs = sums.minLatencyMs.value_or(-1);
    stats.maxLatencyMs = sums.maxLatencyMs.value_or(-1);
    stats.avgLatencyMs = sums.latencyCount > 0 ? sums.latencySum / sums.latencyCount : -1;
    stats.lastAvailableAt = sums.lastAvailableAt;
    stats.lastScannedAt = sums.lastScannedAt;
    return true;
}

}  // namespace

// There is no connection until open() succeeds. Methods that need one test for it and return
// early.
DatabaseManager::DatabaseManager() = default;

// Does nothing more if close() was called before.
DatabaseManager::~DatabaseManager() { close(); }

bool DatabaseManager::open(const std::string& path) {
    std::lock_guard lock(mutex);
    if (connection) close();

    // A write-ahead log beside the file means the last run did not end
    // cleanly. Its pages are read before anything else; when they are
    // damaged, reading them can crash SQLite itself, so the file is checked
    // first. A clean start finds no log and checks nothing.
    std::error_code ignored;
    const bool leftLog = std::filesystem::exists(path + "-wal", ignored);

    if (sqlite3_open(path.c_str(), &connection) != SQLITE_OK) {
        // SQLite hands back a handle even on failure (null only when out of
        // memory); its message is read before the handle is released.
        globalLogger.log(LogLevel::Error, "Failed to open database '%s': %s", path.c_str(),
                         connection ? sqlite3_errmsg(connection) : "out of memory");
        sqlite3_close(connection);
        connection = nullptr;
        return false;
    }
    // Until the file has shown that it can be used, closing must not write
    // the log into it (a checkpoint would copy damaged pages into a sound
    // file, and delete the log the user may still want).
    sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const auto refuse = [this] {
        sqlite3_close(connection);
        connection = nullptr;
        return false;
    };

    if (leftLog) {
        std::string problem;
        if (!passesQuickCheck(connection, problem)) {
            globalLogger.log(LogLevel::Error, "Database '%s' failed its integrity check: %s", path.c_str(),
                             problem.c_str());
            return refuse();
        }
    }
    // The first statement that reads the file: one that is no database, or
    // cannot be read, fails here. Any other failure of it leaves the file
    // usable.
    if (!execute("PRAGMA journal_mode=WAL;") && isUnusableFile(sqlite3_errcode(connection))) {
        globalLogger.log(LogLevel::Error, "Failed to open database '%s': %s", path.c_str(), sqlite3_errmsg(connection));
        return refuse();
    }
    sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    execute("PRAGMA foreign_keys=ON;");
    globalLogger.log(LogLevel::Info, "Database opened: %s", path.c_str());
    return true;
}

// Statements are locals of methods that run under the lock, so none is in use once close() has it.
// That matters because sqlite3_close refuses a connection with unfinalized statements.
void DatabaseManager::close() {
    std::lock_guard lock(mutex);
    if (!connection) return;
    sqlite3_close(connection);
    connection = nullptr;
    globalLogger.log(LogLevel::Info, "Database closed");
}

// Describes the moment of the call only. Another thread may close the database right after it,
// which is why the other methods test the connection again under their own lock.
bool DatabaseManager::isOpen() const {
    std::lock_guard lock(mutex);
    return connection != nullptr;
}

bool DatabaseManager::initialize() {
    std::lock_guard lock(mutex);
    if (!connection) return false;
    if (!createTables()) return false;
    migrate();
    return true;
}

bool DatabaseManager::seedDefaultServices() {
    std::lock_guard lock(mutex);
    if (!connection) return false;

    const std::vector<Service> defaults{
        Service("ICMP Ping", Protocol::ICMP, 0, true),  Service("FTP", Protocol::TCP, 21, true),
        Service("SSH", Protocol::TCP, 22, true),        Service("SMTP", Protocol::TCP, 25, true),
        Service("HTTP", Protocol::TCP, 80, true),       Service("POP3", Protocol::TCP, 110, true),
        Service("HTTPS", Protocol::TCP, 443, true),     makeHttpProbeService("HTTP Probe", 80, 200),
        makeHttpsProbeService("HTTPS Probe", 443, 200),
    };
    // An insert leaves a stored pair as it is. One that fails leaves its entry
    // out of the catalogue until the next start seeds it again; nothing here
    // could do more about it.
    for (const Service& service : defaults) insertService(service);
    for (const KnownUdpService& known : knownUdpServices())
        insertService(Service(known.name, Protocol::UDP, known.port, true));

    globalLogger.log(LogLevel::Info, "Default services seeded");
    return true;
}

// Runs a text of one or more statements that take no parameters and whose rows are not needed.
// SQLite stops at the first failing statement, and those before it keep their effect unless a
// transaction is open. Statements with values use SqliteStatement and bound parameters instead.
bool DatabaseManager::execute(const std::string& sql) {
    std::lock_guard lock(mutex);
    if (!connection) return false;
    char* errMsg = nullptr;
    if (sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &errMsg) == SQLITE_OK) return true;
    if (errMsg) {
        globalLogger.log(LogLevel::Error, "SQL exec error: %s", errMsg);
        // SQLite allocated this text, so its own function has to free it.
        sqlite3_free(errMsg);
    }
    return false;
}

// Returns a copy, because SQLite's text belongs to the connection and may change with the next
// call on it. It describes a failure only if nothing else has used the connection since.
std::string DatabaseManager::lastError() {
    std::lock_guard lock(mutex);
    if (!connection) return std::string();
    return sqlite3_errmsg(connection);
}

// Called with the lock already held by initialize(), so no other thread can replace the error
// between execute() and lastError().
bool DatabaseManager::createTables() {
    if (!execute(kSchemaSql)) {
        globalLogger.log(LogLevel::Error, "Failed to create database tables: %s", lastError().c_str());
        return false;
    }
    globalLogger.log(LogLevel::Info, "Database schema initialized");
    return true;
}

void DatabaseManager::migrate() {
    static constexpr char kExpectedFailure[] = "duplicate column name";
    for (const char* statement : kMigrations) {
        char* errMsg = nullptr;
        if (sqlite3_exec(connection, statement, nullptr, nullptr, &errMsg) != SQLITE_OK) {
            const char* text = errMsg ? errMsg : sqlite3_errmsg(connection);
            if (std::strncmp(text, kExpectedFailure, sizeof kExpectedFailure - 1) != 0)
                globalLogger.log(LogLevel::Error, "Database migration failed: %s", text);
        }
        sqlite3_free(errMsg);
    }
    bool covered = false;
    {
        SqliteStatement statement(connection, kCoveringIndexExistsSql);
        covered = statement.isPrepared() && statement.step() == SQLITE_ROW;
    }
    if (covered) {
        char* errMsg = nullptr;
        if (sqlite3_exec(connection, kDropCoveredIndexesSql, nullptr, nullptr, &errMsg) != SQLITE_OK)
            globalLogger.log(LogLevel::Error, "Database migration failed: %s",
                             errMsg ? errMsg : sqlite3_errmsg(connection));
        sqlite3_free(errMsg);
    }
    backfill();
}

void DatabaseManager::backfill() {
    // A failed backfill leaves its table empty, so the next start tries again.
    if (isTableEmpty("latest_scan_results") && !isTableEmpty("scan_results")) {
        globalLogger.log(LogLevel::Info, "Backfilling latest_scan_results from scan history...");
        if (!execute(kBackfillLatestSql))
            globalLogger.log(LogLevel::Error, "latest_scan_results backfill failed: %s", lastError().c_str());
    }
    if (isTableEmpty("scan_daily") && !isTableEmpty("scan_results")) {
        globalLogger.log(LogLevel::Info, "Backfilling scan_daily from scan history...");
        if (!execute(kBackfillDailySql))
            globalLogger.log(LogLevel::Error, "scan_daily backfill failed: %s", lastError().c_str());
    }
}

// LIMIT 1 ends the search at the first row, so the cost does not grow with the history. If the
// statement cannot be prepared the table counts as not empty, which keeps backfill() from filling
// a derived table it cannot read.
bool DatabaseManager::isTableEmpty(const char* table) {
    // The name is always one of the fixed table names, never outside input.
    SqliteStatement statement(connection, std::string("SELECT 1 FROM ") + table + " LIMIT 1;");
    if (!statement.isPrepared()) return false;
    return statement.step() != SQLITE_ROW;
}

// ---- Stored targets and services -------------------------------------------

bool DatabaseManager::saveTarget(const Target& target) {
    std::lock_guard lock(mutex);
    if (!connection) return false;

    // A savepoint nests inside the one of updateTarget. Replacing a stored
    // row deletes its service rows too (the foreign key cascades); every early
    // return below rolls the whole save back, so a failure loses nothing.
    SqliteTransaction transaction(connection, "SAVEPOINT save_target;", "RELEASE save_target;",
                                  "ROLLBACK TO save_target; RELEASE save_target;");
    if (!transaction.isActive()) {
        globalLogger.log(LogLevel::Error, "Save target could not begin transaction: %s", sqlite3_errmsg(connection));
        return false;
    }
    SqliteStatement statement(connection, kSaveTargetSql);
    if (!preparedOrLogged(connection, statement, "Save target")) return false;
    statement.bindText(1, target.hostname);
    statement.bindText(2, target.ipAddress);
    statement.bindText(3, target.description);
    statement.bindInt(4, target.enabled ? 1 : 0);
    statement.bindInt(5, target.scanPeriod);
    statement.bindInt(6, target.alarmModeOverride);
    statement.bindText(7, target.group);
    if (!runToCompletion(statement)) {
        globalLogger.log(LogLevel::Error, "Save target step execution failed: %s", sqlite3_errmsg(connection));
        return false;
    }
    if (!insertTargetServices(target.hostname, target.services)) return false;
    if (!transaction.commit()) {
        globalLogger.log(LogLevel::Error, "Save target could not commit: %s", sqlite3_errmsg(connection));
        return false;
    }
    return true;
}

bool DatabaseManager::updateTarget(const std::string& oldHostname, const Target& target) {
    std::lock_guard lock(mutex);
    if (!connection) return false;

    // Removing the old row and saving the new one stand or fall together.
    SqliteTransaction transaction(connection, "SAVEPOINT update_target;", "RELEASE update_target;",
                                  "ROLLBACK TO update_target; RELEASE update_target;");
    if (!transaction.isActive()) {
        globalLogger.log(LogLevel::Error, "Update target could not begin transaction: %s", sqlite3_errmsg(connection));
        return false;
    }
    if (oldHostname != target.hostname && !removeTarget(oldHostname)) return false;
    if (!saveTarget(target)) return false;
    if (!transaction.commit()) {
        globalLogger.log(LogLevel::Error, "Update target could not commit: %s", sqlite3_errmsg(connection));
        return false;
    }
    return true;
}

bool DatabaseManager::removeTarget(const std::string& hostname) {
    std::lock_guard lock(mutex);
    if (!connection) return false;
    SqliteStatement statement(connection, kRemoveTargetSql);
    if (!preparedOrLogged(connection, statement, "Remove target")) return false;
    statement.bindText(1, hostname);
    return runToCompletion(statement);
}

std::vector<Target> DatabaseManager::loadTargets() {
    std::lock_guard lock(mutex);
    if (!connection) return {};

    std::vector<Target> targets;
    {
        SqliteStatement statement(connection, kLoadTargetsSql);
        if (!preparedOrLogged(connection, statement, "Load targets")) return {};
        while (statement.step() == SQLITE_ROW) {
            Target target;
            target.hostname = statement.columnText(0);
            target.ipAddress = statement.columnText(1);
            target.description = statement.columnText(2);
            target.enabled = statement.columnInt(3) != 0;
            target.scanPeriod = statement.columnInt(4);
            target.alarmModeOverride = statement.columnInt(5);
            target.group = statement.columnText(6);
            targets.push_back(std::move(target));
        }
    }

    for (Target& target : targets) {
        SqliteStatement statement(connection, kLoadTargetServicesSql);
        if (!preparedOrLogged(connection, statement, "Load target services")) continue;
        statement.bindText(1, target.hostname);
        while (statement.step() == SQLITE_ROW) {
            Protocol protocol = Protocol::ICMP;
            if (!readStoredProtocol(statement, 1, protocol, "Load target services")) continue;
            Service service(statement.columnText(0), protocol, readPort(statement, 2), false);
            service.httpExpectedStatus = statement.columnInt(3);
            target.addService(service);
        }
    }
    return targets;
}

bool DatabaseManager::insertService(const Service& service) {
    std::lock_guard lock(mutex);
    if (!connection) return false;
    SqliteStatement statement(connection, kInsertServiceSql);
    if (!statement.isPrepared()) return false;
    statement.bindText(1, service.name);
    statement.bindText(2, protocolToString(service.protocol));
    statement.bindInt(3, service.port);
    statement.bindInt(4, service.httpExpectedStatus);
    statement.bindInt(5, service.isDefault ? 1 : 0);
    return runToCompletion(statement);
}

bool DatabaseManager::deleteService(const Service& service) {
    std::lock_guard lock(mutex);
    if (!connection) return false;
    SqliteStatement statement(connection, kDeleteServiceSql);
    if (!statement.isPrepared()) return false;
    statement.bindText(1, protocolToString(service.protocol));
    statement.bindInt(2, service.port);
    return runToCompletion(statement);
}

// Default services come first, then the others, each part ordered by protocol text and port. A row
// with an unknown protocol is left out.
std::vector<Service> DatabaseManager::loadServices() {
    std::lock_guard lock(mutex);
    if (!connection) return {};
    SqliteStatement statement(connection, kLoadServicesSql);
    if (!statement.isPrepared()) return {};
    std::vector<Service> services;
    while (statement.step() == SQLITE_ROW) {
        Protocol protocol = Protocol::ICMP;
        if (!readStoredProtocol(statement, 1, protocol, "Load services")) continue;
        Service service(statement.columnText(0), protocol, readPort(statement, 2), statement.columnInt(4) != 0);
        service.httpExpectedStatus = statement.columnInt(3);
        services.push_back(std::move(service));
    }
    return services;
}

bool DatabaseManager::clearTargets() {
    std::lock_guard lock(mutex);
    if (!connection) return false;
    // The services go first, and if that fails the targets are kept. The history, the latest
    // results and the roll-ups are not touched.
    return execute("DELETE FROM target_services") && execute("DELETE FROM targets");
}

// Empties only the general list. Targets have their own copies in target_services and keep them.
bool DatabaseManager::clearServices() {
    std::lock_guard lock(mutex);
    if (!connection) return false;
    return execute("DELETE FROM services");
}

bool DatabaseManager::replaceConfiguration(const std::vector<Service>& services, const std::vector<Target>& targets) {
    std::lock_guard lock(mutex);
    if (!connection) return false;

    // The import's one transaction: the old catalogue and targets stay until
    // the new ones are written in full.
    SqliteTransaction transaction(connection, "BEGIN IMMEDIATE;", "COMMIT;", "ROLLBACK;");
    if (!transaction.isActive()) {
        globalLogger.log(LogLevel::Error, "Replace configuration could not begin transaction: %s",
                         sqlite3_errmsg(connection));
        return false;
    }
    // SQLite's message is read before the rollback replaces it.
    const auto rollback = [this, &transaction](const char* step) {
        globalLogger.log(LogLevel::Error, "Replace configuration (%s) failed: %s", step, sqlite3_errmsg(connection));
        transaction.rollback();
        return false;
    };

    for (const char* sql : {"DELETE FROM target_services;", "DELETE FROM targets;", "DELETE FROM services;"}) {
        if (sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return rollback("clear");
    }
    for (const Service& service : services) {
        if (!insertService(service)) return rollback("service insert");
    }
    for (const Target& target : targets) {
        if (!saveTarget(target)) return rollback("target save");
    }
    if (!transaction.commit()) return rollback("commit");
    return true;
}

bool DatabaseManager::insertTargetServices(const std::string& hostname, const std::vector<Service>& services) {
    for (const Service& service : services) {
        SqliteStatement statement(connection, kInsertTargetServiceSql);
        if (!statement.isPrepared()) return false;
        statement.bindText(1, hostname);
        statement.bindText(2, service.name);
        statement.bindText(3, protocolToString(service.protocol));
        statement.bindInt(4, service.port);
        statement.bindInt(5, service.httpExpectedStatus);
        if (!runToCompletion(statement)) {
            globalLogger.log(LogLevel::Error, "Save target services insert failed: %s", sqlite3_errmsg(connection));
            return false;
        }
    }
    return true;
}

// ---- Scan results and statistics -------------------------------------------

bool DatabaseManager::saveScanResult(const ScanResult& result) {
    std::lock_guard lock(mutex);
    if (!connection) return false;

    SqliteTransaction transaction(connection, "BEGIN IMMEDIATE;", "COMMIT;", "ROLLBACK;");
    if (!transaction.isActive()) {
        globalLogger.log(LogLevel::Error, "Save scan result could not begin transaction: %s",
                         sqlite3_errmsg(connection));
        return false;
    }

    const std::string protocol = protocolToString(result.protocol);

    // SQLite's message is read before the rollback replaces it.
    const auto rollback = [this, &transaction](const char* step) {
        globalLogger.log(LogLevel::Error, "Save scan result (%s) failed: %s", step, sqlite3_errmsg(connection));
        transaction.rollback();
        return false;
    };

    SqliteStatement history(connection, kInsertHistorySql);
    if (!history.isPrepared()) return rollback("history insert prepare");
    bindResultColumns(history, result, protocol);
    if (!runToCompletion(history)) return rollback("history insert");

    SqliteStatement latest(connection, kUpsertLatestSql);
    if (!latest.isPrepared()) return rollback("latest upsert prepare");
    bindResultColumns(latest, result, protocol);
    if (!runToCompletion(latest)) return rollback("latest upsert");

    SqliteStatement rollup(connection, kUpsertDailySql);
    if (!rollup.isPrepared()) return rollback("rollup upsert prepare");
    bindRollUpColumns(rollup, result);
    if (!runToCompletion(rollup)) return rollback("rollup upsert");

    if (!transaction.commit()) return rollback("commit");
    return true;
}

std::vector<ScanResult> DatabaseManager::loadLatestScanResults() {
    std::lock_guard lock(mutex);
    if (!connection) return {};
    SqliteStatement statement(connection, kLoadLatestSql);
    if (!preparedOrLogged(connection, statement, "Load latest scan results")) return {};
    std::vector<ScanResult> results;
    while (statement.step() == SQLITE_ROW) {
        ScanResult result;
        if (!readResultColumns(statement, result, "Load latest scan results")) continue;
        result.details = statement.columnText(7);
        results.push_back(std::move(result));
    }
    return results;
}

std::vector<ScanResult> DatabaseManager::loadRecentScanResults(const std::string& hostname, const std::string& svcName,
                                                               std::int32_t limit) {
    std::lock_guard lock(mutex);
    if (!connection) return {};
    SqliteStatement statement(connection, kLoadRecentSql);
    if (!preparedOrLogged(connection, statement, "Load recent scan results")) return {};
    statement.bindText(1, hostname);
    statement.bindText(2, svcName);
    statement.bindInt(3, limit);
    std::vector<ScanResult> results;
    while (statement.step() == SQLITE_ROW) {
        ScanResult result;
        if (!readResultColumns(statement, result, "Load recent scan results")) continue;
        results.push_back(std::move(result));
    }
    return results;
}

ServiceStats DatabaseManager::loadServiceStats(const std::string& hostname, const std::string& svcName,
                                               std::int64_t since) {
    std::lock_guard lock(mutex);
    ServiceStats stats;
    stats.svcName = svcName;
    if (!connection) return stats;

    const bool allTime = since <= 0;
    // The last day of the 64-bit range has no midnight after it: a window
    // starting there is read from the history alone.
    const bool historyOnly = !allTime && since > std::numeric_limits<std::int64_t>::max() - kSecondsPerDay;
    if (allTime || historyOnly) {
        SqliteStatement statement(connection, allTime ? kStatsAllTimeSql : kStatsWindowSql);
        if (!preparedOrLogged(connection, statement, "Load service stats")) return stats;
        statement.bindText(1, hostname);
        statement.bindText(2, svcName);
        if (!allTime) statement.bindInt64(3, since);
        if (statement.step() != SQLITE_ROW || !readStatsColumns(statement, stats)) return stats;
    } else {
        // The whole days from the first midnight at or after since, then the
        // history from since up to that midnight (nothing when since is one).
        // Days from 1 on hold exactly the results of their 86400 seconds; only
        // day 0 also holds those before the epoch, and since > 0 never reads it.
        const std::int64_t firstDay = since / kSecondsPerDay + (since % kSecondsPerDay != 0 ? 1 : 0);
        const std::int64_t firstMidnight = firstDay * kSecondsPerDay;
        std::optional<StatsSums> sums = readStatsSums(connection, kStatsDaysFromSql, hostname, svcName, {firstDay});
        if (!sums) return stats;
        if (since < firstMidnight) {
            const std::optional<StatsSums> stretch =
                readStatsSums(connection, kStatsStretchSql, hostname, svcName, {since, firstMidnight});
            if (!stretch) return stats;
            // Roll-up sums that cannot be combined (a file changed by other
            // means) are no data.
            sums = plus(*sums, *stretch);
            if (!sums) return stats;
        }
        if (!fillStats(*sums, stats)) return stats;
    }
    stats.hasData = stats.total > 0;

    if (stats.hasData) {
        // Without this statement the current status stays Error, unlogged.
        SqliteStatement statement(connection, kCurrentStatusSql);
        if (statement.isPrepared()) {
            statement.bindText(1, hostname);
            statement.bindText(2, svcName);
            if (statement.step() == SQLITE_ROW) stats.currentStatus = readStatus(statement, 0);
        }
    }
    return stats;
}

double DatabaseManager::loadHostUptime(const std::string& hostname, std::int64_t since) {
    std::lock_guard lock(mutex);
    if (!connection) return -1;
    const UptimePlan plan = planUptime(since);

    // Runs one counting statement with the host name and the given 64-bit
    // bounds and reads its one row: (total, available), or a single count into
    // total. False when it cannot be prepared or gives no row (SQLite's sums
    // fail rather than overflow).
    const auto count = [this, &hostname](const char* sql, std::initializer_list<std::int64_t> bounds, Counts& out) {
        SqliteStatement statement(connection, sql);
        if (!preparedOrLogged(connection, statement, "Load host uptime")) return false;
        statement.bindText(1, hostname);
        int index = 2;
        for (const std::int64_t bound : bounds) statement.bindInt64(index++, bound);
        if (statement.step() != SQLITE_ROW) return false;
        out.total = statement.columnInt64(0);
        if (statement.columnCount() > 1) out.available = statement.columnInt64(1);
        return true;
    };

    Counts days;
    Counts stretch;
    switch (plan.kind) {
        case UptimePlan::AllTime:
            if (!count(kUptimeAllTimeSql, {}, days)) return -1;
            break;
        case UptimePlan::History:
            if (!count(kUptimeWindowSql, {plan.since}, days)) return -1;
            break;
        case UptimePlan::DaysAndStretch: {
            Counts unavailable;
            if (!count(plan.stretchAfter ? kUptimeDaysAfterSql : kUptimeDaysFromSql, {plan.firstDay}, days) ||
                !count(kUptimeStretchTotalSql, {plan.from, plan.to}, stretch) ||
                !count(kUptimeStretchUnavailableSql, {plan.from, plan.to}, unavailable)) {
                return -1;
            }
            stretch.available = stretch.total - unavailable.total;
            break;
        }
    }
    return uptimePercent(plan, days, stretch);
}

std::map<std::string, double> DatabaseManager::loadHostsUptime(const std::vector<std::string>& hostnames,
                                                               std::int64_t since) {
    std::map<std::string, double> uptime;
    for (const std::string& hostname : hostnames) uptime.emplace(hostname, -1);
    std::lock_guard lock(mutex);
    if (!connection || hostnames.empty()) return uptime;
    const UptimePlan plan = planUptime(since);

    // One statement for the stored targets, the pieces of each one's window
    // as loadHostUptime counts them.
    std::map<std::string, double> stored;
    bool read = false;
    {
        SqliteStatement statement(connection, plan.kind == UptimePlan::AllTime   ? kHostsUptimeAllTimeSql
                                              : plan.kind == UptimePlan::History ? kHostsUptimeWindowSql
                                              : plan.stretchAfter                ? kHostsUptimeDaysAfterSql
                                                                                 : kHostsUptimeDaysFromSql);
        if (!preparedOrLogged(connection, statement, "Load hosts uptime")) return uptime;
        if (plan.kind == UptimePlan::History) statement.bindInt64(1, plan.since);
        if (plan.kind == UptimePlan::DaysAndStretch) {
            statement.bindInt64(1, plan.firstDay);
            statement.bindInt64(2, plan.from);
            statement.bindInt64(3, plan.to);
        }
        int rc = SQLITE_ROW;
        while ((rc = statement.step()) == SQLITE_ROW) {
            const Counts days{statement.columnInt64(1), statement.columnInt64(2)};
            Counts stretch;
            if (plan.kind == UptimePlan::DaysAndStretch) {
                stretch.total = statement.columnInt64(3);
                stretch.available = stretch.total - statement.columnInt64(4);
            }
            stored.emplace(statement.columnText(0), uptimePercent(plan, days, stretch));
        }
        read = rc == SQLITE_DONE;
    }
    // A sum that does not fit (a file changed by other means) fails the whole
    // statement: each host is then counted on its own, which gives no data
    // for that host alone. A host the table does not hold is counted alone.
    for (auto& [hostname, percent] : uptime) {
        const auto found = read ? stored.find(hostname) : stored.end();
        percent = found != stored.end() ? found->second : loadHostUptime(hostname, since);
    }
    return uptime;
}
