/*
 * Builds large, repeatable scan histories as SQLite files and keeps them in a cache folder.
 * historyFile lets DatabaseManager create the schema, loads the rows through a plain SQLite
 * connection with the indexes dropped, then starts the manager again to finish the file. A marker
 * beside each database tells whether its build ran to the end and with which parameters; it is
 * removed first and written last. Benchmarks that write take a workingCopy, so the cached file
 * stays as built. A failing SQL step ends the program.
 */
#include "bench/support/history_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "core/DatabaseManager.h"

namespace fs = std::filesystem;

namespace qv::bench {

namespace {

// Bump when the generated content changes, so stale cache files are rebuilt.
constexpr int kCacheVersion = 2;

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::string hostName(int host) {
    char name[16];
    std::snprintf(name, sizeof name, "host-%03d", host);
    return name;
}

std::string serviceName(int service) { return "svc-" + std::to_string(service); }

// A fixed pseudo-random outcome for one probe of one tick: about 96 % available.
void outcome(std::uint64_t key, int& status, std::int64_t& latencyMs) {
    // Shifts and multiplications spread neighbouring keys over the whole range, while the same key
    // gives the same outcome in every build.
    key = (key ^ (key >> 33)) * 0xff51afd7ed558ccdULL;
    key = (key ^ (key >> 33)) * 0xc4ceb9fe1a85ec53ULL;
    key ^= key >> 33;
    const int roll = static_cast<int>(key % 100);
    // Of the rolls 0 to 99, 0 to 95 give status 0, 96 and 97 give 1, 98 gives 2 and 99 gives 3. A
    // latency from 0 to 199 goes with status 0; the others carry -1.
    status = roll < 96 ? 0 : roll < 98 ? 1 : roll < 99 ? 2 : 3;
    latencyMs = status == 0 ? static_cast<std::int64_t>((key >> 8) % 200) : -1;
}

void execOrDie(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "SQL failed: %s\n%s\n", error ? error : sqlite3_errmsg(db), sql);
        std::exit(1);
    }
}

void removeDatabase(const fs::path& path) {
    // Absent files are no error here. The side files must go too, because SQLite could apply a
    // leftover journal or log to a new database of the same name.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path.string() + suffix);
}

fs::path cacheFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* override = std::getenv("QV_BENCH_CACHE"); override && *override) return override;
    // The program lives in <build>/bench/.
    return fs::read_symlink("/proc/self/exe").parent_path() / "database-cache";
}

