// The statistics of one probe over a time window: whole days come from the
// daily roll-ups and the rest of the first day from the history. Every figure
// must be the one the single statement over the window's history rows gives,
// which these tests keep as their reference and run on the same file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/DatabaseManager.h"
#include "tests/support/DatabaseFixture.h"

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// Midnight UTC that starts day 20000 (2024-10-04).
constexpr std::int64_t kMidnight = 20000 * kDay;

constexpr auto A = ProbeStatus::Available;
constexpr auto T = ProbeStatus::Timeout;
constexpr auto R = ProbeStatus::Refused;
constexpr auto E = ProbeStatus::Error;

// The statement that computed the window figures from the history alone.
const char* const kHistoryWindowSql =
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

struct Row {
    const char* svc;
    ProbeStatus status;
    std::int64_t latencyMs;
    std::int64_t scannedAt;
};

ScanResult resultOf(const std::string& host, const Row& row) {
    ScanResult r;
    r.hostname = host;
    r.svcName = row.svc;
    r.protocol = Protocol::TCP;
    r.port = 443;
    r.status = row.status;
    r.latencyMs = row.latencyMs;
    r.scannedAt = row.scannedAt;
    return r;
}

// Every field of a record on one line, so that a difference names itself.
std::string describe(const ServiceStats& s) {
    return "total " + std::to_string(s.total) + ", available " + std::to_string(s.available) + ", timeouts " +
           std::to_string(s.timeouts) + ", refused " + std::to_string(s.refused) + ", errors " +
           std::to_string(s.errors) + ", latency " + std::to_string(s.minLatencyMs) + "/" +
           std::to_string(s.avgLatencyMs) + "/" + std::to_string(s.maxLatencyMs) + ", last available " +
           std::to_string(s.lastAvailableAt) + ", last scanned " + std::to_string(s.lastScannedAt) + ", current " +
           std::to_string(static_cast<int>(s.currentStatus)) + ", " + (s.hasData ? "data" : "no data") + ", " +
           s.svcName;
}

class WindowStatistics : public qv::test::DatabaseFixture {
protected:
    void save(const std::string& host, const Row& row) {
        ASSERT_TRUE(database.saveScanResult(resultOf(host, row))) << row.svc << " " << row.scannedAt;
    }

    // The figures of the history statement, read by the same rules, on a
    // second connection to the same file.
    ServiceStats reference(const std::string& host, const std::string& svc, std::int64_t since) {
        ServiceStats stats;
        stats.svcName = svc;
        if (!db) db = second();
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db->handle(), kHistoryWindowSql, -1, &statement, nullptr), SQLITE_OK);
        sqlite3_bind_text(statement, 1, host.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, svc.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 3, since);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
        const auto orNone = [statement](int column, std::int64_t none) {
            return sqlite3_column_type(statement, column) == SQLITE_NULL ? none
                                                                         : sqlite3_column_int64(statement, column);
        };
        stats.total = sqlite3_column_int(statement, 0);
        stats.available = sqlite3_column_int(statement, 1);
        stats.timeouts = sqlite3_column_int(statement, 2);
        stats.refused = sqlite3_column_int(statement, 3);
        stats.errors = sqlite3_column_int(statement, 4);
        stats.minLatencyMs = orNone(5, -1);
        stats.avgLatencyMs = orNone(6, -1);
        stats.maxLatencyMs = orNone(7, -1);
        stats.lastAvailableAt = orNone(8, 0);
        stats.lastScannedAt = orNone(9, 0);
        stats.hasData = stats.total > 0;
        sqlite3_finalize(statement);
        if (stats.hasData) {
            const auto status = db->rows("SELECT status FROM latest_scan_results WHERE hostname = '" + host +
                                         "' AND svc_name = '" + svc + "';");
            if (!status.empty()) stats.currentStatus = static_cast<ProbeStatus>(std::stoi(status.front()));
        }
        return stats;
    }

    void expectSameAsHistory(const std::string& host, const std::string& svc, std::int64_t since) {
        EXPECT_EQ(describe(database.loadServiceStats(host, svc, since)), describe(reference(host, svc, since)))
            << host << " " << svc << " since " << since << " (midnight " << (since / kDay) * kDay << " + "
            << since % kDay << ")";
    }

    std::unique_ptr<qv::test::SqliteConnection> db;
};

