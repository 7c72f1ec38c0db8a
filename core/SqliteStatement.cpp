#include "core/SqliteStatement.h"

#include <sqlite3.h>

namespace qv {

SqliteStatement::SqliteStatement(sqlite3* connection, const char* sql) {
    if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) != SQLITE_OK) {
        // SQLite sets the handle to null on failure already; finalizing a
        // null handle is harmless, so this only makes the intent plain.
        sqlite3_finalize(statement);
        statement = nullptr;
    }
}

SqliteStatement::SqliteStatement(sqlite3* connection, const std::string& sql)
    : SqliteStatement(connection, sql.c_str()) {}

SqliteStatement::~SqliteStatement() { finalize(); }

void SqliteStatement::bindText(int index, const std::string& text) {
    // With its length: a text may hold a NUL byte, and everything after it
    // belongs to the value as much as what comes before.
    sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::bindInt(int index, std::int32_t value) { sqlite3_bind_int(statement, index, value); }

void SqliteStatement::bindInt64(int index, std::int64_t value) {
    sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(value));
}

void SqliteStatement::bindNull(int index) { sqlite3_bind_null(statement, index); }

int SqliteStatement::step() { return statement ? sqlite3_step(statement) : SQLITE_MISUSE; }

void SqliteStatement::finalize() {
    if (statement) {
        sqlite3_finalize(statement);
        // Clearing the handle keeps the destructor from finalizing it a second time.
        statement = nullptr;
    }
}

std::string SqliteStatement::columnText(int column) const {
    // The text is asked for before its size, because this call may convert the value and the size
    // must be that of the converted text.
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (!text) return std::string();
    const auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    return std::string(reinterpret_cast<const char*>(text), length);
}

std::int32_t SqliteStatement::columnInt(int column) const { return sqlite3_column_int(statement, column); }

std::int64_t SqliteStatement::columnInt64(int column) const { return sqlite3_column_int64(statement, column); }

bool SqliteStatement::columnIsNull(int column) const { return sqlite3_column_type(statement, column) == SQLITE_NULL; }

int SqliteStatement::columnCount() const { return sqlite3_column_count(statement); }

}  // namespace qv
