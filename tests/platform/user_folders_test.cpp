#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/user_folders.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using qv::test::makeTempDir;
using qv::test::ScopedEnv;

namespace {

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

}  // namespace

TEST(UserFolders, ConfigFolderFollowsXdgElseHome) {
    const fs::path base = makeTempDir("cfg");
    std::error_code ec;
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", (base / "xdg").c_str());
        EXPECT_EQ(qv::platform::userConfigDir(ec), base / "xdg");
        EXPECT_FALSE(ec);
        EXPECT_TRUE(fs::is_directory(base / "xdg"));
    }
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/path"}) {
        ScopedEnv xdg("XDG_CONFIG_HOME", ignored);
        ScopedEnv home("HOME", (base / "home").c_str());
        EXPECT_EQ(qv::platform::userConfigDir(ec), base / "home" / ".config");
        EXPECT_FALSE(ec);
    }
}

TEST(UserFolders, DataFolderIsCreatedWithItsParents) {
    const fs::path base = makeTempDir("data");
    std::error_code ec;
    {
        ScopedEnv xdg("XDG_DATA_HOME", (base / "a" / "b").c_str());
        EXPECT_EQ(qv::platform::userDataDir(ec), base / "a" / "b" / "quorvantile");
        EXPECT_FALSE(ec);
        EXPECT_TRUE(fs::is_directory(base / "a" / "b" / "quorvantile"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", (base / "h").c_str());
        EXPECT_EQ(qv::platform::userDataDir(ec), base / "h" / ".local" / "share" / "quorvantile");
        EXPECT_FALSE(ec);
        EXPECT_TRUE(fs::is_directory(base / "h" / ".local" / "share" / "quorvantile"));
    }
    {
        // A file where the folder must be is reported, not thrown.
        qv::test::writeFile(base / "file", "x");
        ScopedEnv xdg("XDG_DATA_HOME", (base / "file").c_str());
        qv::platform::userDataDir(ec);
        EXPECT_TRUE(ec);
    }
}

TEST(UserFolders, PrivateTempFolderLivesInTheRuntimeFolderWithMode0700) {
    const fs::path runtime = makeTempDir("run");
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.c_str());
    std::error_code ec;
    const fs::path dir = qv::platform::privateTempDir(ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(dir, runtime / "quorvantile");
    EXPECT_EQ(modeOf(dir), 0700u);
    // A second call accepts the folder it made, and narrows a loose mode.
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(qv::platform::privateTempDir(ec), dir);
    EXPECT_FALSE(ec);
    EXPECT_EQ(modeOf(dir), 0700u);
}

TEST(UserFolders, WithoutRuntimeFolderThePrivateFolderIsPerUserUnderTmp) {
    ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    std::error_code ec;
    const fs::path dir = qv::platform::privateTempDir(ec);
    EXPECT_EQ(dir, fs::path("/tmp") / ("quorvantile-" + std::to_string(::geteuid())));
    if (!ec) {
        EXPECT_EQ(modeOf(dir), 0700u);
    }
}

TEST(UserFolders, PlantedLinkOrFileIsRefused) {
    const fs::path base = makeTempDir("plant");
    const fs::path elsewhere = makeTempDir("elsewhere");
    fs::create_directory_symlink(elsewhere, base / "link");
    EXPECT_EQ(qv::platform::ensurePrivateDir(base / "link"),
              std::make_error_code(std::errc::too_many_symbolic_link_levels));
    qv::test::writeFile(base / "file", "x");
    EXPECT_EQ(qv::platform::ensurePrivateDir(base / "file"), std::make_error_code(std::errc::not_a_directory));
    EXPECT_TRUE(qv::platform::ensurePrivateDir(base / "missing" / "deeper"));
    EXPECT_FALSE(qv::platform::ensurePrivateDir(base / "fresh"));
}

TEST(UserFolders, FolderOwnedBySomeoneElseIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder owned by another user";
    const fs::path dir = makeTempDir("other") / "owned";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    EXPECT_EQ(qv::platform::ensurePrivateDir(dir), std::make_error_code(std::errc::permission_denied));
}
