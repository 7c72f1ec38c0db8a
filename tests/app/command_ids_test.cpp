// The main window's command ids: the one place where the tests write them as
// numbers; every other test and benchmark names them from the header.
#include <gtest/gtest.h>

#include "app/command_ids.h"

namespace {

// Compares the constants from the header with literal numbers, one table row at a time, so
// renumbering a listed command there fails here until its row changes too.
TEST(CommandIdsTest, EachCommandHasItsFixedNumber) {
    struct Case {
        const char* what;
        // Taken from the header, whereas the number below is written out by hand; deriving one
        // from the other would make the comparison pass whatever the value.
        int id;
        int number;
    };
    // Ranges are pinned by their ends only: themes by 1010 and 1015, with no rows for 1011 to
    // 1014.
    const Case cases[] = {
        {"save configuration", qv::kIdSaveConfig, 1000},
        {"load configuration", qv::kIdLoadConfig, 1001},
        {"settings", qv::kIdSettings, 1002},
        {"add host", qv::kIdAddHost, 1003},
        {"edit host", qv::kIdEditHost, 1004},
        {"delete host", qv::kIdDeleteHost, 1005},
        {"manage services", qv::kIdManageServices, 1006},
        {"help contents", qv::kIdHelpContents, 1007},
        {"show logs", qv::kIdShowLogs, 1009},
        {"first theme", qv::kIdThemeFirst, 1010},
        {"last theme", qv::kIdThemeLast, 1015},
        {"view statistics", qv::kIdViewStatistics, 1016},
        {"toggle monitoring", qv::kIdToggleMonitoring, 1017},
        {"tray restore", qv::kIdTrayRestore, 1018},
        {"tray exit", qv::kIdTrayExit, 1019},
        {"first language", qv::kIdLanguageFirst, 1100},
        {"last language", qv::kIdLanguageLast, 1199},
        {"languages on the menu", qv::kLanguageMenuMax, 99},
        {"toolbar", qv::kIdToolBar, 2005},
        {"grid", qv::kIdGrid, 2006},
        {"start/stop", qv::kIdStartStop, 2007},
        {"scan now", qv::kIdScanNow, 2008},
        {"resume", qv::kIdResume, 2009},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every mismatch, each labelled with its
    // row's text.
    for (const Case& c : cases) EXPECT_EQ(c.id, c.number) << c.what;
}

}  // namespace