// Window starts at and around the midnights of days first .. last.
std::vector<std::int64_t> aroundMidnights(std::int64_t firstDay, std::int64_t lastDay) {
    std::vector<std::int64_t> starts;
    for (std::int64_t day = firstDay; day <= lastDay; ++day)
        for (const std::int64_t offset : {-1L, 0L, 1L, 3600L, 43200L, 86399L}) starts.push_back(day * kDay + offset);
    return starts;
}

struct Fixture {
    const char* name;
    std::vector<Row> rows;
    std::vector<const char*> services;
    std::vector<std::int64_t> starts;
    // Also a window starting at each row and a second either side of it.
    bool startsAtRows = true;
};

std::vector<Fixture> fixtures() {
    const std::int64_t M = kMidnight;
    std::vector<Fixture> all;

    // The first day's smallest and largest latency lie before the window's
    // start: a window taking the whole first day, or the day less the part
    // before the start, shows 1 or 999.
    all.push_back({"extremes before the start in the first day",
                   {{"Web", A, 1, M + 100},
                    {"Web", A, 999, M + 200},
                    {"Web", A, 50, M + 40000},
                    {"Web", A, 61, M + 50000},
                    {"Web", T, -1, M + 60000},
                    {"Web", A, 30, M + kDay + 10},
                    {"Web", R, -1, M + kDay + 20},
                    {"Web", A, 80, M + kDay + 86000},
                    {"Web", A, 45, M + 2 * kDay + 5},
                    {"Web", E, -1, M + 2 * kDay + 6}},
                   {"Web"},
                   {M + 99, M + 100, M + 101, M + 199, M + 200, M + 201, M + 40000, M + 50001, M + 60000, M + 60001,
                    M + kDay + 10, M + kDay + 11, M + kDay + 86000}});

    // A day of failures only, and later a day with no latency at all: the
    // window's latency figures come from the other days, or are none.
    all.push_back({"a day of failures only",
                   {{"Web", A, 12, M + 500},
                    {"Web", A, 7, M + 70000},
                    {"Web", T, -1, M + kDay + 100},
                    {"Web", R, -1, M + kDay + 40000},
                    {"Web", E, -1, M + kDay + 80000},
                    {"Web", A, -1, M + 2 * kDay + 10},  // available without a latency
                    {"Web", T, -1, M + 2 * kDay + 20},
                    {"Web", T, 55, M + 3 * kDay + 30}},  // a timeout's latency never counts
                   {"Web"},
                   {M + kDay + 100, M + kDay + 101, M + 2 * kDay + 11, M + 3 * kDay + 30}});

    // Windows with no rows: after the newest row, from a midnight with no
    // later day, and a service that has no rows at all.
    all.push_back({"no rows in the window",
                   {{"Web", A, 3, M + 10}, {"Web", T, -1, M + 20}},
                   {"Web", "Other"},
                   {M + 21, M + 1000, M + 3 * kDay + 5, kMax - 3 * kDay}});

    // Rows at the very start of the window: at a midnight, a second before
    // and after it, and the last second of a day.
    all.push_back({"rows at the window's start",
                   {{"Web", A, 5, M - 1},
                    {"Web", A, 6, M},
                    {"Web", A, 7, M + 1},
                    {"Web", T, -1, M + kDay - 1},
                    {"Web", A, 9, M + kDay},
                    {"Web", A, 4, M + kDay + 1}},
                   {"Web"},
                   {M - kDay, M - 2, M + kDay - 2, M + kDay + 2}});

    // Day 0 also holds the results before the epoch (the day number truncates
    // toward zero); windows always start after it.
    all.push_back({"results around the epoch",
                   {{"Web", A, 1, -kDay - 5},
                    {"Web", A, 2, -100},
                    {"Web", A, 3, -1},
                    {"Web", A, 4, 0},
                    {"Web", T, -1, 5},
                    {"Web", A, 6, 86399},
                    {"Web", A, 7, 86400},
                    {"Web", R, -1, 86401}},
                   {"Web"},
                   {1, 4, 5, 6, 86398, 86402, 2 * kDay}});

    // The last days of the 64-bit range: the last has no midnight after it.
    all.push_back({"the end of the 64-bit range",
                   {{"Web", A, 10, kMax - 2 * kDay},
                    {"Web", A, 20, kMax - kDay - 3},
                    {"Web", A, 30, kMax - kDay + 5},
                    {"Web", T, -1, kMax - 10},
                    {"Web", A, 40, kMax}},
                   {"Web"},
                   {kMax, kMax - 1, kMax - 10, kMax - 11, kMax - kDay + 1, kMax - kDay, kMax - kDay - 1,
                    kMax - kDay - 3, kMax - kDay - 4, kMax - 2 * kDay, kMax - 3 * kDay, kMax / kDay * kDay - 1,
                    kMax / kDay * kDay, kMax / kDay * kDay + 1}});

    // Eight days of checks every seven minutes on two services, statuses and
    // latencies in a fixed pseudo-random pattern, read from every day.
    Fixture steady{"steady checks over eight days", {}, {"Web", "Ping"}, {}, false};
    std::uint32_t seed = 2024;
    for (std::int64_t t = M + 1234; t < M + 8 * kDay; t += 7 * 60) {
        for (const char* svc : {"Web", "Ping"}) {
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t roll = (seed >> 16) % 20;
            const ProbeStatus status = roll < 15 ? A : roll < 17 ? T : roll < 19 ? R : E;
            steady.rows.push_back({svc, status, status == A ? static_cast<std::int64_t>((seed >> 4) % 300) : -1, t});
        }
    }
    for (std::int64_t t = M - 5000; t < M + 9 * kDay; t += 9973) steady.starts.push_back(t);
    all.push_back(steady);

    for (Fixture& fixture : all) {
        const auto& rows = fixture.rows;
        std::int64_t firstDay = rows.front().scannedAt / kDay;
        std::int64_t lastDay = firstDay;
        for (const Row& row : rows) {
            firstDay = std::min(firstDay, row.scannedAt / kDay);
            lastDay = std::max(lastDay, row.scannedAt / kDay);
            if (!fixture.startsAtRows) continue;
            for (const std::int64_t offset : {-1L, 0L, 1L})
                if (offset <= 0 || row.scannedAt < kMax) fixture.starts.push_back(row.scannedAt + offset);
        }
        const std::vector<std::int64_t> around =
            aroundMidnights(std::max<std::int64_t>(firstDay - 1, 0), std::min(lastDay + 1, kMax / kDay - 1));
        fixture.starts.insert(fixture.starts.end(), around.begin(), around.end());
    }
    return all;
}

}  // namespace

