// The database under the load the program puts on it:
// - saveScanResult from 16 threads on an empty file and on a 10-million-row
//   history (results per second, and how long each save holds the manager's
//   lock), against raw SQLite inserts of the same rows, one transaction each,
//   through one connection shared by the same 16 threads;
// - the main window's uptime refresh (loadHostUptime for 100 hosts) and the
//   statistics window's loadServiceStats over each of its windows, on a
//   history of 20 million rows (100 hosts x 10 services, every 30 s, a week),
//   against the same questions answered by scanning the history;
// - the start-up cost of open, initialize and seed on the 10-million-row file;
// - loadTargets at start-up with 1000 targets of 5 services each, against the
//   same file without the index on target_services(hostname);
// - the history's bytes per stored result: a day of results saved one by one
//   with saveScanResult, in the order the engine saves them, as the file
//   holds them once closed (its write-ahead log checkpointed), with the share
//   of each table and index.
// The two big files come from the shared history fixture (bench/support).
// bench-libs: qv_core
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/history_fixture.h"
#include "core/DatabaseManager.h"
#include "core/Service.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using namespace qv::bench;

namespace {

constexpr int kSaveThreads = 16;
constexpr double kSaveSeconds = 3.0;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

struct SaveFigures {
    double resultsPerSecond = 0;
    double gapP50Ms = 0;  // time between consecutive completed saves, all threads merged
    double gapP99Ms = 0;
    double callP50Ms = 0;  // one call as its thread saw it, waiting for the lock included
    double callP99Ms = 0;
    std::size_t saves = 0;
};

// Runs save(thread, sequence) on kSaveThreads threads for kSaveSeconds. Every
// save holds one lock for its whole run, so with all threads waiting the gap
// between one save's end and the next one's end is the time the next one
// held the lock (plus the hand-over between threads).
SaveFigures runSaves(const std::function<bool(int, int)>& save) {
    std::vector<std::vector<std::int64_t>> ends(kSaveThreads);
    std::vector<std::vector<double>> calls(kSaveThreads);
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < kSaveThreads; ++t) {
        pool.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; !stop; ++i) {
                const auto begin = Clock::now();
                if (!save(t, i)) failed = true;
                const auto end = Clock::now();
                ends[t].push_back(end.time_since_epoch().count());
                calls[t].push_back(std::chrono::duration<double, std::milli>(end - begin).count());
            }
        });
    }
    const auto start = Clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(kSaveSeconds));
    stop = true;
    for (auto& thread : pool) thread.join();
    const double seconds = msSince(start) / 1000;
    if (failed) {
        std::fprintf(stderr, "a save failed\n");
        std::exit(1);
    }

    std::vector<std::int64_t> merged;
    std::vector<double> allCalls;
    for (int t = 0; t < kSaveThreads; ++t) {
        merged.insert(merged.end(), ends[t].begin(), ends[t].end());
        allCalls.insert(allCalls.end(), calls[t].begin(), calls[t].end());
    }
    std::sort(merged.begin(), merged.end());
    std::vector<double> gaps;
    for (std::size_t i = 1; i < merged.size(); ++i)
        gaps.push_back(static_cast<double>(merged[i] - merged[i - 1]) / 1e6);
    SaveFigures figures;
    figures.saves = merged.size();
    figures.resultsPerSecond = static_cast<double>(merged.size()) / seconds;
    figures.gapP50Ms = percentile(gaps, 0.50);
    figures.gapP99Ms = percentile(gaps, 0.99);
    figures.callP50Ms = percentile(allCalls, 0.50);
    figures.callP99Ms = percentile(allCalls, 0.99);
    return figures;
}

