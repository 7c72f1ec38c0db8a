#include "core/SqliteTransaction.h"

#include <sqlite3.h>

namespace qv {

SqliteTransaction::SqliteTransaction(sqlite3* connection, const char* beginSql, const char* commitSql,
                                     const char* rollbackSql)
    : connection(connection), commitSql(commitSql), rollbackSql(rollbackSql) {
    active = sqlite3_exec(connection, beginSql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

SqliteTransaction::~SqliteTransaction() { rollback(); }

bool SqliteTransaction::commit() {
    if (!active) return false;
    if (sqlite3_exec(connection, commitSql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    active = false;
    return true;
}

void SqliteTransaction::rollback() {
    if (!active) return;
    // Cleared whatever the rollback text achieves, so the destructor does not run it again.
    active = false;
    sqlite3_exec(connection, rollbackSql.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace qv
