// The committed XPM tables are what the picture generator draws now: a
// drawing changed without regenerating the tables fails here.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

// Runs the picture generator into a temporary folder and compares each file it writes with the
// committed file of the same name, then counts both sides.
TEST(PictureGenerator, CommittedTablesMatchTheDrawings) {
    const fs::path generator = qv::test::binaryDir() / "ui" / "toolkit" / "qv_picture_generator";
    ASSERT_TRUE(fs::exists(generator)) << generator;
    const fs::path out = qv::test::makeTempDir("pictures");
    const std::string command = generator.string() + " " + out.string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const fs::path committed = qv::test::sourceDir() / "ui" / "toolkit" / "pictures";
    int tables = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        ++tables;
        const fs::path name = entry.path().filename();
        EXPECT_EQ(qv::test::readFile(entry.path()), qv::test::readFile(committed / name))
            << name << " differs from its drawing: run "
            << "`cmake --build build --target regenerate-pictures` and commit the tables";
    }
    // Without the count, a generator that wrote nothing would pass, as the loop above would have
    // nothing to compare.
    EXPECT_EQ(tables, 13);
    int committedTables = 0;
    // The loop above starts from the fresh output, so a committed table that no drawing produces
    // any more shows up in this count alone.
    for (const auto& entry : fs::directory_iterator(committed))
        if (entry.path().extension() == ".xpm") ++committedTables;
    EXPECT_EQ(committedTables, 13);
}
