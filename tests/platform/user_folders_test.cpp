#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

TEST(UserFolders, StateFolderFollowsXdgElseHomeAndIsPrivate) {
    const fs::path base = makeTempDir("state");
    struct Case {
        const char* xdg;  // XDG_STATE_HOME, or null for unset
        fs::path expected;
    };
    const fs::path xdg = base / "xdg" / "deeper";
    const std::vector<Case> cases = {
        {xdg.c_str(), xdg / "quorvantile"},
        {nullptr, base / "home" / ".local" / "state" / "quorvantile"},
        {"", base / "home" / ".local" / "state" / "quorvantile"},
        {"relative/state", base / "home" / ".local" / "state" / "quorvantile"},
    };
    for (const Case& c : cases) {
        const std::string label = c.xdg ? c.xdg : "(unset)";
        ScopedEnv state("XDG_STATE_HOME", c.xdg);
        ScopedEnv home("HOME", (base / "home").c_str());
        std::error_code ec;
        const fs::path dir = qv::platform::userStateDir(ec);
        EXPECT_FALSE(ec) << label << ": " << ec.message();
        EXPECT_EQ(dir, c.expected) << label;
        EXPECT_TRUE(fs::is_directory(dir)) << label;  // made with its parents
        EXPECT_EQ(modeOf(dir), 0700u) << label;
        // A second call accepts the folder it made, and narrows a loose mode.
        ::chmod(dir.c_str(), 0755);
        EXPECT_EQ(qv::platform::userStateDir(ec), dir) << label;
        EXPECT_FALSE(ec) << label;
        EXPECT_EQ(modeOf(dir), 0700u) << label;
    }
    EXPECT_FALSE(fs::exists(base / "home" / "relative")) << "a relative XDG_STATE_HOME was used";
}

TEST(UserFolders, PlantedStateFolderIsRefused) {
    const fs::path base = makeTempDir("state");
    const fs::path elsewhere = makeTempDir("elsewhere");
    ::chmod(elsewhere.c_str(), 0755);
    struct Case {
        std::string name;
        std::function<void(const fs::path& stateHome)> plant;
        std::error_code expected;
    };
    const std::vector<Case> cases = {
        {"link to another folder",
         [&](const fs::path& stateHome) { fs::create_directory_symlink(elsewhere, stateHome / "quorvantile"); },
         std::make_error_code(std::errc::too_many_symbolic_link_levels)},
        {"dangling link",
         [&](const fs::path& stateHome) {
             fs::create_directory_symlink(elsewhere / "made-by-link", stateHome / "quorvantile");
         },
         std::make_error_code(std::errc::too_many_symbolic_link_levels)},
        {"file", [&](const fs::path& stateHome) { qv::test::writeFile(stateHome / "quorvantile", "x"); },
         std::make_error_code(std::errc::not_a_directory)},
        {"state home is a file",
         [&](const fs::path& stateHome) {
             fs::remove(stateHome);
             qv::test::writeFile(stateHome, "x");
         },
         std::make_error_code(std::errc::not_a_directory)},
    };
    int count = 0;
    for (const Case& c : cases) {
        const fs::path stateHome = base / std::to_string(++count);
        fs::create_directories(stateHome);
        c.plant(stateHome);
        ScopedEnv state("XDG_STATE_HOME", stateHome.c_str());
        std::error_code ec;
        EXPECT_EQ(qv::platform::userStateDir(ec), stateHome / "quorvantile") << c.name;
        EXPECT_EQ(ec, c.expected) << c.name << ": " << ec.message();
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(modeOf(elsewhere), 0755u) << "the link was followed";
}

TEST(UserFolders, StateFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder owned by another user";
    const fs::path stateHome = makeTempDir("state");
    const fs::path dir = stateHome / "quorvantile";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    ScopedEnv state("XDG_STATE_HOME", stateHome.c_str());
    std::error_code ec;
    qv::platform::userStateDir(ec);
    EXPECT_EQ(ec, std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(modeOf(dir), 0755u) << "another user's folder was changed";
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
