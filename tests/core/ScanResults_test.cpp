/*
 * Checks how scan results are stored and what is worked out from them. A save writes the history,
 * the latest row of the probe and the sums of the day in one transaction. The tests save through
 * the manager, look at the tables through a second connection, and compare the loading methods
 * with figures worked out by hand or counted over the history. Faults are set up from the second
 * connection with triggers, locks, dropped tables and overwritten sums. Many tests also check the
 * log, either for exact lines or for silence.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/DatabaseManager.h"
#include "tests/support/DatabaseFixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Seconds in a day. Scan times are seconds since the epoch, so n * kDay is the UTC midnight that
// begins day n in the roll-up.
constexpr std::int64_t kDay = 86400;

// Protocol and port are the same for each result, so the tests tell probes apart by host and
// service name only.
ScanResult result(const std::string& host, const std::string& svc, ProbeStatus status, std::int64_t latencyMs,
                  std::int64_t scannedAt, const std::string& details = "") {
    ScanResult r;
    r.hostname = host;
    r.svcName = svc;
    r.protocol = Protocol::TCP;
    r.port = 443;
    r.status = status;
    r.latencyMs = latencyMs;
    r.scannedAt = scannedAt;
    r.details = details;
    return r;
}

// Joins the fields with "|" in the form in which the second connection returns rows, so loaded
// results and table rows can be compared as the same kind of text. The status appears as its
// number.
std::string text(const ScanResult& r) {
    return r.hostname + "|" + r.svcName + "|" + protocolToString(r.protocol) + "|" + std::to_string(r.port) + "|" +
           std::to_string(static_cast<int>(r.status)) + "|" + std::to_string(r.latencyMs) + "|" +
           std::to_string(r.scannedAt) + "|" + r.details;
}

// Short names for the tables of cases below. In the stored rows they appear as 0, 1, 2 and 3, in
// this order.
constexpr auto A = ProbeStatus::Available;
constexpr auto T = ProbeStatus::Timeout;
constexpr auto R = ProbeStatus::Refused;
constexpr auto E = ProbeStatus::Error;

class ScanResults : public qv::test::DatabaseFixture {
protected:
    // The fatal assertion leaves only this helper, not the calling test, so the text of the result
    // is added to show which save failed.
    void save(const ScanResult& r) { ASSERT_TRUE(database.saveScanResult(r)) << text(r); }

    // The expected strings follow this column order: five counts after the day, four latency
    // figures, then the two times.
    std::vector<std::string> daily() {
        return second()->rows(
            "SELECT hostname, svc_name, day, total, available, timeouts, refused, errors, lat_min, "
            "lat_max, lat_sum, lat_count, last_available_at, last_scanned_at FROM scan_daily "
            "ORDER BY hostname, svc_name, day;");
    }
    std::vector<std::string> latest() {
        return second()->rows(
            "SELECT hostname, svc_name, protocol, port, status, latency_ms, scanned_at, details "
            "FROM latest_scan_results ORDER BY hostname, svc_name;");
    }
    // Counts through the second connection, so only committed saves are included.
    std::int64_t historyCount() { return second()->integer("SELECT COUNT(*) FROM scan_results;"); }
};

}  // namespace

TEST_F(ScanResults, SaveWritesHistoryLatestAndTheDayRollUp) {
    // 10 * 86400 + 5 is 864005, which falls into day 10. The single latency of 42 becomes minimum,
    // maximum and sum, with a count of 1.
    save(result("h", "Web", A, 42, 10 * kDay + 5, "HTTP:200"));
    EXPECT_THAT(second()->rows("SELECT hostname, svc_name, protocol, port, status, latency_ms, scanned_at, details "
                               "FROM scan_results;"),
                ElementsAre("h|Web|TCP|443|0|42|864005|HTTP:200"));
    EXPECT_THAT(latest(), ElementsAre("h|Web|TCP|443|0|42|864005|HTTP:200"));
    EXPECT_THAT(daily(), ElementsAre("h|Web|10|1|1|0|0|0|42|42|42|1|864005|864005"));
    EXPECT_THAT(log().lines(), IsEmpty());
}

TEST_F(ScanResults, LatestResultKeepsANewerRowAndTakesAnEqualOrNewerOne) {
    const struct {
        std::int64_t scannedAt;
        const char* details;
        const char* expectedLatest;
    } steps[] = {
        {100, "first", "100:first"},
        {100, "same time", "100:same time"},  // saved second at an equal time: becomes the latest
        {99, "older", "100:same time"},       // older: history and roll-up only
        {101, "newer", "101:newer"},
    };
    std::int64_t saved = 0;
    for (const auto& step : steps) {
        save(result("h", "Web", A, 1, step.scannedAt, step.details));
        ++saved;
        EXPECT_EQ(second()->text("SELECT scanned_at || ':' || details FROM latest_scan_results;"), step.expectedLatest);
        EXPECT_EQ(historyCount(), saved);
        // The older result does not replace the latest row but still counts in the history and in
        // the day's total, so both grow with each step.
        EXPECT_EQ(second()->integer("SELECT total FROM scan_daily;"), saved);
    }
}

TEST_F(ScanResults, DailyRollUpIsNullAwareAndCountsOnlyAvailableLatencies) {
    const std::int64_t day = 20 * kDay;
    save(result("h", "Web", T, -1, day + 10));
    // With no latency yet, minimum and maximum are NULL, not 0 or -1. SQLite's two-argument MIN
    // gives NULL when either side is NULL, so the update has to treat the first real value
    // specially.
    EXPECT_THAT(daily(), ElementsAre("h|Web|20|1|0|1|0|0|NULL|NULL|0|0|0|" + std::to_string(day + 10)));

    save(result("h", "Web", A, 30, day + 20));
    save(result("h", "Web", T, 5, day + 30));  // a timeout's latency never counts
    save(result("h", "Web", A, 10, day + 40));
    save(result("h", "Web", R, 7, day + 50));
    save(result("h", "Web", A, -1, day + 60));  // available without a latency
    save(result("h", "Web", E, -1, day + 70));
    // Its latency raises the maximum to 50, but its time must not pull the last available or last
    // scanned time back.
    save(result("h", "Web", A, 50, day + 15));  // late arrival of an older result
    // Eight results, four of them available. Only 30, 10 and 50 count as latencies, which gives
    // minimum 10, maximum 50, sum 90 and count 3. The available result without a latency still
    // sets the last available time, day + 60.
    EXPECT_THAT(daily(), ElementsAre("h|Web|20|8|4|2|1|1|10|50|90|3|" + std::to_string(day + 60) + "|" +
                                     std::to_string(day + 70)));

    // A timeout leaves the latency figures and the last available time alone.
    save(result("h", "Web", T, -1, day + 80));
    EXPECT_THAT(daily(), ElementsAre("h|Web|20|9|4|3|1|1|10|50|90|3|" + std::to_string(day + 60) + "|" +
                                     std::to_string(day + 80)));
}

TEST_F(ScanResults, ResultsOnEitherSideOfMidnightFallIntoTwoDays) {
    // The division by 86400 truncates towards zero, so second -1 falls into day 0 and only -86400
    // reaches day -1. Day 0 therefore covers nearly two days, from -86399 to 86399.
    const struct {
        std::int64_t scannedAt;
        std::int64_t day;
    } cases[] = {{5 * kDay - 1, 4}, {5 * kDay, 5}, {5 * kDay + 1, 5}, {0, 0}, {-1, 0}, {-kDay, -1}};
    for (const auto& c : cases) {
        // A service name for each time keeps the roll-up rows apart, so the query below finds
        // exactly one.
        const std::string svc = "t" + std::to_string(c.scannedAt);
        save(result("h", svc, A, 1, c.scannedAt));
        EXPECT_EQ(second()->integer("SELECT day FROM scan_daily WHERE svc_name = '" + svc + "';"), c.day) << svc;
    }
    save(result("h", "Web", A, 1, 5 * kDay - 1));
    save(result("h", "Web", A, 1, 5 * kDay));
    EXPECT_EQ(second()->integer("SELECT COUNT(*) FROM scan_daily WHERE svc_name = 'Web';"), 2);
}

TEST_F(ScanResults, StatisticsOfAProbeWithoutRowsAreTheDefaults) {
    save(result("h", "Other", A, 3, 1000));
    // Values of 0 and below ask for all time, which is read from the roll-ups, while positive ones
    // ask for a window over the history. Both paths must give the same defaults.
    for (const std::int64_t since : {std::int64_t{0}, std::int64_t{-5}, std::int64_t{1}, std::int64_t{5000}}) {
        const ServiceStats stats = database.loadServiceStats("h", "Web", since);
        EXPECT_EQ(stats.svcName, "Web");
        EXPECT_FALSE(stats.hasData);
        EXPECT_EQ(stats.total + stats.available + stats.timeouts + stats.refused + stats.errors, 0);
        // -1 stands for "no latency", because 0 would be a possible measurement. The times use 0
        // for "none".
        EXPECT_EQ(stats.minLatencyMs, -1);
        EXPECT_EQ(stats.avgLatencyMs, -1);
        EXPECT_EQ(stats.maxLatencyMs, -1);
        EXPECT_EQ(stats.lastAvailableAt, 0);
        EXPECT_EQ(stats.lastScannedAt, 0);
        EXPECT_EQ(stats.currentStatus, ProbeStatus::Error);
        EXPECT_EQ(stats.protocol, Protocol::ICMP);
        EXPECT_EQ(stats.port, 0);
    }
    // A window after the newest result has no data even though the probe has.
    EXPECT_FALSE(database.loadServiceStats("h", "Other", 1001).hasData);
    EXPECT_THAT(log().lines(), IsEmpty());
}

TEST_F(ScanResults, AveragesAreTakenOverAllSamplesNotOverDailyAverages) {
    // The first day holds latencies of 10, 20 and 25 and a timeout, the second a latency of 100
    // and a refusal. The uneven numbers of samples make an average of daily averages differ from
    // the true one.
    const std::int64_t day = 30 * kDay;
    save(result("h", "Web", A, 10, day + 1));
    save(result("h", "Web", A, 20, day + 2));
    save(result("h", "Web", A, 25, day + 3));
    save(result("h", "Web", T, -1, day + 4));
    save(result("h", "Web", A, 100, day + kDay + 1));
    save(result("h", "Web", R, -1, day + kDay + 2));

    // The window starting at day + 2 loses only the result at day + 1, which leaves 20, 25 and
    // 100. The last window holds nothing but the refusal, so it has data but neither latencies nor
    // a last available time.
    const struct {
        std::int64_t since;
        int total, available, timeouts, refused;
        std::int64_t min, avg, max, lastAvailable, lastScanned;
    } cases[] = {
        {0, 6, 4, 1, 1, 10, 38, 100, day + kDay + 1, day + kDay + 2},        // 155 / 4, not (18 + 100) / 2
        {day, 6, 4, 1, 1, 10, 38, 100, day + kDay + 1, day + kDay + 2},      // the same from the history
        {day + 2, 5, 3, 1, 1, 20, 48, 100, day + kDay + 1, day + kDay + 2},  // 145 / 3 truncated
        {day + kDay, 2, 1, 0, 1, 100, 100, 100, day + kDay + 1, day + kDay + 2},
        {day + kDay + 2, 1, 0, 0, 1, -1, -1, -1, 0, day + kDay + 2},
    };
    for (const auto& c : cases) {
        const ServiceStats stats = database.loadServiceStats("h", "Web", c.since);
        // Names the window in the message if a check below fails.
        SCOPED_TRACE(c.since);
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
        EXPECT_EQ(stats.lastScannedAt, c.lastScanned);
        EXPECT_EQ(stats.currentStatus, ProbeStatus::Refused);  // the latest row, whatever the window
    }
}

TEST_F(ScanResults, LatestResultsComeOrderedByHostThenServiceWithDetails) {
    // Saved out of order on purpose. The second result for this host and service replaces the
    // first, so three rows remain from four saves.
    save(result("b", "Web", A, 1, 10, "HTTP:200"));
    save(result("a", "Zed", T, -1, 11));
    save(result("a", "Alpha", R, -1, 12));
    save(result("b", "Web", E, -1, 13, "HTTP:error"));
    std::vector<std::string> loaded;
    for (const ScanResult& r : database.loadLatestScanResults()) loaded.push_back(text(r));
    EXPECT_THAT(loaded,
                ElementsAre("a|Alpha|TCP|443|2|-1|12|", "a|Zed|TCP|443|1|-1|11|", "b|Web|TCP|443|3|-1|13|HTTP:error"));
}

TEST_F(ScanResults, RecentResultsComeNewestFirstWithoutDetailsUpToTheLimit) {
    // Even numbers are available and odd ones time out, so the newest three, at 104, 103 and 102,
    // alternate. The saved details must come back empty from this query.
    for (int i = 0; i < 5; ++i) save(result("h", "Web", i % 2 ? T : A, i, 100 + i, "HTTP:200"));
    // This result and the next are newer than the others. They would come first if the query
    // forgot to filter by service or by host.
    save(result("h", "Other", A, 9, 500));
    save(result("i", "Web", A, 9, 500));
    std::vector<std::string> loaded;
    for (const ScanResult& r : database.loadRecentScanResults("h", "Web", 3)) loaded.push_back(text(r));
    EXPECT_THAT(loaded, ElementsAre("h|Web|TCP|443|0|4|104|", "h|Web|TCP|443|1|3|103|", "h|Web|TCP|443|0|2|102|"));
    EXPECT_EQ(database.loadRecentScanResults("h", "Web", 60).size(), 5u);
    EXPECT_TRUE(database.loadRecentScanResults("h", "Web", 0).empty());
    EXPECT_TRUE(database.loadRecentScanResults("nobody", "Web", 60).empty());
}

TEST_F(ScanResults, UptimeCoversAllServicesOfTheHost) {
    // -1 means that the window holds no results, which is different from the 0.0 of a host whose
    // results all failed.
    EXPECT_EQ(database.loadHostUptime("h", 0), -1);
    EXPECT_EQ(database.loadHostUptime("h", 1000), -1);
    save(result("h", "Web", A, 1, 10 * kDay + 10));
    save(result("h", "Ping", A, 1, 10 * kDay + 20));
    save(result("h", "Web", T, -1, 10 * kDay + 30));
    save(result("h", "Dns", A, 1, 11 * kDay + 40));
    save(result("other", "Web", T, -1, 11 * kDay + 40));
    // Three of the four results of "h" are available. The timeout of "other" at the same time as
    // the Dns result must not count.
    EXPECT_DOUBLE_EQ(database.loadHostUptime("h", 0), 75.0);
    EXPECT_DOUBLE_EQ(database.loadHostUptime("h", -1), 75.0);
    // The window starts exactly at the Ping result and includes it, leaving two available of
    // three. One second later Ping is out and one of two remains.
    EXPECT_DOUBLE_EQ(database.loadHostUptime("h", 10 * kDay + 20), 200.0 / 3.0);
    EXPECT_DOUBLE_EQ(database.loadHostUptime("h", 10 * kDay + 21), 50.0);
    // From the midnight of day 11 only the Dns result is left.
    EXPECT_DOUBLE_EQ(database.loadHostUptime("h", 11 * kDay), 100.0);
    EXPECT_EQ(database.loadHostUptime("h", 11 * kDay + 41), -1);
    EXPECT_DOUBLE_EQ(database.loadHostUptime("other", 0), 0.0);
    EXPECT_THAT(log().lines(), IsEmpty());
}

TEST_F(ScanResults, WindowUptimeEqualsTheCountOverTheHistoryForEveryWindowStart) {
    // Three days of results every 17 minutes on two services, statuses in a
    // fixed pseudo-random pattern, and a host with results around the epoch,
    // where day 0 also holds the seconds before it.
    const std::int64_t first = 40 * kDay + 3600;
    // A fixed seed makes each run use the same data. The unsigned arithmetic wraps on overflow,
    // which is well defined.
    std::uint32_t seed = 12345;
    for (std::int64_t t = first; t < first + 3 * kDay; t += 17 * 60) {
        for (const char* svc : {"Web", "Ping"}) {
            seed = seed * 1103515245u + 12345u;
            // Mostly available: remainders 0 to 4 of 7 give status 0, and the rest spread over all
            // four statuses.
            const auto status = static_cast<ProbeStatus>((seed >> 16) % 7 < 5 ? 0 : (seed >> 16) % 4);
            save(result("h", svc, status, status == A ? 5 : -1, t));
        }
    }
    // Odd seconds time out. Day 0 collects the five results at -100, -1, 0, 5 and 86399, although
    // a window starting at 1 may count only the last two of them.
    for (const std::int64_t t : {-2 * kDay, -100L, -1L, 0L, 5L, 86399L, 86400L, 90000L})
        save(result("epoch", "Web", t % 2 ? T : A, 1, t));

    // The reference answer: a plain count over the history, without the roll-ups that the manager
    // may use.
    const auto expected = [this](const std::string& host, std::int64_t since) {
        auto db = second();
        const auto row = db->rows(
            "SELECT COUNT(*), SUM(CASE WHEN status = 0 THEN 1 ELSE 0 END) FROM scan_results "
            "WHERE hostname = '" +
            host + "' AND scanned_at >= " + std::to_string(since) + ";");
        const std::int64_t total = std::stoll(row.at(0).substr(0, row.at(0).find('|')));
        const std::string availableText = row.at(0).substr(row.at(0).find('|') + 1);
        // Has to return before the next line, since SUM over no rows is NULL and its text is not a
        // number.
        if (total == 0) return -1.0;
        return std::stoll(availableText) * 100.0 / static_cast<double>(total);
    };

    // Begins a day before the first result and ends after the last one. The offsets sit next to
    // midnight and to noon, where a mistake of one second or a choice between two ways of counting
    // would show.
    std::vector<std::int64_t> starts;
    for (std::int64_t day = 39; day <= 44; ++day)
        for (const std::int64_t offset : {-1L, 0L, 1L, 3600L, 43199L, 43200L, 43201L, 60000L, 86399L})
            starts.push_back(day * kDay + offset);
    // The step is not a divisor of a day, so the starts wander through the times of day.
    for (std::int64_t t = first - 1000; t < first + 3 * kDay + 1000; t += 7919) starts.push_back(t);
    for (const std::int64_t since : starts)
        EXPECT_DOUBLE_EQ(database.loadHostUptime("h", since), expected("h", since)) << since;
    // For a start of 1 the host has two timeouts and two available results, thus 50 percent. Using
    // the whole roll-up of day 0 would bring in the results before the start as well.
    for (const std::int64_t since : {1L, 5L, 6L, 86399L, 86400L, 86401L, 90001L, 2 * kDay})
        EXPECT_DOUBLE_EQ(database.loadHostUptime("epoch", since), expected("epoch", since)) << since;
    // Adding a day to such a start would overflow, so the answer has to come without that sum.
    EXPECT_EQ(database.loadHostUptime("h", std::numeric_limits<std::int64_t>::max()), -1);
    EXPECT_EQ(database.loadHostUptime("h", std::numeric_limits<std::int64_t>::max() - kDay), -1);
}

TEST_F(ScanResults, UptimeTreatsRollUpSumsOfADamagedFileAsNoData) {
    // Roll-ups that a file edited or damaged outside the program may hold:
    // sums at the 64-bit limits, which no figure can be made of. A window
    // starting late in day 2 adds the stretch up to midnight to the later
    // days; one starting early subtracts the stretch since midnight from the
    // days from day 2 on.
    for (const std::int64_t t : {2 * kDay + 3, 2 * kDay + 5, 3 * kDay - 3, 3 * kDay + 10, 4 * kDay + 10})
        save(result("h", "Web", A, 1, t));
    // An untouched copy of the roll-ups, from which each case is restored before the next one does
    // its damage.
    second()->exec("CREATE TABLE intact AS SELECT * FROM scan_daily;");
    // Seven seconds before the end of day 2, so the window takes the result at 3 * kDay - 3 and
    // then days 3 and 4.
    constexpr std::int64_t kLate = 3 * kDay - 7;
    // Seven seconds into day 2, so the results at seconds 3 and 5 of that day must be taken off
    // the sums again.
    constexpr std::int64_t kEarly = 2 * kDay + 7;
    // Both windows work on intact data first, so a later -1 is due to the damage.
    ASSERT_DOUBLE_EQ(database.loadHostUptime("h", kLate), 100.0);
    ASSERT_DOUBLE_EQ(database.loadHostUptime("h", kEarly), 100.0);

    // In the two kEarly cases the sum is already the smallest 64-bit number, and subtracting the
    // two results before the window would pass the limit.
    const struct {
        const char* damage;
        std::int64_t since;
    } cases[] = {
        {"UPDATE scan_daily SET total = 9223372036854775807 WHERE day = 3;", kLate},
        {"UPDATE scan_daily SET available = 9223372036854775807 WHERE day = 3;", kLate},
        {"UPDATE scan_daily SET total = CASE day WHEN 2 THEN -9223372036854775808 ELSE 0 END;", kEarly},
        {"UPDATE scan_daily SET available = CASE day WHEN 2 THEN -9223372036854775808 ELSE 0 END;", kEarly},
        // Sums that SQLite itself cannot form: the statement fails.
        {"UPDATE scan_daily SET total = 9223372036854775807, available = 1 WHERE day >= 3;", kLate},
        {"UPDATE scan_daily SET total = 9223372036854775807, available = 1;", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        second()->exec(c.damage);
        // No figure is given at all, neither a wrapped one nor one limited to the range from 0 to
        // 100.
        EXPECT_EQ(database.loadHostUptime("h", c.since), -1);
        second()->exec("DELETE FROM scan_daily; INSERT INTO scan_daily SELECT * FROM intact;");
    }
    EXPECT_DOUBLE_EQ(database.loadHostUptime("h", kLate), 100.0);
    // Damaged sums count as missing data and not as a failed read, so nothing is logged, not even
    // when SQLite itself reports the overflow.
    EXPECT_THAT(log().lines(), IsEmpty());
}

TEST_F(ScanResults, UptimeOfAllHostsEqualsEachHostsOwnForEveryWindowStart) {
    // Results every 13 minutes over three days for stored targets, one host
    // with results but no stored target, and a stored target without any.
    const std::int64_t first = 40 * kDay + 5000;
    std::uint32_t seed = 777;
    for (std::int64_t t = first; t < first + 3 * kDay; t += 13 * 60) {
        for (const char* host : {"a", "b", "unstored"}) {
            seed = seed * 1103515245u + 12345u;
            const auto status = static_cast<ProbeStatus>((seed >> 16) % 5 < 4 ? 0 : (seed >> 16) % 4);
            // Another bit of the same number picks the service, so each host's results spread
            // unevenly over two services, and a host's uptime has to join them.
            save(result(host, (seed >> 20) % 2 ? "Web" : "Ping", status, 1, t));
        }
    }
    // Stores targets for two hosts with results and for "idle" without any, while "unstored" keeps
    // results without a target.
    for (const char* host : {"a", "b", "idle"}) {
        Target target;
        target.hostname = host;
        ASSERT_TRUE(database.saveTarget(target));
    }
    const std::vector<std::string> hosts = {"a", "b", "idle", "unstored", "nobody"};
    // The starts 0 and -5 ask for all time, and the largest number tests the overflow near the
    // limit.
    std::vector<std::int64_t> starts = {0, -5, 1, 86399, std::numeric_limits<std::int64_t>::max()};
    for (std::int64_t day = 39; day <= 44; ++day)
        for (const std::int64_t offset : {-1L, 0L, 1L, 43199L, 43200L, 43201L, 86399L})
            starts.push_back(day * kDay + offset);
    for (const std::int64_t since : starts) {
        SCOPED_TRACE(since);
        const std::map<std::string, double> all = database.loadHostsUptime(hosts, since);
        // The map has an entry for each host asked for, also for "nobody", which has neither a
        // target nor results.
        ASSERT_EQ(all.size(), hosts.size());
        // The method for a single host is the reference here, and an earlier test checks it
        // against the history.
        for (const std::string& host : hosts)
            EXPECT_DOUBLE_EQ(all.at(host), database.loadHostUptime(host, since)) << host;
    }
    EXPECT_TRUE(database.loadHostsUptime({}, 0).empty());
    EXPECT_THAT(log().lines(), IsEmpty());
}

TEST_F(ScanResults, UptimeOfAllHostsGivesNoDataOnlyForTheHostOfADamagedRollUp) {
    // Both hosts get the same results, so whatever differs between them afterwards comes from the
    // damage to "h".
    for (const std::int64_t t : {2 * kDay + 3, 3 * kDay - 3, 3 * kDay + 10, 4 * kDay + 10}) {
        save(result("h", "Web", A, 1, t));
        save(result("g", "Web", A, 1, t));
    }
    for (const char* host : {"h", "g"}) {
        Target target;
        target.hostname = host;
        ASSERT_TRUE(database.saveTarget(target));
    }
    constexpr std::int64_t kLate = 3 * kDay - 7;
    const struct {
        const char* damage;
        std::int64_t since;
    } cases[] = {
        // Sums the program cannot combine, and sums SQLite cannot form.
        {"UPDATE scan_daily SET total = 9223372036854775807 WHERE day = 3 AND hostname = 'h';", kLate},
        {"UPDATE scan_daily SET total = 9223372036854775807, available = 1 WHERE day >= 3 AND hostname = 'h';", kLate},
        {"UPDATE scan_daily SET total = 9223372036854775807, available = 1 WHERE hostname = 'h';", 0},
    };
    second()->exec("CREATE TABLE intact AS SELECT * FROM scan_daily;");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        second()->exec(c.damage);
        // When one statement covers several hosts, an overflow in the sums of "h" could fail it
        // for all. The figure for "g" has to come through all the same.
        const std::map<std::string, double> all = database.loadHostsUptime({"h", "g"}, c.since);
        EXPECT_EQ(all.at("h"), -1);
        EXPECT_DOUBLE_EQ(all.at("g"), 100.0);
        second()->exec("DELETE FROM scan_daily; INSERT INTO scan_daily SELECT * FROM intact;");
    }
}

TEST_F(ScanResults, StatisticsTreatCountsBeyondThirtyTwoBitsAsNoData) {
    // One result on each of two days, so the figures are sums over two roll-up rows and the damage
    // can sit in one row or in both.
    save(result("h", "Web", A, 10, 2 * kDay));
    save(result("h", "Web", T, -1, 3 * kDay));
    second()->exec("CREATE TABLE intact AS SELECT * FROM scan_daily;");
    // Shows that the undamaged rows are readable. With the first damage below the sum is 2^32 + 2,
    // whose low 32 bits are again 2, so a plain cast would give the right-looking total.
    ASSERT_EQ(database.loadServiceStats("h", "Web", 0).total, 2);

    // 4294967297 is 2^32 + 1, whose low 32 bits read as 1.
    const char* const damages[] = {
        "UPDATE scan_daily SET total = 4294967297 WHERE day = 3;",
        "UPDATE scan_daily SET available = 4294967297 WHERE day = 2;",
        "UPDATE scan_daily SET timeouts = -1 WHERE day = 3;",
        "UPDATE scan_daily SET errors = 2147483647 WHERE day = 2; UPDATE scan_daily SET errors = 1 WHERE day = 3;",
        "UPDATE scan_daily SET total = 9223372036854775807;",
    };
    // The errors case has two values that fit on their own, but 2147483647 + 1 is one more than a
    // signed 32-bit count can hold. A negative count is refused as well.
    for (const char* damage : damages) {
        SCOPED_TRACE(damage);
        second()->exec(damage);
        // One bad count discards the whole answer, so the latency and the times also fall back to
        // their defaults.
        const ServiceStats stats = database.loadServiceStats("h", "Web", 0);
        EXPECT_FALSE(stats.hasData);
        EXPECT_EQ(stats.total, 0);
        EXPECT_EQ(stats.available, 0);
        EXPECT_EQ(stats.minLatencyMs, -1);
        EXPECT_EQ(stats.lastScannedAt, 0);
        second()->exec("DELETE FROM scan_daily; INSERT INTO scan_daily SELECT * FROM intact;");
    }
    // The restored copy gives the old total again, so nothing of the damage stayed behind in the
    // manager.
    EXPECT_EQ(database.loadServiceStats("h", "Web", 0).total, 2);
    EXPECT_THAT(log().lines(), IsEmpty());
}

TEST_F(ScanResults, TimeWindowQueriesAreAnsweredFromAnIndexAlone) {
    auto db = second();
    // Returns SQLite's plan as text without running the query. "COVERING INDEX" in it means that
    // the index holds all needed columns and the table itself is not read. The statements are
    // spelled out here and do not go through the manager.
    const auto plan = [&db](const std::string& sql) {
        std::string all;
        for (const std::string& row : db->rows("EXPLAIN QUERY PLAN " + sql)) all += row + "\n";
        return all;
    };
    EXPECT_THAT(plan("SELECT COUNT(*) FROM scan_results WHERE hostname = 'h' AND svc_name IN (SELECT svc_name FROM "
                     "scan_daily WHERE hostname = 'h' AND day = 0) AND scanned_at >= 5 AND scanned_at < 9;"),
                HasSubstr("COVERING INDEX idx_scan_results_lookup_cover "));
    EXPECT_THAT(plan("SELECT COUNT(*) FROM scan_results WHERE hostname = 'h' AND scanned_at >= 5 AND scanned_at < 9 "
                     "AND status <> 0;"),
                HasSubstr("COVERING INDEX idx_scan_results_unavailable "));
    EXPECT_THAT(plan("SELECT COUNT(*), MIN(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms ELSE NULL END), "
                     "MAX(CASE WHEN status = 0 THEN scanned_at ELSE NULL END), MAX(scanned_at) FROM scan_results "
                     "WHERE hostname = 'h' AND svc_name = 's' AND scanned_at >= 5;"),
                HasSubstr("COVERING INDEX idx_scan_results_lookup_cover"));
}

TEST_F(ScanResults, AFailedStepRollsTheWholeSaveBack) {
    // In the order in which a save takes its steps, so each later case has more to undo.
    const struct {
        const char* table;
        const char* step;
    } cases[] = {
        {"scan_results", "history insert"}, {"latest_scan_results", "latest upsert"}, {"scan_daily", "rollup upsert"}};
    save(result("h", "Web", A, 1, 100));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        second()->exec(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ") + c.table +
                       " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        log().clear();
        // Newer than the stored result, so it would change all three tables if any part of it were
        // kept.
        EXPECT_FALSE(database.saveScanResult(result("h", "Web", T, -1, 200)));
        // Exactly one line is expected, naming the step and carrying the trigger's message.
        EXPECT_THAT(log().lines(), ElementsAre(std::string("3 Save scan result (") + c.step + ") failed: refused"));
        EXPECT_EQ(historyCount(), 1);
        EXPECT_THAT(latest(), ElementsAre("h|Web|TCP|443|0|1|100|"));
        // The row of the first save, in day 0 because second 100 lies there. Total 1 shows that
        // the timeout was not added.
        EXPECT_THAT(daily(), ElementsAre("h|Web|0|1|1|0|0|0|1|1|1|1|100|100"));
        second()->exec("DROP TRIGGER refuse;");
    }
    // Succeeds only if the failed saves left neither an open transaction nor a trigger behind.
    save(result("h", "Web", T, -1, 200));
    EXPECT_EQ(historyCount(), 2);
}

TEST_F(ScanResults, AStatementThatCannotBePreparedRollsTheSaveBack) {
    // The tables go in the reverse of the order in which a save uses them and stay dropped. If
    // scan_results went first, each case would already stop at the history insert.
    const struct {
        const char* table;
        const char* step;
    } cases[] = {{"scan_daily", "rollup upsert prepare"},
                 {"latest_scan_results", "latest upsert prepare"},
                 {"scan_results", "history insert prepare"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        second()->exec(std::string("DROP TABLE ") + c.table + ";");
        refreshSchema();
        log().clear();
        EXPECT_FALSE(database.saveScanResult(result("h", "Web", A, 1, 100)));
        EXPECT_THAT(log().lines(),
                    ElementsAre(std::string("3 Save scan result (") + c.step + ") failed: no such table: " + c.table));
        auto db = second();
        for (const char* table : {"scan_results", "latest_scan_results", "scan_daily"}) {
            // Tables dropped by this or an earlier case are passed over, as counting their rows
            // would fail.
            if (db->rows(std::string("SELECT name FROM sqlite_master WHERE name = '") + table + "';").empty()) continue;
            // The steps before the failing one had already written their rows, so zero shows that
            // they were rolled back.
            EXPECT_EQ(db->integer(std::string("SELECT COUNT(*) FROM ") + table + ";"), 0) << table;
        }
    }
}

TEST_F(ScanResults, ABusyFileFailsTheSaveBeforeAnythingIsWritten) {
    auto db = second();
    // Holds the write lock, so the save fails at the start of its transaction and the log names no
    // step.
    db->exec("BEGIN IMMEDIATE;");
    EXPECT_FALSE(database.saveScanResult(result("h", "Web", A, 1, 100)));
    EXPECT_THAT(log().lines(), ElementsAre("3 Save scan result could not begin transaction: database is locked"));
    db->exec("ROLLBACK;");
    // The same save goes through once the lock is released, and the count of 1 shows that the
    // refused attempt left nothing.
    save(result("h", "Web", A, 1, 100));
    EXPECT_EQ(historyCount(), 1);
}

TEST_F(ScanResults, RowsWithAnUnknownProtocolAreSkippedAndLogged) {
    save(result("h", "Web", A, 1, 100));
    save(result("h", "Web", A, 2, 101));
    save(result("i", "Web", A, 3, 102));
    // The name "Tcp" differs from the stored "TCP" only in case, which is enough to make it
    // unknown. The damage goes straight into the tables, past the manager's own conversion.
    second()->exec(
        "UPDATE scan_results SET protocol = 'Tcp' WHERE latency_ms = 2;"
        "UPDATE latest_scan_results SET protocol = '' WHERE hostname = 'h';");
    std::vector<std::string> recent;
    for (const ScanResult& r : database.loadRecentScanResults("h", "Web", 60)) recent.push_back(text(r));
    // Only the damaged row is missing. The load goes on with the other rows instead of giving up.
    EXPECT_THAT(recent, ElementsAre("h|Web|TCP|443|0|1|100|"));
    const auto latest = database.loadLatestScanResults();
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(latest[0].hostname, "i");
    EXPECT_THAT(log().lines(), ElementsAre("3 Load recent scan results skipped a row: Invalid protocol string: Tcp",
                                           "3 Load latest scan results skipped a row: Invalid protocol string: "));
}

TEST_F(ScanResults, FailedPreparesOfTheReadsAreLogged) {
    save(result("h", "Web", A, 1, 100));
    // The roll-ups remain, so this separates the reads that need the history or the latest rows
    // from those that the daily sums can answer.
    second()->exec("DROP TABLE latest_scan_results; DROP TABLE scan_results;");
    refreshSchema();
    log().clear();
    EXPECT_TRUE(database.loadLatestScanResults().empty());
    EXPECT_TRUE(database.loadRecentScanResults("h", "Web", 60).empty());
    // The all-time figures come from the roll-ups; the current status is
    // skipped without a line and stays Error.
    const ServiceStats allTime = database.loadServiceStats("h", "Web", 0);
    EXPECT_TRUE(allTime.hasData);
    EXPECT_EQ(allTime.currentStatus, ProbeStatus::Error);
    // A window start of 50 needs the history, so this read fails and reports no data, unlike the
    // all-time one above.
    EXPECT_FALSE(database.loadServiceStats("h", "Web", 50).hasData);
    EXPECT_EQ(database.loadHostUptime("h", 50), -1);
    // Comes from the roll-ups alone and still works, so it adds no line to the log.
    EXPECT_DOUBLE_EQ(database.loadHostUptime("h", 0), 100.0);
    second()->exec("DROP TABLE scan_daily;");
    refreshSchema();
    EXPECT_EQ(database.loadHostUptime("h", 0), -1);
    // This window gives one line although both the history and the roll-ups are gone, so the read
    // ends at its first failed statement.
    EXPECT_EQ(database.loadHostUptime("h", 2 * kDay + 7), -1);
    EXPECT_THAT(log().lines(), ElementsAre("3 Load latest scan results prepare statement failed: no such table: "
                                           "latest_scan_results",
                                           "3 Load recent scan results prepare statement failed: no such table: "
                                           "scan_results",
                                           "3 Load service stats prepare statement failed: no such table: scan_results",
                                           "3 Load host uptime prepare statement failed: no such table: scan_results",
                                           "3 Load host uptime prepare statement failed: no such table: scan_daily",
                                           "3 Load host uptime prepare statement failed: no such table: scan_daily"));
}

TEST_F(ScanResults, SavesFromManyThreadsWhileTheGuiThreadReads) {
    constexpr int kThreads = 8;
    constexpr int kSavesPerThread = 60;
    // Written by several threads, hence atomic. It only ever changes to false, so one failed save
    // is remembered.
    std::atomic<bool> allSaved{true};
    std::vector<std::thread> workers;
    for (int w = 0; w < kThreads; ++w) {
        // The thread number is copied, because the loop variable changes while the threads run.
        // The flag is taken by reference and outlives the threads, which are joined below.
        workers.emplace_back([this, w, &allSaved] {
            for (int i = 0; i < kSavesPerThread; ++i) {
                // Every third save is a timeout, so each thread makes 20 timeouts and 40 available
                // results.
                const auto status = i % 3 ? ProbeStatus::Available : ProbeStatus::Timeout;
                // Each thread has its own service, and two threads share a host. The last time is
                // 59 * 30 = 1770 seconds after midnight, so all results fall into one day.
                if (!database.saveScanResult(result("h" + std::to_string(w % 4), "s" + std::to_string(w), status,
                                                    status == ProbeStatus::Available ? i : -1, 50 * kDay + i * 30)))
                    allSaved = false;
            }
        });
    }
    int reads = 0;
    // Reads until all saves are visible. The limit on the reads ends the loop if a save failed and
    // the count is never reached.
    while (historyCount() < kThreads * kSavesPerThread && reads < 100000) {
        database.loadHostUptime("h0", 50 * kDay + 600);
        database.loadServiceStats("h1", "s1", 0);
        database.loadLatestScanResults();
        ++reads;
    }
    // A std::thread must be joined before it is destroyed, or the program terminates. For that
    // reason no fatal assertion stands between starting the threads and this line.
    for (std::thread& worker : workers) worker.join();
    EXPECT_TRUE(allSaved);
    EXPECT_EQ(historyCount(), kThreads * kSavesPerThread);
    // The daily sums are updated in place, so a lost update between two threads would show here as
    // a smaller total.
    EXPECT_EQ(second()->integer("SELECT SUM(total) FROM scan_daily;"), kThreads * kSavesPerThread);
    // Each thread saved for one service of its own, which makes one latest row per thread.
    EXPECT_EQ(database.loadLatestScanResults().size(), static_cast<std::size_t>(kThreads));
    // Threads 2 and 6 both save for this host, 80 available of 120, which is the same ratio as 40
    // of 60.
    EXPECT_DOUBLE_EQ(database.loadHostUptime("h2", 0), 40.0 * 100.0 / 60.0);
    EXPECT_THAT(log().lines(), IsEmpty());
}

TEST_F(ScanResults, HostsThatDifferOnlyAfterANulKeepTheirOwnResults) {
    using namespace std::string_literals;
    // The s suffix keeps the length of the literal. Built from a plain character pointer, both
    // names would end at the NUL and be the same "h".
    const std::string one = "h\0one"s;
    const std::string two = "h\0two"s;
    // The details hold a NUL too, so the text after it must survive both the save and the load.
    save(result(one, "Web", A, 10, 100, "HTTP:200\0tail"s));
    save(result(two, "Web", T, -1, 101));
    save(result(two, "Web", T, -1, 102));

    const std::vector<ScanResult> latest = database.loadLatestScanResults();
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_EQ(latest[0].hostname, one);
    EXPECT_EQ(latest[0].details, "HTTP:200\0tail"s);
    EXPECT_EQ(latest[0].status, A);
    EXPECT_EQ(latest[1].hostname, two);
    EXPECT_EQ(latest[1].status, T);

    EXPECT_EQ(database.loadRecentScanResults(one, "Web", 60).size(), 1u);
    EXPECT_EQ(database.loadRecentScanResults(two, "Web", 60).size(), 2u);
    // The part before the NUL is a host name of its own and has no results.
    EXPECT_TRUE(database.loadRecentScanResults("h", "Web", 60).empty());
    EXPECT_EQ(database.loadServiceStats(one, "Web", 0).total, 1);
    EXPECT_EQ(database.loadServiceStats(two, "Web", 0).total, 2);
    EXPECT_EQ(database.loadHostUptime(one, 0), 100.0);
    EXPECT_EQ(database.loadHostUptime(two, 0), 0.0);
    // One roll-up row per host, so the upsert did not merge the two names into one.
    EXPECT_EQ(daily().size(), 2u);
}
