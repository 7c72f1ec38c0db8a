#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

// One compiled SQLite statement that is finalized when the object goes out of
// scope, on every path (early returns and exceptions included): a statement
// left unfinalized would make sqlite3_close fail. Not copyable, not movable;
// it lives on the stack of the one call that uses it.
class SqliteStatement {
public:
    // Compiles the whole text with sqlite3_prepare_v2; isPrepared tells
    // whether that worked (the connection's error message says why not).
    SqliteStatement(sqlite3* connection, const char* sql);
    SqliteStatement(sqlite3* connection, const std::string& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isPrepared() const { return statement != nullptr; }

    // Parameters are numbered from 1. Text is copied by SQLite, all of its
    // bytes (a NUL included).
    void bindText(int index, const std::string& text);
    void bindInt(int index, std::int32_t value);
    void bindInt64(int index, std::int64_t value);
    void bindNull(int index);

    // sqlite3_step's result code (SQLITE_ROW, SQLITE_DONE or an error).
    int step();
    // Finalizes now; later calls and the destructor do nothing more.
    void finalize();

    // Columns are numbered from 0. A text is read with its length, a NUL in
    // it included; a NULL text reads as the empty text.
    std::string columnText(int column) const;
    std::int32_t columnInt(int column) const;
    std::int64_t columnInt64(int column) const;
    bool columnIsNull(int column) const;
    int columnCount() const;

private:
    sqlite3_stmt* statement = nullptr;
};

}  // namespace qv
