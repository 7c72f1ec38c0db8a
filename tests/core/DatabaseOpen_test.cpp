// Opening files that cannot be used: a sound file with a damaged write-ahead
// log beside it (the pair in tests/data/damaged-wal, which crashed SQLite at
// the first read of a target), a file of garbage, a folder where the file
// should be. Each is refused as an open failure and left byte for byte as it
// was. A write-ahead log left by a run that did not end cleanly is checked
// before anything else reads the file; a clean start checks nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/DatabaseManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SqliteConnection.h"
#include "tests/support/StatementRecorder.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using qv::test::LogCapture;
using qv::test::StatementRecorder;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

LogCapture& logs() { return LogCapture::instance(); }

fs::path newFolder() { return qv::test::makeTempDir("open"); }

// The damaged pair, copied into folder as quorvantile.db and its -wal.
fs::path copyDamagedPair(const fs::path& folder) {
    const fs::path source = qv::test::sourceDir() / "tests" / "data" / "damaged-wal";
    for (const char* name : {"quorvantile.db", "quorvantile.db-wal"}) {
        fs::copy_file(source / name, folder / name, fs::copy_options::overwrite_existing);
        fs::permissions(folder / name, fs::perms::owner_read | fs::perms::owner_write);
    }
    return folder / "quorvantile.db";
}

// What a run that was killed leaves behind: a sound file whose newest
// changes are still only in its write-ahead log.
fs::path leaveSoundPair(const fs::path& folder) {
    const fs::path running = newFolder() / "quorvantile.db";
    DatabaseManager database;
    EXPECT_TRUE(database.open(running.string()));
    EXPECT_TRUE(database.initialize());
    EXPECT_TRUE(database.seedDefaultServices());
    Target target;
    target.hostname = "kept.example";
    target.addService(Service("Ping", Protocol::ICMP, 0, false));
    EXPECT_TRUE(database.saveTarget(target));
    EXPECT_GT(fs::file_size(running.string() + "-wal"), 0u) << "the change went into the file already";
    for (const char* suffix : {"", "-wal"})
        fs::copy_file(running.string() + suffix, folder / ("quorvantile.db" + std::string(suffix)));
    return folder / "quorvantile.db";
}

// Every file of the folder with its bytes.
std::vector<std::string> filesOf(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename().string().find("-shm") == std::string::npos)
            out.push_back(entry.path().filename().string() + ":" + qv::test::readFile(entry.path()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> statementsOn(const StatementRecorder& recorder) {
    std::vector<std::string> out;
    for (const auto& statement : recorder.statements()) out.push_back(statement.sql);
    return out;
}

}  // namespace

TEST(DatabaseOpen, AFileThatCannotBeUsedIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> make;
        std::string logged;  // the start of the Error line after the path
    };
    const std::vector<Case> cases = {
        {"damaged write-ahead log", copyDamagedPair, "failed its integrity check: "},
        {"garbage",
         [](const fs::path& folder) {
             std::string garbage;
             for (int i = 0; i < 8192; ++i) garbage += static_cast<char>((i * 7919 + 13) % 251);
             qv::test::writeFile(folder / "quorvantile.db", garbage);
             return folder / "quorvantile.db";
         },
         "file is not a database"},
        {"garbage with a log beside it",
         [](const fs::path& folder) {
             qv::test::writeFile(folder / "quorvantile.db", std::string(4096, 'x'));
             qv::test::writeFile(folder / "quorvantile.db-wal", std::string(4096, 'y'));
             return folder / "quorvantile.db";
         },
         "failed its integrity check: file is not a database"},
        {"a folder in its place",
         [](const fs::path& folder) {
             fs::create_directories(folder / "quorvantile.db" / "inside");
             return folder / "quorvantile.db";
         },
         "unable to open database file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = newFolder();
        const fs::path path = c.make(folder);
        const std::vector<std::string> before = filesOf(folder);

        DatabaseManager database;
        logs().clear();
        EXPECT_FALSE(database.open(path.string()));
        EXPECT_FALSE(database.isOpen());
        const std::vector<std::string> errors = logs().messages(LogLevel::Error);
        ASSERT_FALSE(errors.empty());
        EXPECT_THAT(errors.back(), HasSubstr("'" + path.string() + "'"));
        EXPECT_THAT(errors.back(), HasSubstr(c.logged));
        EXPECT_THAT(logs().messages(LogLevel::Info), IsEmpty());

        // A closed manager from here on, and nothing of the files changed.
        EXPECT_FALSE(database.initialize());
        EXPECT_FALSE(database.seedDefaultServices());
        EXPECT_TRUE(database.loadTargets().empty());
        database.close();
        EXPECT_EQ(filesOf(folder), before);
    }
}

TEST(DatabaseOpen, ALeftLogIsCheckedBeforeAnyOtherStatementReadsTheFile) {
    const fs::path damaged = copyDamagedPair(newFolder());
    {
        StatementRecorder recorder;
        DatabaseManager database;
        EXPECT_FALSE(database.open(damaged.string()));
        // Nothing but the check read the damaged pages.
        EXPECT_THAT(statementsOn(recorder), ElementsAre("PRAGMA quick_check;"));
    }

    const fs::path sound = leaveSoundPair(newFolder());
    StatementRecorder recorder;
    DatabaseManager database;
    logs().clear();
    ASSERT_TRUE(database.open(sound.string()));
    const std::vector<std::string> statements = statementsOn(recorder);
    ASSERT_FALSE(statements.empty());
    EXPECT_EQ(statements.front(), "PRAGMA quick_check;");
    EXPECT_THAT(logs().lines(), ElementsAre("1 Database opened: " + sound.string()));
    // The sound pair loses nothing: the change still in its log is there.
    ASSERT_TRUE(database.initialize());
    const std::vector<Target> targets = database.loadTargets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].hostname, "kept.example");
}

TEST(DatabaseOpen, ACleanStartChecksNothing) {
    const fs::path path = newFolder() / "quorvantile.db";
    {
        DatabaseManager database;
        ASSERT_TRUE(database.open(path.string()));
        ASSERT_TRUE(database.initialize());
    }
    ASSERT_FALSE(fs::exists(path.string() + "-wal")) << "a clean end leaves no log";
    StatementRecorder recorder;
    DatabaseManager database;
    ASSERT_TRUE(database.open(path.string()));
    ASSERT_TRUE(database.initialize());
    const std::vector<std::string> statements = statementsOn(recorder);
    EXPECT_THAT(statements, Not(Contains(HasSubstr("quick_check"))));
    ASSERT_FALSE(statements.empty());
    EXPECT_THAT(statements.front(), StartsWith("PRAGMA journal_mode"));
}

TEST(DatabaseOpen, AnEmptyFileIsANewDatabase) {
    const fs::path path = newFolder() / "quorvantile.db";
    qv::test::writeFile(path, "");
    DatabaseManager database;
    ASSERT_TRUE(database.open(path.string()));
    ASSERT_TRUE(database.initialize());
    ASSERT_TRUE(database.seedDefaultServices());
    EXPECT_FALSE(database.loadServices().empty());
}
