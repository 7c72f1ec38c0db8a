// ctest-labels: gui
// The manager's six themes, the current theme, the process-wide active theme
// and the refresh after a system appearance change.
#include <memory>
#include <typeinfo>

#include <gtest/gtest.h>

#include "tests/ui/toolkit/gtk_appearance.h"
#include "ui/toolkit/AmberTheme.h"
#include "ui/toolkit/BlueTheme.h"
#include "ui/toolkit/GreenTheme.h"
#include "ui/toolkit/LavenderTheme.h"
#include "ui/toolkit/SlateTheme.h"
#include "ui/toolkit/SystemTheme.h"
#include "ui/toolkit/ThemeManager.h"

namespace {

// Holds wherever this test runs in the order, as the managers in the other tests here are local
// and the active theme is cleared with them.
TEST(ThemeManager, ActiveThemeIsNullBeforeAnyManager) { EXPECT_EQ(activeTheme(), nullptr); }

TEST(ThemeManager, StartsWithBlueAsCurrentAndActive) {
    ThemeManager manager;
    ASSERT_NE(manager.currentTheme(), nullptr);
    EXPECT_EQ(typeid(*manager.currentTheme()), typeid(BlueTheme));
    EXPECT_EQ(activeTheme(), manager.currentTheme());
    EXPECT_EQ(globalActiveTheme, manager.currentTheme());
}

TEST(ThemeManager, SetThemeSelectsByIndexAndIgnoresOthers) {
    ThemeManager manager;
    // The position in this table is the index that setTheme takes: 0 is System, 1 Blue and so on
    // to 5, Slate. Reordering the manager's themes breaks this test.
    const std::type_info* expected[] = {&typeid(SystemTheme),   &typeid(BlueTheme),  &typeid(GreenTheme),
                                        &typeid(LavenderTheme), &typeid(AmberTheme), &typeid(SlateTheme)};
    Theme* seen[6] = {};
    for (int index = 0; index < 6; ++index) {
        manager.setTheme(index);
        seen[index] = manager.currentTheme();
        EXPECT_EQ(typeid(*seen[index]), *expected[index]) << index;
        EXPECT_EQ(activeTheme(), seen[index]) << index;
    }
    // 6 is the first index past the end; the last value is the smallest int, written as a
    // subtraction because 2147483648 does not fit an int. Slate, chosen last above, must stay.
    for (int index : {6, -1, 100, -2147483647 - 1}) {
        manager.setTheme(index);
        EXPECT_EQ(manager.currentTheme(), seen[5]) << index;
        EXPECT_EQ(activeTheme(), seen[5]) << index;
    }
    // The manager holds one instance per index: selecting again gives the same object.
    manager.setTheme(2);
    EXPECT_EQ(manager.currentTheme(), seen[2]);
}

TEST(ThemeManager, DestructionClearsTheActiveTheme) {
    {
        ThemeManager manager;
        manager.setTheme(4);
        ASSERT_NE(activeTheme(), nullptr);
    }
    EXPECT_EQ(activeTheme(), nullptr);
}

// The newer manager took over the active theme when it was built, so the older one may clear it on
// destruction only if it is still its own.
TEST(ThemeManager, DestroyingAnOlderManagerLeavesTheNewersActiveTheme) {
    auto older = std::make_unique<ThemeManager>();
    ThemeManager newer;
    ASSERT_EQ(activeTheme(), newer.currentTheme());
    older.reset();
    EXPECT_EQ(activeTheme(), newer.currentTheme());
}

TEST(ThemeManager, RefreshColoursRecomputesEveryTheme) {
    ASSERT_TRUE(qv::test::useDarkAdwaita(false));
    ThemeManager manager;
    manager.setTheme(0);
    // The pointer stays usable after the switch to another theme, as the manager keeps its
    // instances.
    Theme* system = manager.currentTheme();
    const wxColour lightFace = system->getButtonFace();
    manager.setTheme(3);
    Theme* lavender = manager.currentTheme();
    const wxColour lightAccent = lavender->getAccent();

    ASSERT_TRUE(qv::test::useDarkAdwaita(true));
    // setTheme neither recomputes nor tells anyone.
    manager.setTheme(0);
    EXPECT_EQ(system->getButtonFace(), lightFace);
    // System is current and Lavender is not, yet both must change.
    manager.refreshColours();
    EXPECT_EQ(system->getButtonFace(), wxColour(51, 51, 51));
    EXPECT_EQ(system->getGroupRowText(), wxColour(240, 240, 240));
    // Lavender's accent follows the system highlight, while its button face is a fixed palette
    // colour that the refresh leaves as it was.
    EXPECT_EQ(lavender->getAccent(), wxColour(21, 83, 158));
    EXPECT_NE(lavender->getAccent(), lightAccent);
    EXPECT_EQ(lavender->getButtonFace(), wxColour(204, 208, 246));

    ASSERT_TRUE(qv::test::useDarkAdwaita(false));
    manager.refreshColours();
    EXPECT_EQ(system->getButtonFace(), lightFace);
}

}  // namespace
