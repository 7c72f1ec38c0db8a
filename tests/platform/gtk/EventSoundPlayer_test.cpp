// The event-sound player's refusals, which make the caller ring the bell:
// no file, no regular file, no sound service. None of these reaches a sound
// device: the file is checked first, and the service is a driver that does
// not exist.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/gtk/EventSoundPlayer.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

TEST(EventSoundPlayerTest, MissingFileOrFolderIsRefused) {
    const fs::path folder = qv::test::makeTempDir("sound");
    // A driver that does not exist: even a wrong answer here plays nothing.
    qv::platform::EventSoundPlayer player("qv-no-such-driver");
    EXPECT_FALSE(player.play(folder / "houston.wav"));
    EXPECT_FALSE(player.play(folder));
    EXPECT_FALSE(player.play(fs::path()));
}

TEST(EventSoundPlayerTest, MissingSoundServiceIsRefusedEveryTime) {
    const fs::path file = qv::test::sourceDir() / "resources" / "houston.wav";
    ASSERT_TRUE(fs::is_regular_file(file));
    bool failed = false;
    qv::platform::EventSoundPlayer player("qv-no-such-driver", [&] { failed = true; });
    EXPECT_FALSE(player.play(file));
    EXPECT_FALSE(player.play(file));
    // Refused at once, not handed on.
    EXPECT_FALSE(failed);
}

}  // namespace
