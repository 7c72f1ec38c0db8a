#pragma once

// A fixture for the tests of DatabaseManager: a fresh database file in the
// test's own temporary folder, a manager that has opened, initialized and
// seeded it, and the log capture emptied. Header-only.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/DatabaseManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SqliteConnection.h"
#include "tests/support/TestEnvironment.h"

namespace qv::test {

class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        path = makeTempDir("db") / "quorvantile.db";
        ASSERT_TRUE(database.open(path.string()));
        ASSERT_TRUE(database.initialize());
        ASSERT_TRUE(database.seedDefaultServices());
        log().clear();
    }

    static LogCapture& log() { return LogCapture::instance(); }

    // After a second connection changed the schema, the manager's connection
    // notices at its next step; this makes it notice now, so that the next
    // statement fails where a missing table makes it fail, at its prepare.
    void refreshSchema() { database.loadHostUptime("", 0); }

    // A second connection to the same file.
    std::unique_ptr<SqliteConnection> second() { return std::make_unique<SqliteConnection>(path); }

    std::filesystem::path path;
    DatabaseManager database;
};

}  // namespace qv::test
