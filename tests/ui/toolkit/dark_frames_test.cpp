// ctest-labels: gui
// Dark and light frames of real top-level windows under the private X server.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "tests/support/GuiTest.h"
#include "tests/support/XWindowProperty.h"
#include "tests/ui/toolkit/gtk_appearance.h"
#include "ui/toolkit/dark_frames.h"

namespace {

// Reads back the theme variant that a real window carries after setDarkTitleBar or
// applyDarkTitleBars has run. Each case starts in light Adwaita, and frames made by a case go into
// the fixture's list, so that TearDown can destroy them and put the light theme back. Shown frames
// matter here, because a hidden one is expected to take no variant.
GtkWidget* widgetOf(wxWindow* window) { return static_cast<GtkWidget*>(window->GetHandle()); }

// A high-contrast GTK theme that is dark by itself: GTK then sets no dark
// variant of its own, so whatever the frames carry comes from us.
bool useDarkThemeWithoutPreference() {
    GtkSettings* settings = gtk_settings_get_default();
    // The preference is cleared before the theme name is set, because announcing the name is what
    // makes wxWidgets read the system colours again.
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    g_object_set(settings, "gtk-theme-name", "HighContrastInverse", nullptr);
    return qv::test::pumpUntil([] { return wxSystemSettings::GetAppearance().IsDark(); });
}

class DarkFrames : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qv::test::useDarkAdwaita(false)); }
    void TearDown() override {
        // Destroy defers the deletion of a top-level window, so events are pumped afterwards to
        // let the frames go before the theme changes.
        for (wxFrame* frame : frames) frame->Destroy();
        qv::test::pumpEvents();
        qv::test::useDarkAdwaita(false);
    }
    wxFrame* shownFrame(int x) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "frame", wxPoint(x, 0), wxSize(120, 80));
        frames.push_back(frame);
        EXPECT_TRUE(qv::test::showAndWait(frame));
        return frame;
    }
    std::vector<wxFrame*> frames;
};

TEST_F(DarkFrames, SetDarkTitleBarSetsTheWindowsDarkVariant) {
    wxFrame* frame = shownFrame(0);
    setDarkTitleBar(frame->GetHandle(), 1);
    EXPECT_EQ(qv::test::themeVariantOf(widgetOf(frame)), "dark");
    setDarkTitleBar(frame->GetHandle(), 0);
    EXPECT_EQ(qv::test::themeVariantOf(widgetOf(frame)), "light");
}

TEST_F(DarkFrames, NullHandleAndHiddenWindowAreLeftAlone) {
    setDarkTitleBar(nullptr, 1);
    auto* hidden = new wxFrame(nullptr, wxID_ANY, "hidden");
    frames.push_back(hidden);
    setDarkTitleBar(hidden->GetHandle(), 1);
    // nullopt rather than "light": the call must not leave any variant on a window that has not
    // been shown.
    EXPECT_EQ(qv::test::themeVariantOf(widgetOf(hidden)), std::nullopt);
}

TEST_F(DarkFrames, ApplyDarkTitleBarsFollowsTheSystemAppearance) {
    wxFrame* first = shownFrame(0);
    wxFrame* second = shownFrame(200);
    applyDarkTitleBars();
    EXPECT_EQ(qv::test::themeVariantOf(widgetOf(first)), "light");
    EXPECT_EQ(qv::test::themeVariantOf(widgetOf(second)), "light");

    ASSERT_TRUE(useDarkThemeWithoutPreference());
    // The theme change alone must not mark the frame dark; otherwise the checks below would pass
    // without applyDarkTitleBars doing anything.
    EXPECT_NE(qv::test::themeVariantOf(widgetOf(first)), "dark");
    applyDarkTitleBars();
    EXPECT_EQ(qv::test::themeVariantOf(widgetOf(first)), "dark");
    EXPECT_EQ(qv::test::themeVariantOf(widgetOf(second)), "dark");
}

TEST_F(DarkFrames, RefreshImmersiveColoursChangesNothing) {
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // Called twice, so that a repeated call is covered as well.
    refreshImmersiveColours();
    refreshImmersiveColours();
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE), face);
}

}  // namespace
