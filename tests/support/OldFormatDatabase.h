/*
 * Creates the old tables through one SqliteConnection, seeds one target with a service in both
 * service tables, then copies the caller's rows into scan_results with a single prepared insert
 * inside one transaction. The connection closes when the function returns, so it holds no lock on
 * the file afterwards. SQL errors are reported through ADD_FAILURE, which marks the current test
 * as failed but lets the function run on.
 */
#pragma once

// Builds a database file as the program's first versions left it: the targets
// table without enabled, scan_period, alarm_mode and group_name; services and
// target_services without http_expected_status; scan_results without details
// and with its one index of a probe's results by time; no latest_scan_results
// and no scan_daily. Header-only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/SqliteConnection.h"

namespace qv::test {

// One scan_results row, its fields in the order of the insert's seven parameters. The row id is
// left to SQLite, so ids in a new file follow the order of the vector, starting at 1.
struct OldHistoryRow {
    // Need not name a row of targets: scan_results declares no foreign key.
    std::string hostname;
    std::string svcName;
    std::string protocol;
    int port;
    int status;
    std::int64_t latencyMs;
    std::int64_t scannedAt;
};

// The path must not already hold these tables, since the CREATE statements have no IF NOT EXISTS.
// With an empty history scan_results stays empty, but the target and service rows are still
// written.
inline void writeOldFormatDatabase(const std::filesystem::path& path, const std::vector<OldHistoryRow>& history) {
    SqliteConnection db(path);
    // sqlite3_exec stops at the first statement that fails, so the order counts: the targets row
    // goes in before the target_services row that refers to it, which also holds with foreign key
    // enforcement on.
    db.exec(R"sql(
        CREATE TABLE targets (
            hostname TEXT PRIMARY KEY,
            ip_address TEXT NOT NULL DEFAULT '',
            description TEXT NOT NULL DEFAULT ''
        );
        CREATE TABLE target_services (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            hostname TEXT NOT NULL,
            svc_name TEXT NOT NULL DEFAULT '',
            protocol TEXT NOT NULL DEFAULT 'ICMP',
            port INTEGER NOT NULL DEFAULT 0,
            FOREIGN KEY (hostname) REFERENCES targets(hostname) ON DELETE CASCADE
        );
        CREATE TABLE services (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            svc_name TEXT NOT NULL DEFAULT '',
            protocol TEXT NOT NULL DEFAULT 'ICMP',
            port INTEGER NOT NULL DEFAULT 0,
            is_default INTEGER NOT NULL DEFAULT 0,
            UNIQUE(protocol, port)
        );
        CREATE TABLE scan_results (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            hostname TEXT NOT NULL,
            svc_name TEXT NOT NULL,
            protocol TEXT NOT NULL DEFAULT 'ICMP',
            port INTEGER NOT NULL DEFAULT 0,
            status INTEGER NOT NULL DEFAULT 0,
            latency_ms INTEGER NOT NULL DEFAULT -1,
            scanned_at INTEGER NOT NULL
        );
        CREATE INDEX idx_scan_results_lookup ON scan_results (hostname, svc_name, scanned_at);
        INSERT INTO targets (hostname, ip_address, description) VALUES ('old.example', '10.0.0.1', 'kept');
        INSERT INTO target_services (hostname, svc_name, protocol, port) VALUES ('old.example', 'Web', 'TCP', 8080);
        INSERT INTO services (svc_name, protocol, port, is_default) VALUES ('Web', 'TCP', 8080, 0);
    )sql");
    // Prepared only now because preparing needs the table to exist.
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       "INSERT INTO scan_results (hostname, svc_name, protocol, port, status, latency_ms, scanned_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?);",
                       -1, &insert, nullptr);
    // Outside a transaction SQLite would commit every insert on its own, which is slow for a long
    // history.
    db.exec("BEGIN;");
    for (const OldHistoryRow& row : history) {
        // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy of the text.
        sqlite3_bind_text(insert, 1, row.hostname.data(), static_cast<int>(row.hostname.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, row.svcName.data(), static_cast<int>(row.svcName.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, row.protocol.data(), static_cast<int>(row.protocol.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, row.port);
        sqlite3_bind_int(insert, 5, row.status);
        sqlite3_bind_int64(insert, 6, row.latencyMs);
        sqlite3_bind_int64(insert, 7, row.scannedAt);
        // An insert returns no rows, so SQLITE_DONE is its success code. A row that fails is
        // reported and the loop goes on with the next.
        if (sqlite3_step(insert) != SQLITE_DONE) ADD_FAILURE() << "old history insert: " << sqlite3_errmsg(db.handle());
        // A stepped statement must be reset before it can be bound again.
        sqlite3_reset(insert);
    }
    // Must come before the connection closes: sqlite3_close refuses while a statement is still
    // open.
    sqlite3_finalize(insert);
    db.exec("COMMIT;");
}

}  // namespace qv::test