// A history of `ticks` scan passes over every probe, as the manager would
// have written it: the schema comes from the manager, the history rows are
// inserted in batches without indexes, and a second start of the manager
// builds the indexes and fills the latest results and the daily roll-ups
// from the history (its backfill of an older file).
fs::path historyFile(const std::string& name, std::int64_t ticks, std::int64_t firstTick) {
    const fs::path folder = cacheFolder();
    fs::create_directories(folder);
    const fs::path path = folder / (name + ".db");
    const fs::path marker = folder / (name + ".complete");
    // Files of the usual first pass keep the marker they always had.
    std::string expected = std::to_string(kCacheVersion) + " " + std::to_string(ticks);
    // 10080 ticks from the usual start give "2 10080"; from noon they give "2 10080 from
    // 1767268800". A different tick count, start or cache version thus forces a rebuild.
    if (firstTick != kHistoryStart) expected += " from " + std::to_string(firstTick);
    {
        std::ifstream in(marker);
        std::string found;
        std::getline(in, found);
        if (found == expected && fs::exists(path)) return path;
    }
    std::printf("  building %s (%lld rows), once...\n", path.c_str(),
                static_cast<long long>(ticks * kHosts * kServicesPerHost));
    std::fflush(stdout);
    // From here until the marker is written again, an interrupted build is recognised as
    // incomplete and the next run starts over.
    fs::remove(marker);
    removeDatabase(path);
    const auto start = std::chrono::steady_clock::now();
    {
        DatabaseManager database;
        if (!database.open(path.string()) || !database.initialize() || !database.seedDefaultServices()) std::exit(1);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
    // With synchronous off a power cut can damage the file, which is acceptable because the marker
    // is not there yet. The negative cache size counts KiB, so this is 256 MiB.
    execOrDie(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144;");
    std::vector<std::string> indexes;
    {
        sqlite3_stmt* list = nullptr;
        // Indexes without SQL text are the ones SQLite makes for constraints; they cannot be
        // dropped. The names are collected before the first DROP, since dropping while this query
        // is still open would fail.
        sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'scan_results' "
                           "AND sql IS NOT NULL;",
                           -1, &list, nullptr);
        while (sqlite3_step(list) == SQLITE_ROW)
            indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        sqlite3_finalize(list);
    }
    for (const std::string& index : indexes) execOrDie(db, ("DROP INDEX " + index + ";").c_str());
    execOrDie(db, "DELETE FROM latest_scan_results; DELETE FROM scan_daily;");

    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO scan_results (hostname, svc_name, protocol, port, status, latency_ms, scanned_at, "
                       "details) VALUES (?, ?, 'TCP', ?, ?, ?, ?, '');",
                       -1, &insert, nullptr);
    std::vector<std::string> hosts, services;
    for (int h = 0; h < kHosts; ++h) hosts.push_back(hostName(h));
    for (int s = 0; s < kServicesPerHost; ++s) services.push_back(serviceName(s));
    execOrDie(db, "BEGIN;");
    for (std::int64_t tick = 0; tick < ticks; ++tick) {
        // The first batch holds ticks 0 to 498, later ones 500 ticks, or 500 000 rows. One
        // transaction per row would be far slower.
        if (tick % 500 == 499) execOrDie(db, "COMMIT; BEGIN;");
        const std::int64_t scannedAt = firstTick + tick * kPeriodSeconds;
        for (int h = 0; h < kHosts; ++h) {
            for (int s = 0; s < kServicesPerHost; ++s) {
                int status = 0;
                std::int64_t latency = -1;
                // The key is the row's running number: tick 2, host 3, service 4 gives (2 * 100 +
                // 3) * 10 + 4 = 2034. It leaves out firstTick, so histories with different starts
                // have the same outcomes at shifted times.
                outcome(static_cast<std::uint64_t>((tick * kHosts + h) * kServicesPerHost + s), status, latency);
                // SQLITE_STATIC makes SQLite keep the pointer without copying, so both name lists
                // are filled before the loop and not changed during it.
                sqlite3_bind_text(insert, 1, hosts[h].c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 2, services[s].c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int(insert, 3, 8000 + s);
                sqlite3_bind_int(insert, 4, status);
                sqlite3_bind_int64(insert, 5, latency);
                sqlite3_bind_int64(insert, 6, scannedAt);
                if (sqlite3_step(insert) != SQLITE_DONE) std::exit(1);
                sqlite3_reset(insert);
            }
        }
    }
    execOrDie(db, "COMMIT;");
    // sqlite3_close refuses to close a connection that still has an open statement.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    const double loadMs = msSince(start);

    const auto indexStart = std::chrono::steady_clock::now();
    {
        DatabaseManager database;
        if (!database.open(path.string()) || !database.initialize()) std::exit(1);
    }
    std::printf("  built in %.0f s (rows %.0f s; indexes and backfill by the first start %.0f s)\n",
                msSince(start) / 1000, loadMs / 1000, msSince(indexStart) / 1000);
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(marker) << expected << "\n";
    return path;
}

// A private copy of a cached file for a benchmark that writes.
fs::path workingCopy(const fs::path& source, const std::string& name) {
    const fs::path copy = source.parent_path() / (name + ".db");
    // copy_file throws when the target exists, so an earlier copy is removed first. For the same
    // reason the name must differ from that of the source, which lies in the same folder.
    removeDatabase(copy);
    fs::copy_file(source, copy);
    return copy;
}

}  // namespace qv::bench
