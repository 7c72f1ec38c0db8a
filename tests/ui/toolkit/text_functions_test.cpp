// ctest-labels: gui
// The bold heading font and the grouped number text.
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "ui/toolkit/text_functions.h"

namespace {

// Checks that makeBold gives two labels an equal font, the system default at weight 700, without
// changing the system font. The cases after it set LC_ALL and check the text that formatNumber
// returns under that locale.
TEST(MakeBold, GivesWindowsTheSameBoldDefaultFont) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bold");
    auto* first = new wxStaticText(frame, wxID_ANY, "first");
    auto* second = new wxStaticText(frame, wxID_ANY, "second");
    makeBold(first);
    makeBold(second);
    const wxFont font = first->GetFont();
    const wxFont system = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    EXPECT_EQ(font.GetNumericWeight(), 700);
    EXPECT_EQ(font.GetFaceName(), system.GetFaceName());
    EXPECT_EQ(font.GetPointSize(), system.GetPointSize());
    EXPECT_EQ(second->GetFont(), font);
    EXPECT_NE(system.GetNumericWeight(), 700) << "the system font itself is left alone";
    frame->Destroy();
}

class FormatNumber : public testing::Test {
protected:
    // The environment belongs to the whole process, so a locale set by one case would otherwise
    // reach the next.
    void TearDown() override { ::setenv("LC_ALL", "C.UTF-8", 1); }
};

TEST_F(FormatNumber, ClassicLocaleHasNoGrouping) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(formatNumber(0), "0");
    EXPECT_EQ(formatNumber(1234567), "1234567");
    // The largest unsigned 64-bit value, which a signed conversion would turn into -1.
    EXPECT_EQ(formatNumber(18446744073709551615ull), "18446744073709551615");
}

TEST_F(FormatNumber, UnknownLocaleFallsBackToTheClassicOne) {
    ::setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    // No such locale is expected on the system, so the number must come out ungrouped instead of
    // an exception.
    EXPECT_EQ(formatNumber(9876543210ull), "9876543210");
}

}  // namespace