// The results the threads save: thread t probes its own host, round the ten
// services, one tick per pass, starting after the file's history.
ScanResult benchResult(int thread, int sequence, std::int64_t firstTick) {
    ScanResult result;
    result.hostname = "bench-" + std::to_string(thread);
    result.svcName = serviceName(sequence % kServicesPerHost);
    result.protocol = Protocol::TCP;
    result.port = static_cast<std::uint16_t>(8000 + sequence % kServicesPerHost);
    int status = 0;
    outcome(static_cast<std::uint64_t>(thread) * 1000003u + static_cast<std::uint64_t>(sequence), status,
            result.latencyMs);
    result.status = static_cast<ProbeStatus>(status);
    result.scannedAt = firstTick + (sequence / kServicesPerHost) * kPeriodSeconds;
    return result;
}

void printSaves(const char* what, const SaveFigures& f) {
    std::printf(
        "  %-44s %7.0f results/s  lock held p50 %.3f ms  p99 %.3f ms"
        "  (call p50 %.2f ms p99 %.2f ms, %zu saves)\n",
        what, f.resultsPerSecond, f.gapP50Ms, f.gapP99Ms, f.callP50Ms, f.callP99Ms, f.saves);
}

void benchSaves(const char* label, const fs::path& path, std::int64_t firstTick) {
    std::printf("saveScanResult from %d threads, %s:\n", kSaveThreads, label);
    {
        DatabaseManager database;
        if (!database.open(path.string()) || !database.initialize() || !database.seedDefaultServices()) std::exit(1);
        const SaveFigures figures =
            runSaves([&](int t, int i) { return database.saveScanResult(benchResult(t, i, firstTick)); });
        printSaves("DatabaseManager::saveScanResult", figures);
    }
    {
        // The peer: the history insert alone, one transaction per row, through
        // one connection that the threads share behind a mutex.
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
        execOrDie(db, "PRAGMA journal_mode=WAL;");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO scan_results (hostname, svc_name, protocol, port, status, latency_ms, "
                           "scanned_at, details) VALUES (?, ?, ?, ?, ?, ?, ?, ?);",
                           -1, &insert, nullptr);
        std::mutex mutex;
        const std::int64_t peerTick = firstTick + 1000000;
        const SaveFigures figures = runSaves([&](int t, int i) {
            const ScanResult r = benchResult(t, i, peerTick);
            const std::string protocol = protocolToString(r.protocol);
            std::lock_guard lock(mutex);
            if (sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
            sqlite3_bind_text(insert, 1, r.hostname.data(), static_cast<int>(r.hostname.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, r.svcName.data(), static_cast<int>(r.svcName.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, protocol.data(), static_cast<int>(protocol.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 4, r.port);
            sqlite3_bind_int(insert, 5, static_cast<int>(r.status));
            sqlite3_bind_int64(insert, 6, r.latencyMs);
            sqlite3_bind_int64(insert, 7, r.scannedAt);
            sqlite3_bind_text(insert, 8, r.details.data(), static_cast<int>(r.details.size()), SQLITE_TRANSIENT);
            const bool done = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
            return sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK && done;
        });
        sqlite3_finalize(insert);
        sqlite3_close(db);
        printSaves("raw SQLite insert, one transaction each", figures);
    }
}

void benchStartUp(const fs::path& cached) {
    const fs::path path = workingCopy(cached, "startup-10m");
    std::vector<double> runs;
    for (int i = 0; i < 7; ++i) {
        const auto start = Clock::now();
        DatabaseManager database;
        if (!database.open(path.string()) || !database.initialize() || !database.seedDefaultServices()) std::exit(1);
        runs.push_back(msSince(start));
    }
    std::printf("start-up on the 10-million-row file (open, initialize, seed):\n");
    std::printf("  every start                         median %.2f ms  max %.2f ms  (7 starts)\n", median(runs),
                *std::max_element(runs.begin(), runs.end()));

    // A start after a run that did not end cleanly: the run's write-ahead log
    // lies beside the file (here a connection that holds it with a change in
    // its log), and the whole file is checked before it is read.
    {
        sqlite3* held = nullptr;
        if (sqlite3_open(path.c_str(), &held) != SQLITE_OK) std::exit(1);
        execOrDie(held, "PRAGMA journal_mode=WAL; UPDATE services SET svc_name = svc_name;");
        if (!fs::exists(path.string() + "-wal")) std::exit(1);
        std::vector<double> checked;
        for (int i = 0; i < 3; ++i) {
            const auto start = Clock::now();
            DatabaseManager database;
            if (!database.open(path.string()) || !database.initialize() || !database.seedDefaultServices())
                std::exit(1);
            checked.push_back(msSince(start));
        }
        sqlite3_close(held);
        std::printf("  after an unclean end (log beside the file, checked first)  median %.0f ms  (3 starts)\n",
                    median(checked));
    }

    // A file written before the two added indexes existed: the first start
    // builds them, once.
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
    execOrDie(db, "DROP INDEX idx_scan_results_lookup_cover; DROP INDEX idx_scan_results_unavailable;");
    sqlite3_close(db);
    const auto start = Clock::now();
    {
        DatabaseManager database;
        if (!database.open(path.string()) || !database.initialize() || !database.seedDefaultServices()) std::exit(1);
    }
    std::printf("  first start of a file without the two added indexes (builds them once): %.1f s\n",
                msSince(start) / 1000);
    removeDatabase(path);
}

// Best of five runs of fn, in ms: the machine's other work only ever adds.
double bestOf5(const std::function<void()>& fn) {
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        fn();
        best = std::min(best, msSince(start));
    }
    return best;
}

void benchReads(const fs::path& path, std::int64_t ticks) {
    const std::int64_t now = kHistoryStart + ticks * kPeriodSeconds;
    DatabaseManager database;
    if (!database.open(path.string()) || !database.initialize()) std::exit(1);
    sqlite3* raw = nullptr;
    if (sqlite3_open(path.c_str(), &raw) != SQLITE_OK) std::exit(1);

    // Warm the page cache the way a running program has it.
    for (int h = 0; h < kHosts; ++h) database.loadHostUptime(hostName(h), now - 7 * kDay);

    std::printf("loadHostUptime for %d hosts on %lld rows (one uptime refresh of the main window):\n", kHosts,
                static_cast<long long>(ticks * kHosts * kServicesPerHost));
    const auto refresh = [&](std::int64_t since) {
        double sum = 0;
        for (int h = 0; h < kHosts; ++h) sum += database.loadHostUptime(hostName(h), since);
        if (sum <= 0) std::exit(1);
    };
    // The cost of a window depends on where in a UTC day it starts (the
    // history ends at midnight), so each window is measured starting at half
    // past every hour of its first day: the main window at every time of day.
    for (const auto& [label, length] : {std::pair<const char*, std::int64_t>{"last 24 hours", kDay},
                                        std::pair<const char*, std::int64_t>{"last 7 days", 7 * kDay}}) {
        std::vector<double> byHour;
        for (int hour = 0; hour < 24; ++hour) {
            const std::int64_t since = now - length + 1800 + hour * 3600;
            byHour.push_back(bestOf5([&] { refresh(since); }));
        }
        std::printf("  %-14s  median %6.1f ms  worst %6.1f ms  best %6.1f ms  (window start at each hour of the day)\n",
                    label, median(byHour), *std::max_element(byHour.begin(), byHour.end()),
                    *std::min_element(byHour.begin(), byHour.end()));
    }
    std::printf("  %-14s  %6.1f ms\n", "all time", bestOf5([&] { refresh(0); }));

    // The peer: the same count read from the history alone, through the
    // (hostname, scanned_at) index.
    const auto rawRefresh = [&](std::int64_t since) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT COUNT(*), SUM(CASE WHEN status = 0 THEN 1 ELSE 0 END) FROM scan_results "
                           "WHERE hostname = ? AND scanned_at >= ?;",
                           -1, &statement, nullptr);
        for (int h = 0; h < kHosts; ++h) {
            const std::string host = hostName(h);
            sqlite3_bind_text(statement, 1, host.data(), static_cast<int>(host.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(statement, 2, since);
            sqlite3_step(statement);
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
    };
    std::printf("  peer, the count over the history alone: 24 h %6.1f ms  7 days %7.1f ms\n",
                bestOf5([&] { rawRefresh(now - kDay); }), bestOf5([&] { rawRefresh(now - 7 * kDay); }));

    std::printf("loadServiceStats per call on the same file (50 probes of different hosts):\n");
    const auto statsOf = [&](std::int64_t since, std::vector<double>& perCall) {
        for (int i = 0; i < 50; ++i) {
            const auto start = Clock::now();
            const ServiceStats stats =
                database.loadServiceStats(hostName(i * 2), serviceName(i % kServicesPerHost), since);
            perCall.push_back(msSince(start));
            if (!stats.hasData) std::exit(1);
        }
    };
    const char* statsPeer =
        "SELECT   COUNT(*),   SUM(CASE WHEN status = 0 THEN 1 ELSE 0 END),   "
        "SUM(CASE WHEN status = 1 THEN 1 ELSE 0 END),   SUM(CASE WHEN status = 2 THEN 1 ELSE 0 END),   "
        "SUM(CASE WHEN status = 3 THEN 1 ELSE 0 END),   "
        "MIN(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms ELSE NULL END),   "
        "CAST(AVG(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms ELSE NULL END) AS INTEGER),   "
        "MAX(CASE WHEN status = 0 AND latency_ms >= 0 THEN latency_ms ELSE NULL END),   "
        "MAX(CASE WHEN status = 0 THEN scanned_at ELSE NULL END),   MAX(scanned_at) "
        "FROM scan_results INDEXED BY idx_scan_results_lookup_cover WHERE hostname = ? AND svc_name = ? AND scanned_at >= "
        "?;";
    for (const auto& [label, since] : {std::pair<const char*, std::int64_t>{"last hour", now - 3600},
                                       std::pair<const char*, std::int64_t>{"last 24 hours", now - kDay},
                                       std::pair<const char*, std::int64_t>{"last 7 days", now - 7 * kDay},
                                       std::pair<const char*, std::int64_t>{"all time", 0}}) {
        std::vector<double> perCall;
        statsOf(since, perCall);  // warm-up
        perCall.clear();
        statsOf(since, perCall);
        statsOf(since, perCall);
        // The statistics window fills one card per service of one host.
        const double card10 = bestOf5([&] {
            for (int s = 0; s < kServicesPerHost; ++s) {
                database.loadServiceStats(hostName(7), serviceName(s), since);
                database.loadRecentScanResults(hostName(7), serviceName(s), 60);
            }
        });
        std::printf(
            "  %-14s  median %6.2f ms  p99 %6.2f ms  max %6.2f ms per call;"
            "  10 cards with 60 recent each %6.1f ms",
            label, median(perCall), percentile(perCall, 0.99), *std::max_element(perCall.begin(), perCall.end()),
            card10);
        if (since > 0) {
            const double peer =
                bestOf5([&] {
                    sqlite3_stmt* statement = nullptr;
                    sqlite3_prepare_v2(raw, statsPeer, -1, &statement, nullptr);
                    for (int i = 0; i < 10; ++i) {
                        const std::string host = hostName(i * 2), service = serviceName(i);
                        sqlite3_bind_text(statement, 1, host.data(), static_cast<int>(host.size()), SQLITE_TRANSIENT);
                        sqlite3_bind_text(statement, 2, service.data(), static_cast<int>(service.size()),
                                          SQLITE_TRANSIENT);
                        sqlite3_bind_int64(statement, 3, since);
                        sqlite3_step(statement);
                        sqlite3_reset(statement);
                    }
                    sqlite3_finalize(statement);
                }) /
                10;
            std::printf(";  peer through the per-host index and the table rows %6.2f ms per call", peer);
        }
        std::printf("\n");
    }
    sqlite3_close(raw);
}

void benchLoadTargets() {
    constexpr int kTargets = 1000;
    constexpr int kServicesEach = 5;
    const fs::path path = cacheFolder() / "targets-1000.db";
    removeDatabase(path);
    DatabaseManager database;
    if (!database.open(path.string()) || !database.initialize()) std::exit(1);
    for (int t = 0; t < kTargets; ++t) {
        Target target;
        target.hostname = "host-" + std::to_string(t) + ".example";
        target.ipAddress = "10.0." + std::to_string(t / 256) + "." + std::to_string(t % 256);
        for (int s = 0; s < kServicesEach; ++s)
            target.addService(Service("Service " + std::to_string(s), Protocol::TCP, 1000 + s, false));
        if (!database.saveTarget(target)) std::exit(1);
    }
    const auto load = [&] {
        if (database.loadTargets().size() != static_cast<std::size_t>(kTargets)) std::exit(1);
    };
    load();  // warm the page cache
    const double indexed = bestOf5(load);

    // The same file as one written before the index existed.
    sqlite3* raw = nullptr;
    if (sqlite3_open(path.c_str(), &raw) != SQLITE_OK) std::exit(1);
    execOrDie(raw, "DROP INDEX idx_target_services_hostname;");
    sqlite3_close(raw);
    load();
    const double unindexed = bestOf5(load);
    std::printf("loadTargets, %d targets of %d services each (start-up):\n", kTargets, kServicesEach);
    std::printf("  %7.1f ms;  peer, the same file without the index on target_services(hostname) %7.1f ms\n", indexed,
                unindexed);
    removeDatabase(path);
}

// One shape of monitored hosts: names, and the services each one carries.
struct HistoryShape {
    const char* label;
    std::function<std::string(int)> hostname;
    std::vector<Service> services;
    // The details a result of service s carries when it is available.
    std::function<std::string(int)> details;
};

// Saves ticks passes of every service of every target through the manager
// into a fresh file under folder, closes it (which checkpoints the log into
// the file) and prints the file's bytes per result and each b-tree's share.
void benchHistoryBytes(const fs::path& folder, const HistoryShape& shape, int targets, int ticks) {
    const fs::path path = folder / "bytes.db";
    removeDatabase(path);
    const auto start = Clock::now();
    std::int64_t saved = 0;
    {
        DatabaseManager database;
        if (!database.open(path.string()) || !database.initialize() || !database.seedDefaultServices()) std::exit(1);
        std::vector<std::string> hosts;
        for (int t = 0; t < targets; ++t) hosts.push_back(shape.hostname(t));
        for (int tick = 0; tick < ticks; ++tick) {
            for (int t = 0; t < targets; ++t) {
                for (std::size_t s = 0; s < shape.services.size(); ++s) {
                    const Service& service = shape.services[s];
                    ScanResult result;
                    result.hostname = hosts[t];
                    result.svcName = service.name;
                    result.protocol = service.protocol;
                    result.port = service.port;
                    int status = 0;
                    outcome(static_cast<std::uint64_t>(saved), status, result.latencyMs);
                    result.status = static_cast<ProbeStatus>(status);
                    result.scannedAt = kHistoryStart + tick * kPeriodSeconds;
                    if (status == 0) result.details = shape.details(static_cast<int>(s));
                    if (!database.saveScanResult(result)) std::exit(1);
                    ++saved;
                }
            }
        }
    }
    const double seconds = msSince(start) / 1000;
    const auto fileBytes = static_cast<double>(fs::file_size(path));
    if (fs::exists(path.string() + "-wal")) {
        std::fprintf(stderr, "the write-ahead log was not checkpointed\n");
        std::exit(1);
    }
    std::printf("  %-40s %6.1f bytes per result  (%lld results, %d targets x %zu services, file %.1f MB, %.0f s)\n",
                shape.label, fileBytes / static_cast<double>(saved), static_cast<long long>(saved), targets,
                shape.services.size(), fileBytes / 1e6, seconds);

    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT name, SUM(pgsize), SUM(pgsize - unused) FROM dbstat GROUP BY name "
                           "ORDER BY SUM(pgsize) DESC;",
                           -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto bytes = static_cast<double>(sqlite3_column_int64(statement, 1));
            if (bytes / static_cast<double>(saved) < 0.5) continue;
            const auto used = static_cast<double>(sqlite3_column_int64(statement, 2));
            std::printf("    %-36s %6.1f bytes per result  (pages %3.0f %% full)\n",
                        reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                        bytes / static_cast<double>(saved), used * 100 / bytes);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    removeDatabase(path);
}

void benchHistoryBytes() {
    // Nothing here depends on the disk's syncs, which only make the saves
    // slow: the file goes to a memory file system when there is one.
    const fs::path folder = fs::is_directory("/dev/shm")
                                ? fs::path("/dev/shm") / ("qv-bytes-" + std::to_string(::getpid()))
                                : cacheFolder() / "bytes";
    fs::create_directories(folder);
    constexpr int kTargets = 100;
    constexpr int kTicksPerDay = static_cast<int>(kDay / kPeriodSeconds);
    std::printf("history bytes per stored result, one day of results every %lld s (goal: at most 125):\n",
                static_cast<long long>(kPeriodSeconds));
    // A user's hosts: addresses and names of a small network, each with the
    // catalogue's common services.
    const HistoryShape office{
        "office hosts, catalogue services",
        [](int t) {
            return t % 2 == 0 ? "192.168.1." + std::to_string(10 + t / 2)
                              : "srv-" + std::to_string(t / 2) + ".office.example";
        },
        {Service("ICMP Ping", Protocol::ICMP, 0, false), Service("SSH", Protocol::TCP, 22, false),
         Service("HTTPS", Protocol::TCP, 443, false), makeHttpProbeService("HTTP Probe", 80, 200),
         Service("DNS", Protocol::UDP, 53, false)},
        [](int s) { return s == 3 ? std::string("HTTP:200") : std::string(); },
    };
    benchHistoryBytes(folder, office, kTargets, kTicksPerDay);
    // The names of the shared history fixture.
    HistoryShape fixture{"host-000 x svc-0 (the fixture's names)",
                         [](int t) { return hostName(t); },
                         {},
                         [](int) { return std::string(); }};
    for (int s = 0; s < kServicesPerHost / 2; ++s)
        fixture.services.push_back(Service(serviceName(s), Protocol::TCP, static_cast<std::uint16_t>(8000 + s), false));
    benchHistoryBytes(folder, fixture, kTargets, kTicksPerDay);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace

// With no argument every part runs; "saves", "startup", "targets", "reads" or "bytes" picks parts.
int main(int argc, char** argv) {
    const auto wanted = [argc, argv](const char* part) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == part) return true;
        return false;
    };
    std::printf("cache folder %s\n", cacheFolder().c_str());
    // The big files are built (once) only when a part that reads them runs.
    const auto history10m = [] { return historyFile("history-10m", kTicks10M); };
    const auto history20m = [] { return historyFile("history-20m", kTicks20M); };

    if (wanted("saves")) {
        const fs::path empty = cacheFolder() / "empty.db";
        removeDatabase(empty);
        benchSaves("empty file", empty, kHistoryStart);
        removeDatabase(empty);
    }
    if (wanted("saves")) {
        const fs::path copy = workingCopy(history10m(), "saves-10m");
        benchSaves("10-million-row file", copy, kHistoryStart + kTicks10M * kPeriodSeconds);
        removeDatabase(copy);
    }
    if (wanted("startup")) benchStartUp(history10m());
    if (wanted("targets")) benchLoadTargets();
    if (wanted("reads")) benchReads(history20m(), kTicks20M);
    if (wanted("bytes")) benchHistoryBytes();
    return 0;
}
