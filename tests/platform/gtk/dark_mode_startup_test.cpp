// ctest-labels: gui
// What the start-up relies on: following a dark desktop before any window is
// made or any system colour read turns the toolkit's appearance dark. A
// program of its own, so that nothing has read the system colours before.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <wx/settings.h>

#include "platform/gtk/dark_mode.h"
#include "tests/support/GuiTest.h"

TEST(DarkModeAtStartUp, ADarkDesktopMakesTheToolkitDark) {
    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    ASSERT_TRUE(g_settings_set_string(settings, "color-scheme", "prefer-dark"));
    g_object_unref(settings);

    ASSERT_TRUE(qv::platform::followDesktopDarkMode());
    EXPECT_TRUE(wxSystemSettings::GetAppearance().IsDark());
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    EXPECT_LT(face.GetLuminance(), 0.5) << qv::test::colourText(face);
}
