#pragma once

// A second, plain connection to a database file, for tests that inspect what
// the code under test wrote or change the file under it (drop a table, add a
// trigger, hold a write lock). Header-only; failures fail the current test.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

class SqliteConnection {
public:
    explicit SqliteConnection(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db);
        // The program under test may be writing a result at this moment:
        // wait for it rather than fail with "database is locked".
        sqlite3_busy_timeout(db, 10000);
    }
    ~SqliteConnection() { sqlite3_close(db); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return db; }

    // Runs SQL that must succeed.
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << "SQL failed: " << (error ? error : sqlite3_errmsg(db)) << "\n" << sql;
        sqlite3_free(error);
    }

    // Every row of a query, each column as text ("NULL" for NULL), joined by '|'.
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot prepare: " << sqlite3_errmsg(db) << "\n" << sql;
            return out;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                if (i) row += '|';
                const unsigned char* text = sqlite3_column_text(statement, i);
                if (text)
                    row.append(reinterpret_cast<const char*>(text),
                               static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
                else
                    row += "NULL";
            }
            out.push_back(row);
        }
        sqlite3_finalize(statement);
        return out;
    }

    // The first column of the first row as text ("" without a row).
    std::string text(const std::string& sql) {
        const auto all = rows(sql);
        if (all.empty()) return std::string();
        return all.front().substr(0, all.front().find('|'));
    }

    // The first column of the first row as a number (0 without a row or for NULL).
    std::int64_t integer(const std::string& sql) {
        const std::string value = text(sql);
        return value.empty() || value == "NULL" ? 0 : std::stoll(value);
    }

private:
    sqlite3* db = nullptr;
};

}  // namespace qv::test
