#pragma once

// The scan history the benchmarks share: 100 hosts ("host-000".."host-099")
// x 10 services ("svc-0".."svc-9", TCP ports 8000..8009), one probe each every
// 30 s from 2026-01-01 00:00:00 UTC (or a later first pass), about 96 % of
// them available. Files are
// built once, with batched inserts, into a cache folder under the build tree
// (QV_BENCH_CACHE overrides it) and reused by later runs of any benchmark.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace qv::bench {

constexpr int kHosts = 100;
constexpr int kServicesPerHost = 10;
constexpr std::int64_t kPeriodSeconds = 30;
constexpr std::int64_t kDay = 86400;
// The first tick of every generated history: 2026-01-01 00:00:00 UTC.
constexpr std::int64_t kHistoryStart = 1767225600;
// Scan passes of the two standard files.
constexpr std::int64_t kTicks10M = 10080;  // 3.5 days: 10 080 000 rows
constexpr std::int64_t kTicks20M = 20160;  // 7 days: 20 160 000 rows
// The first pass of a history that starts, and so ends, at noon UTC.
constexpr std::int64_t kNoonHistoryStart = kHistoryStart + kDay / 2;

std::string hostName(int host);
std::string serviceName(int service);
// A fixed pseudo-random outcome for one probe of one tick.
void outcome(std::uint64_t key, int& status, std::int64_t& latencyMs);
// Runs SQL or ends the program with SQLite's message.
void execOrDie(sqlite3* db, const char* sql);
// Removes a database file with its journal, write-ahead log and shared memory.
void removeDatabase(const std::filesystem::path& path);
std::filesystem::path cacheFolder();
// The cached history of `ticks` passes named `name`, built when missing, its
// first pass at `firstTick` (Unix seconds).
std::filesystem::path historyFile(const std::string& name, std::int64_t ticks, std::int64_t firstTick = kHistoryStart);
// A private copy of a cached file for a benchmark that writes to it.
std::filesystem::path workingCopy(const std::filesystem::path& source, const std::string& name);

}  // namespace qv::bench
