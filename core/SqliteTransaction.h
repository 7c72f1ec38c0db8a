#pragma once

#include <string>

struct sqlite3;

namespace qv {

// A transaction (or a savepoint, which nests) on one connection that is
// rolled back when the object goes out of scope without a successful commit,
// so an early return or an exception never leaves it open. The three texts
// are run with sqlite3_exec: e.g. "BEGIN IMMEDIATE;", "COMMIT;", "ROLLBACK;",
// or "SAVEPOINT x;", "RELEASE x;", "ROLLBACK TO x; RELEASE x;".
class SqliteTransaction {
public:
    SqliteTransaction(sqlite3* connection, const char* beginSql, const char* commitSql, const char* rollbackSql);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // Whether the begin text succeeded.
    bool isActive() const { return active; }
    // Runs the commit text; on success the transaction is over. On failure it
    // stays active (the caller reads the error, then rolls back or lets the
    // destructor do it).
    bool commit();
    // Runs the rollback text once; its result is not looked at.
    void rollback();

private:
    sqlite3* connection;
    std::string commitSql;
    std::string rollbackSql;
    bool active = false;
};

}  // namespace qv