TEST_F(WindowStatistics, FiguresEqualTheStatementOverTheHistoryForEveryWindowStart) {
    const std::vector<Fixture> all = fixtures();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string host = "host-" + std::to_string(i);
        for (const Row& row : all[i].rows) save(host, row);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        const std::string host = "host-" + std::to_string(i);
        for (const char* svc : all[i].services)
            for (const std::int64_t since : all[i].starts)
                if (since > 0) expectSameAsHistory(host, svc, since);
    }
    EXPECT_THAT(log().lines(), IsEmpty());
}

TEST_F(WindowStatistics, AWindowStartingInsideADayTakesOnlyItsOwnPartOfThatDay) {
    // Hand-computed figures. Day 0 of the test: 1 and 999 ms before the
    // window, then 10, 20 and 25 ms and a timeout; the next day 100 ms and a
    // refusal. The average is 155 / 4 = 38.75, truncated to 38.
    const std::int64_t M = kMidnight;
    for (const Row& row : std::vector<Row>{{"Web", A, 1, M + 10},
                                           {"Web", A, 999, M + 20},
                                           {"Web", A, 10, M + 30},
                                           {"Web", A, 20, M + 40},
                                           {"Web", A, 25, M + 50},
                                           {"Web", T, -1, M + 60},
                                           {"Web", A, 100, M + kDay + 1},
                                           {"Web", R, -1, M + kDay + 2}})
        save("h", row);

    const struct {
        std::int64_t since;
        std::int32_t total, available, timeouts, refused;
        std::int64_t min, avg, max, lastAvailable;
    } cases[] = {
        {M + 30, 6, 4, 1, 1, 10, 38, 100, M + kDay + 1},   {M + 21, 6, 4, 1, 1, 10, 38, 100, M + kDay + 1},
        {M + 20, 7, 5, 1, 1, 10, 230, 999, M + kDay + 1},  // 1154 / 5
        {M, 8, 6, 1, 1, 1, 192, 999, M + kDay + 1},        // 1155 / 6
        {M + 41, 4, 2, 1, 1, 25, 62, 100, M + kDay + 1},   // 125 / 2
        {M + 51, 3, 1, 1, 1, 100, 100, 100, M + kDay + 1}, {M + kDay, 2, 1, 0, 1, 100, 100, 100, M + kDay + 1},
        {M + kDay + 2, 1, 0, 0, 1, -1, -1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since - M);
        const ServiceStats stats = database.loadServiceStats("h", "Web", c.since);
        EXPECT_TRUE(stats.hasData);
        EXPECT_EQ(stats.total, c.total);
        EXPECT_EQ(stats.available, c.available);
        EXPECT_EQ(stats.timeouts, c.timeouts);
        EXPECT_EQ(stats.refused, c.refused);
        EXPECT_EQ(stats.errors, 0);
        EXPECT_EQ(stats.minLatencyMs, c.min);
        EXPECT_EQ(stats.avgLatencyMs, c.avg);
        EXPECT_EQ(stats.maxLatencyMs, c.max);
        EXPECT_EQ(stats.lastAvailableAt, c.lastAvailable);
        EXPECT_EQ(stats.lastScannedAt, M + kDay + 2);
        EXPECT_EQ(stats.currentStatus, R);
    }
    EXPECT_FALSE(database.loadServiceStats("h", "Web", M + kDay + 3).hasData);
    EXPECT_FALSE(database.loadServiceStats("h", "Web", M + 2 * kDay).hasData);
}

