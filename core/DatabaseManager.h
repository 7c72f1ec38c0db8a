#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/ScanResult.h"
#include "core/Service.h"
#include "core/ServiceStats.h"
#include "core/Target.h"

struct sqlite3;

// The only owner of the connection to the SQLite file that keeps the service
// catalogue, the targets and the whole probe history. Created once and shared
// by std::shared_ptr; every public operation may be called from any thread and
// holds one recursive mutex for its whole run. Nothing here throws for an SQL
// failure: an operation answers false, an empty list, -1 or a record without
// data, and most failures write an Error log line ending in SQLite's message.
// A closed manager (never opened, or its open failed) answers the same way at
// once without a log line. Nothing is cached; the history is never deleted.
class DatabaseManager {
public:
    DatabaseManager();
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    // Opens or creates the file (UTF-8 path), closing an open connection
    // first; turns on WAL journaling and foreign keys.
    bool open(const std::string& path);
    void close();
    bool isOpen() const;
    // Creates the missing tables and indexes, then migrates an older file and
    // fills the derived tables from the history when they are empty.
    bool initialize();
    // Inserts the built-in catalogue; stored rows with the same protocol and
    // port are left as they are.
    bool seedDefaultServices();

    // Stored targets and services. A target is saved or updated as a whole or
    // not at all; its HTTP probe overrides are not stored.
    bool saveTarget(const Target& target);
    bool updateTarget(const std::string& oldHostname, const Target& target);
    bool removeTarget(const std::string& hostname);
    // Ordered by group name, then host name, byte-wise.
    std::vector<Target> loadTargets();
    bool insertService(const Service& service);
    // Matched by protocol and port; targets keep their own copies.
    bool deleteService(const Service& service);
    // Built-in services first, then by protocol text and port.
    std::vector<Service> loadServices();
    bool clearTargets();
    bool clearServices();
    // Replaces the whole catalogue and every target with the given ones in
    // one transaction: true when all of it was written, else nothing changed
    // (the scan history is never touched). Catalogue entries equal to an
    // earlier one are ignored, as by insertService.
    bool replaceConfiguration(const std::vector<Service>& services, const std::vector<Target>& targets);

    // Scan results. A save writes the history row, the latest result of the
    // probe (unless a newer one is stored) and the day's roll-up in one
    // transaction. Times are Unix seconds; since <= 0 means all time.
    bool saveScanResult(const ScanResult& result);
    std::vector<ScanResult> loadLatestScanResults();
    // Newest first, without details.
    std::vector<ScanResult> loadRecentScanResults(const std::string& hostname, const std::string& svcName,
                                                  std::int32_t limit);
    ServiceStats loadServiceStats(const std::string& hostname, const std::string& svcName, std::int64_t since);
    // Percentage 0..100 of available results over all services of the host,
    // -1 when there is none or on failure.
    double loadHostUptime(const std::string& hostname, std::int64_t since);
    // The same figure for each of the hosts, read in one statement.
    std::map<std::string, double> loadHostsUptime(const std::vector<std::string>& hostnames, std::int64_t since);

private:
    bool execute(const std::string& sql);
    std::string lastError();
    bool createTables();
    void migrate();
    void backfill();
    bool isTableEmpty(const char* table);
    bool insertTargetServices(const std::string& hostname, const std::vector<Service>& services);

    sqlite3* connection = nullptr;
    mutable std::recursive_mutex mutex;
};
