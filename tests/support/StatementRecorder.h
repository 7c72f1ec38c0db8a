#pragma once

// Records the text of every SQL statement that runs on the SQLite connections
// opened while it lives, in the order they run: the code under test keeps its
// connection to itself, so each new connection of the process gets SQLite's
// trace hook from an automatic extension. One recorder at a time; statements
// of connections that outlive it are no longer recorded. Header-only.

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <vector>

namespace qv::test {

class StatementRecorder {
public:
    struct Statement {
        sqlite3* connection;
        std::string sql;
    };

    StatementRecorder() {
        {
            std::lock_guard lock(mutex());
            current() = this;
        }
        // SQLite calls the entry point with the connection; void (*)(void)
        // is the type its interface takes for every entry point.
        sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&attach));
    }
    ~StatementRecorder() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)(void)>(&attach));
        std::lock_guard lock(mutex());
        current() = nullptr;
    }
    StatementRecorder(const StatementRecorder&) = delete;
    StatementRecorder& operator=(const StatementRecorder&) = delete;

    std::vector<Statement> statements() const {
        std::lock_guard lock(mutex());
        return recorded;
    }

    // The texts alone, of every connection.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Statement& statement : statements()) out.push_back(statement.sql);
        return out;
    }

    void clear() {
        std::lock_guard lock(mutex());
        recorded.clear();
    }

private:
    static std::mutex& mutex() {
        static std::mutex instance;
        return instance;
    }
    static StatementRecorder*& current() {
        static StatementRecorder* instance = nullptr;
        return instance;
    }

    static int attach(sqlite3* connection, char**, const sqlite3_api_routines*) {
        sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &onStatement, nullptr);
        return SQLITE_OK;
    }

    // For SQLITE_TRACE_STMT, p is the statement and x its text as written, or
    // a comment naming a trigger the statement fires ("-- ...").
    static int onStatement(unsigned, void*, void* p, void* x) {
        const char* text = static_cast<const char*>(x);
        if (text == nullptr || std::string(text).rfind("--", 0) == 0) return 0;
        std::lock_guard lock(mutex());
        if (current() != nullptr)
            current()->recorded.push_back({sqlite3_db_handle(static_cast<sqlite3_stmt*>(p)), text});
        return 0;
    }

    std::vector<Statement> recorded;
};

}  // namespace qv::test