TEST_F(WindowStatistics, DamagedRollUpSumsAreNoData) {
    // Roll-ups that a file edited or damaged outside the program may hold:
    // sums at the 64-bit limits, which no figure can be made of. A window
    // starting inside day 2 adds the rest of that day from the history to
    // days 3 and 4; one starting at the midnight of day 3 reads roll-ups only.
    const std::int64_t D = kDay;
    for (const Row& row : std::vector<Row>{{"Web", A, 10, 2 * D + 3},
                                           {"Web", A, 20, 2 * D + 5},
                                           {"Web", A, 30, 3 * D - 3},
                                           {"Web", T, -1, 3 * D + 10},
                                           {"Web", A, 40, 4 * D + 10}})
        save("h", row);
    second()->exec("CREATE TABLE intact AS SELECT * FROM scan_daily;");
    constexpr std::int64_t kInside = 2 * D + 4;
    constexpr std::int64_t kMidnightOfDay3 = 3 * D;
    ASSERT_EQ(database.loadServiceStats("h", "Web", kInside).total, 4);
    ASSERT_EQ(database.loadServiceStats("h", "Web", kMidnightOfDay3).total, 2);

    const struct {
        const char* damage;
        std::int64_t since;
    } cases[] = {
        // The roll-ups' sum fits, adding the rest of day 2 does not.
        {"UPDATE scan_daily SET total = 9223372036854775806 WHERE day = 4;", kInside},
        {"UPDATE scan_daily SET lat_sum = 9223372036854775807 WHERE day = 4;", kInside},
        {"UPDATE scan_daily SET lat_count = 9223372036854775807 WHERE day = 4;", kInside},
        {"UPDATE scan_daily SET available = 9223372036854775806 WHERE day = 3;", kInside},
        // A sum SQLite itself cannot form: the statement fails.
        {"UPDATE scan_daily SET lat_sum = 9223372036854775807 WHERE day >= 3;", kInside},
        {"UPDATE scan_daily SET lat_sum = 9223372036854775807 WHERE day >= 3;", kMidnightOfDay3},
        {"UPDATE scan_daily SET errors = -9223372036854775808 WHERE day >= 3;", kMidnightOfDay3},
        // A latency sum stored as a huge floating-point value reads as the
        // largest 64-bit integer.
        {"UPDATE scan_daily SET lat_sum = 1e300 WHERE day = 4;", kInside},
        // Counts that no 32-bit count holds, or below zero.
        {"UPDATE scan_daily SET total = 9223372036854775806 WHERE day = 4;", kMidnightOfDay3},
        {"UPDATE scan_daily SET available = 4294967297 WHERE day = 4;", kMidnightOfDay3},
        {"UPDATE scan_daily SET timeouts = -9223372036854775807 WHERE day = 3;", kInside},
        {"UPDATE scan_daily SET total = -9223372036854775808 WHERE day = 4;", kMidnightOfDay3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.damage) + " since " + std::to_string(c.since));
        second()->exec(c.damage);
        const ServiceStats stats = database.loadServiceStats("h", "Web", c.since);
        ServiceStats none;
        none.svcName = "Web";
        EXPECT_EQ(describe(stats), describe(none));
        second()->exec("DELETE FROM scan_daily; INSERT INTO scan_daily SELECT * FROM intact;");
    }

    // A latency count below zero leaves the counts usable and gives no
    // average, never a division of the smallest sum by minus one.
    second()->exec("UPDATE scan_daily SET lat_sum = -9223372036854775808, lat_count = -1 WHERE day = 4;");
    const ServiceStats stats = database.loadServiceStats("h", "Web", kMidnightOfDay3);
    EXPECT_TRUE(stats.hasData);
    EXPECT_EQ(stats.total, 2);
    EXPECT_EQ(stats.avgLatencyMs, -1);
    EXPECT_EQ(stats.minLatencyMs, 40);
    second()->exec("DELETE FROM scan_daily; INSERT INTO scan_daily SELECT * FROM intact;");

    EXPECT_EQ(database.loadServiceStats("h", "Web", kInside).total, 4);
    EXPECT_THAT(log().lines(), IsEmpty());
}

