// The folder and file searches from the executable's folder, on a temporary
// tree of folders.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/TestEnvironment.h"
#include "ui/toolkit/resource_paths.h"

namespace fs = std::filesystem;

namespace {

// root/App/bin/quorvantile, with the folders and files a case asks for.
class ResourceTree : public testing::Test {
protected:
    void SetUp() override {
        root = qv::test::makeTempDir("tree");
        exe = root / "App" / "bin" / "quorvantile";
        fs::create_directories(exe.parent_path());
        qv::test::writeFile(exe, "");
    }
    void folder(const fs::path& relative) { fs::create_directories(root / relative); }
    void file(const fs::path& relative) { qv::test::writeFile(root / relative, "x"); }
    fs::path langDir() const { return qv::findFolderNearExecutable(exe, "lang"); }
    fs::path root;
    fs::path exe;
};

TEST_F(ResourceTree, NoFolderAnywhereGivesTheOneBesideTheExecutable) {
    EXPECT_EQ(langDir(), root / "App" / "bin" / "lang");
    // The fallback is just a path: the search does not create the folder it names.
    EXPECT_FALSE(fs::exists(langDir()));
}

TEST_F(ResourceTree, FolderBesideTheExecutablesFolderIsFound) {
    folder("App/lang");
    EXPECT_EQ(langDir(), root / "App" / "lang");
}

TEST_F(ResourceTree, FolderBesideTheExecutableComesFirst) {
    folder("App/lang");
    folder("lang");
    folder("App/bin/lang");
    // All three candidates exist here, so the result shows the order and not merely what is
    // present.
    EXPECT_EQ(langDir(), root / "App" / "bin" / "lang");
}

TEST_F(ResourceTree, FolderTwoLevelsUpIsFoundLast) {
    folder("lang");
    EXPECT_EQ(langDir(), root / "lang");
    // Adding a nearer folder changes the next answer, so the search has to look at the disk on
    // each call and must not remember an earlier result.
    folder("App/lang");
    EXPECT_EQ(langDir(), root / "App" / "lang");
}

TEST_F(ResourceTree, AFileOfTheFoldersNameCounts) {
    folder("App/lang");
    file("App/bin/lang");
    // Existence is what counts, not the kind of entry: the plain file wins over the real folder
    // one level up.
    EXPECT_EQ(langDir(), root / "App" / "bin" / "lang");
}

TEST_F(ResourceTree, HelpIsSearchedTheSameWay) {
    folder("App/help");
    folder("App/bin/lang");
    EXPECT_EQ(qv::findFolderNearExecutable(exe, "help"), root / "App" / "help");
}

TEST_F(ResourceTree, AnUntestableCandidateCountsAsAbsent) {
    // A symbolic link to itself cannot be tested: the plain test throws.
    fs::create_symlink("lang", root / "App" / "bin" / "lang");
    // Confirms that the link really is such a case. The search must get past the same candidate
    // without letting an exception out, and go on to the next folder.
    EXPECT_THROW((void)fs::exists(root / "App" / "bin" / "lang"), fs::filesystem_error);
    folder("App/lang");
    EXPECT_EQ(langDir(), root / "App" / "lang");
    // A name too long for the file system fails the same way.
    const std::string longName(300, 'n');
    // 300 characters exceed the 255 bytes that common Linux file systems allow for a name, so no
    // candidate can be tested and the path beside the executable comes back as the fallback.
    EXPECT_EQ(qv::findFolderNearExecutable(exe, longName), root / "App" / "bin" / longName);
}

// root/Repo/build/Debug/quorvantile
class ResourceFiles : public testing::Test {
protected:
    void SetUp() override {
        root = qv::test::makeTempDir("repo");
        exe = root / "Repo" / "build" / "Debug" / "quorvantile";
        // The build/Debug folders are not created beforehand, so this relies on writeFile making
        // the parent folders.
        qv::test::writeFile(exe, "");
    }
    fs::path sound() const { return qv::findFileNearExecutable(exe, "houston.wav"); }
    fs::path root;
    fs::path exe;
};

TEST_F(ResourceFiles, FoundInTheResourcesFolderTwoLevelsUp) {
    qv::test::writeFile(root / "Repo" / "resources" / "houston.wav", "RIFF");
    // The match is resources/ two levels above the executable's folder, here Debug, then build,
    // then Repo.
    EXPECT_EQ(sound(), root / "Repo" / "resources" / "houston.wav");
}

TEST_F(ResourceFiles, OtherPlacesAreNotSearched) {
    qv::test::writeFile(root / "Repo" / "build" / "resources" / "houston.wav", "RIFF");
    qv::test::writeFile(root / "Repo" / "houston.wav", "RIFF");
    // Both decoys are near misses: a resources folder one level up, and the bare file two levels
    // up. Neither is taken, and the answer is the path beside the executable although no file is
    // there.
    EXPECT_EQ(sound(), root / "Repo" / "build" / "Debug" / "houston.wav");
}

TEST_F(ResourceFiles, NearerCandidatesComeFirst) {
    qv::test::writeFile(root / "Repo" / "resources" / "houston.wav", "RIFF");
    qv::test::writeFile(root / "Repo" / "build" / "houston.wav", "RIFF");
    // The copy in resources still exists, so this shows that the bare file one level up goes
    // before it; the next step shows that the executable's own folder goes before both.
    EXPECT_EQ(sound(), root / "Repo" / "build" / "houston.wav");
    qv::test::writeFile(root / "Repo" / "build" / "Debug" / "houston.wav", "RIFF");
    EXPECT_EQ(sound(), root / "Repo" / "build" / "Debug" / "houston.wav");
}

TEST(ResourceFolders, SearchFromThisExecutable) {
    // On Linux this link names the running program, here the test binary, so the expected paths do
    // not depend on the working directory.
    const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
    // The build tree holds none of these folders or files.
    EXPECT_EQ(getLangDir(), exeDir / "lang");
    EXPECT_EQ(getHelpDir(), exeDir / "help");
    EXPECT_EQ(getResourcePath("houston.wav"), exeDir / "houston.wav");
}

}  // namespace
