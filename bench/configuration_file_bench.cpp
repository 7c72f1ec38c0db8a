// bench-libs: qv_core
// Exporting and importing a configuration of 1000 targets with 5 services
// each, against the goal of one second end to end. The import is what the
// main window runs between the file dialog and the engine's restart: the
// file read and checked, then the target store and the database replaced in
// one transaction, whose share is shown beside the whole. The peer is raw
// SQLite writing the same rows in one transaction with reused statements.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/DatabaseManager.h"
#include "core/TargetStore.h"
#include "core/configuration_file.h"

namespace fs = std::filesystem;

namespace {

// All three benchmarks share these counts, so they work on the same volume: 5 services, 1000
// targets and 1000 x 5 = 5000 service entries within targets. Items processed count targets, not
// rows, so the rates of the three compare directly.
constexpr int kTargets = 1000;
constexpr int kServicesPerTarget = 5;

// Yields "Service 0" on port 8000 up to "Service 4" on port 8004. The names matter beyond this
// function, since targets() keys an override by the first one.
std::vector<Service> catalogue() {
    std::vector<Service> services;
    for (int s = 0; s < kServicesPerTarget; ++s) {
        services.emplace_back("Service " + std::to_string(s), Protocol::TCP, static_cast<std::uint16_t>(8000 + s),
                              false);
    }
    return services;
}

std::vector<Target> targets() {
    std::vector<Target> list;
    for (int i = 0; i < kTargets; ++i) {
        Target target;
        target.hostname = "host-" + std::to_string(i) + ".monitored.example";
        // Splits the index over the last two octets to keep addresses distinct and valid: target
        // 999 gets 999 / 256 = 3 and 999 % 256 = 231, so 10.0.3.231.
        target.ipAddress = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        target.description = "Benchmark target number " + std::to_string(i);
        target.group = "group " + std::to_string(i % 10);
        target.services = catalogue();
        // The key has to equal the name catalogue() builds for s = 0; operator[] would silently
        // create an entry for any other name.
        target.httpProbeOverrides["Service 0"].expectedStatus = 204;
        list.push_back(std::move(target));
    }
    return list;
}

// A private folder for the files, removed at exit.
const fs::path& folder() {
    // A function-local static is built on the first call and destroyed at normal exit.
    // std::abort() skips that destructor, so a run that aborts leaves its folder behind.
    static const struct Folder {
        fs::path path;
        Folder() {
            std::string pattern = (fs::temp_directory_path() / "qv-config-bench-XXXXXX").string();
            // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
            // pattern holds the real folder name afterwards.
            if (::mkdtemp(pattern.data()) == nullptr) std::abort();
            path = pattern;
        }
        ~Folder() {
            // With an error code, a failed removal is not thrown out of the destructor, which
            // would terminate the program.
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } folder;
    return folder.path;
}

std::shared_ptr<DatabaseManager> openDatabase(const std::string& name) {
    auto database = std::make_shared<DatabaseManager>();
    // The short circuit runs initialize() only once open() has succeeded.
    if (!database->open((folder() / name).string()) || !database->initialize()) std::abort();
    return database;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ExportConfiguration(benchmark::State& state) {
    const std::vector<Service> services = catalogue();
    const std::vector<Target> list = targets();
    const std::string path = (folder() / "export.json").string();
    for (auto _ : state) saveConfiguration(path, services, list);
    // Read after the loop, so it adds nothing to the measured time. Each iteration saves the same
    // lists to the same path, so one size stands for them all.
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_ExportConfiguration)->Unit(benchmark::kMillisecond);

void BM_ImportConfiguration(benchmark::State& state) {
    const std::string path = (folder() / "import.json").string();
    saveConfiguration(path, catalogue(), targets());
    // The library may call this function several times while it settles on an iteration count. The
    // file name is fixed, so a later call starts on the rows an earlier one stored.
    const std::shared_ptr<DatabaseManager> database = openDatabase("import.db");
    TargetStore store;
    store.setDatabase(database);

    double transactionMs = 0.0;
    double totalMs = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Configuration configuration = loadConfiguration(path);
        // Splits the iteration: reading the file falls before this point and counts only in
        // totalMs, while replaceAll counts in both sums.
        const auto stored = std::chrono::steady_clock::now();
        if (!store.replaceAll(database, configuration.services, configuration.targets)) std::abort();
        transactionMs += millisecondsSince(stored);
        totalMs += millisecondsSince(start);
    }
    state.counters["transaction_ms"] = benchmark::Counter(transactionMs, benchmark::Counter::kAvgIterations);
    // A ratio of two sums needs no averaging over iterations: 700 ms of 1000 ms over 10 iterations
    // gives a share of 70, while transaction_ms shows 70 per iteration. The test avoids dividing
    // by zero.
    state.counters["transaction_share_pct"] = totalMs > 0 ? transactionMs * 100.0 / totalMs : 0.0;
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_ImportConfiguration)->Unit(benchmark::kMillisecond);

// The peer: the same rows written by raw SQLite in one transaction, each
// statement compiled once and reset between rows.
void BM_RawSqliteReplacePeer(benchmark::State& state) {
    // The manager creates the tables first, because preparing the inserts below fails on tables
    // that do not exist.
    const std::shared_ptr<DatabaseManager> schema = openDatabase("peer.db");
    sqlite3* db = nullptr;
    if (sqlite3_open((folder() / "peer.db").c_str(), &db) != SQLITE_OK) std::abort();
    // SQLite keeps this setting per connection, so it has to be set on this one, and outside a
    // transaction, where it would have no effect.
    sqlite3_exec(db, "PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
    const std::vector<Service> services = catalogue();
    const std::vector<Target> list = targets();

    sqlite3_stmt* insertService = nullptr;
    sqlite3_stmt* insertTarget = nullptr;
    sqlite3_stmt* insertTargetService = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR IGNORE INTO services (svc_name, protocol, port, http_expected_status, is_default) "
                       "VALUES (?, ?, ?, ?, ?);",
                       -1, &insertService, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO targets (hostname, ip_address, description, enabled, scan_period, "
                       "alarm_mode, group_name) VALUES (?, ?, ?, ?, ?, ?, ?);",
                       -1, &insertTarget, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO target_services (hostname, svc_name, protocol, port, http_expected_status) "
                       "VALUES (?, ?, ?, ?, ?);",
                       -1, &insertTargetService, nullptr);
    // A finished insert returns SQLITE_DONE. The reset must come before the next row's binds,
    // which SQLite refuses on a statement that has been stepped and not reset.
    const auto run = [](sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) std::abort();
        sqlite3_reset(statement);
    };

    for (auto _ : state) {
        // IMMEDIATE takes the write lock at the start instead of at the first write. Rows that
        // refer to a target go before the targets themselves, and the deletes are timed as part of
        // the replacement.
        sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM target_services; DELETE FROM targets; DELETE FROM services;",
                     nullptr, nullptr, nullptr);
        for (const Service& service : services) {
            // SQLITE_TRANSIENT makes SQLite copy the text; the literal "TCP" outlives the
            // statement, so SQLITE_STATIC spares that copy.
            sqlite3_bind_text(insertService, 1, service.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insertService, 2, "TCP", -1, SQLITE_STATIC);
            sqlite3_bind_int(insertService, 3, service.port);
            sqlite3_bind_int(insertService, 4, service.httpExpectedStatus);
            sqlite3_bind_int(insertService, 5, 0);
            run(insertService);
        }
        for (const Target& target : list) {
            sqlite3_bind_text(insertTarget, 1, target.hostname.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insertTarget, 2, target.ipAddress.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insertTarget, 3, target.description.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insertTarget, 4, 1);
            sqlite3_bind_int(insertTarget, 5, target.scanPeriod);
            sqlite3_bind_int(insertTarget, 6, target.alarmModeOverride);
            sqlite3_bind_text(insertTarget, 7, target.group.c_str(), -1, SQLITE_TRANSIENT);
            // The target's row goes in before the target_services rows that carry its hostname.
            run(insertTarget);
            for (const Service& service : target.services) {
                sqlite3_bind_text(insertTargetService, 1, target.hostname.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insertTargetService, 2, service.name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insertTargetService, 3, "TCP", -1, SQLITE_STATIC);
                sqlite3_bind_int(insertTargetService, 4, service.port);
                sqlite3_bind_int(insertTargetService, 5, service.httpExpectedStatus);
                run(insertTargetService);
            }
        }
        // One commit covers 5 + 1000 + 5000 = 6005 inserts and lies inside the timed loop, so its
        // cost is counted once per iteration.
        if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    }
    // Statements are finalized before the close, since sqlite3_close returns SQLITE_BUSY and keeps
    // the connection open while any remain.
    sqlite3_finalize(insertService);
    sqlite3_finalize(insertTarget);
    sqlite3_finalize(insertTargetService);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_RawSqliteReplacePeer)->Unit(benchmark::kMillisecond);

}  // namespace

// Expands to main(), so it stands outside the unnamed namespace; it runs the benchmarks that the
// BENCHMARK lines registered.
BENCHMARK_MAIN();