TEST_F(WindowStatistics, TheWindowsPiecesAreReadThroughIndexes) {
    auto db = second();
    const auto plan = [&db](const std::string& sql) {
        std::string all;
        for (const std::string& row : db->rows("EXPLAIN QUERY PLAN " + sql)) all += row + "\n";
        return all;
    };
    // The rest of the first day: the covering index alone, bounded on both sides.
    EXPECT_THAT(plan("SELECT COUNT(*), MIN(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms END), "
                     "SUM(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms END), "
                     "MAX(CASE WHEN status = 0 THEN scanned_at END) FROM scan_results "
                     "WHERE hostname = 'h' AND svc_name = 's' AND scanned_at >= 5 AND scanned_at < 9;"),
                HasSubstr("COVERING INDEX idx_scan_results_lookup_cover (hostname=? AND svc_name=? AND scanned_at>? "
                          "AND scanned_at<?)"));
    // The whole days: the roll-up's own key.
    EXPECT_THAT(plan("SELECT SUM(total), MIN(lat_min), SUM(lat_sum), MAX(last_scanned_at) FROM scan_daily "
                     "WHERE hostname = 'h' AND svc_name = 's' AND day >= 3;"),
                HasSubstr("USING INDEX sqlite_autoindex_scan_daily_1 (hostname=? AND svc_name=? AND day>?)"));
}

TEST_F(WindowStatistics, AWindowThatCannotReadItsPiecesIsNoDataAndLogged) {
    save("h", {"Web", A, 5, kMidnight + 10});
    save("h", {"Web", A, 6, kMidnight + kDay + 10});
    second()->exec("DROP TABLE scan_daily;");
    refreshSchema();
    log().clear();
    EXPECT_FALSE(database.loadServiceStats("h", "Web", kMidnight + 5).hasData);
    EXPECT_FALSE(database.loadServiceStats("h", "Web", kMidnight).hasData);
    EXPECT_THAT(log().lines(),
                ::testing::ElementsAre("3 Load service stats prepare statement failed: no such table: scan_daily",
                                       "3 Load service stats prepare statement failed: no such table: scan_daily"));
}
