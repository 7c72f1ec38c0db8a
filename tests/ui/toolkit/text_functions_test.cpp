// ctest-labels: gui
// The bold heading font, bold static texts and the grouped number text.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "tests/support/GuiTest.h"
#include "ui/toolkit/text_functions.h"

namespace {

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

// Two texts of one label in a shown frame: the first made bold by SetFont,
// the second by makeTextBold, with the same font.
class BoldText : public testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "bold text", wxDefaultPosition, wxSize(400, 200));
        panel = new wxPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        const wxString label = wxString::FromUTF8("Recent checks && \u00e9t\u00e9 <b>");
        bySetFont = new wxStaticText(panel, wxID_ANY, label);
        byAttributes = new wxStaticText(panel, wxID_ANY, label);
        sizer->Add(bySetFont, 0, wxALL, 4);
        sizer->Add(byAttributes, 0, wxALL, 4);
        panel->SetSizer(sizer);
    }
    void TearDown() override { frame->Destroy(); }

    void makeBoth(const wxFont& bold) {
        bySetFont->SetFont(bold);
        qv::makeTextBold(byAttributes, bold);
        panel->Layout();
    }

    // The pixels of a text's rectangle in the panel as shown.
    wxImage pixelsOf(wxStaticText* text) {
        return qv::test::captureWindow(panel).GetSubImage(text->GetRect());
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    wxStaticText* bySetFont = nullptr;
    wxStaticText* byAttributes = nullptr;
};

bool samePixels(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetData(), b.GetData(), static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

TEST_F(BoldText, LooksAsSetFontMakesIt) {
    const wxFont bold = byAttributes->GetFont().Bold();
    makeBoth(bold);
    ASSERT_TRUE(qv::test::showAndWait(frame));
    EXPECT_EQ(byAttributes->GetFont(), bold);
    EXPECT_EQ(byAttributes->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(byAttributes->GetBestSize(), bySetFont->GetBestSize());
    EXPECT_EQ(byAttributes->GetSize(), bySetFont->GetSize());
    EXPECT_EQ(byAttributes->GetLabelText(), bySetFont->GetLabelText());
    EXPECT_GT(byAttributes->GetBestSize().x, wxStaticText(panel, wxID_ANY, byAttributes->GetLabel()).GetBestSize().x)
        << "bold text is wider than the plain one";
    EXPECT_TRUE(samePixels(pixelsOf(byAttributes), pixelsOf(bySetFont)));
}

TEST_F(BoldText, StaysBoldWhenItsLabelChanges) {
    makeBoth(byAttributes->GetFont().Bold());
    bySetFont->SetLabel("Another label, longer than the first one");
    byAttributes->SetLabel("Another label, longer than the first one");
    panel->Layout();
    ASSERT_TRUE(qv::test::showAndWait(frame));
    EXPECT_EQ(byAttributes->GetBestSize(), bySetFont->GetBestSize());
    EXPECT_TRUE(samePixels(pixelsOf(byAttributes), pixelsOf(bySetFont)));
}

TEST_F(BoldText, AnotherFontGoesThroughSetFont) {
    wxFont large = byAttributes->GetFont().Bold();
    large.SetPointSize(large.GetPointSize() * 2);
    makeBoth(large);
    ASSERT_TRUE(qv::test::showAndWait(frame));
    EXPECT_EQ(byAttributes->GetFont(), large);
    EXPECT_EQ(byAttributes->GetBestSize(), bySetFont->GetBestSize());
    EXPECT_TRUE(samePixels(pixelsOf(byAttributes), pixelsOf(bySetFont)));
}

class FormatNumber : public testing::Test {
protected:
    void TearDown() override { ::setenv("LC_ALL", "C.UTF-8", 1); }
};

TEST_F(FormatNumber, ClassicLocaleHasNoGrouping) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(formatNumber(0), "0");
    EXPECT_EQ(formatNumber(1234567), "1234567");
    EXPECT_EQ(formatNumber(18446744073709551615ull), "18446744073709551615");
}

TEST_F(FormatNumber, UnknownLocaleFallsBackToTheClassicOne) {
    ::setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    EXPECT_EQ(formatNumber(9876543210ull), "9876543210");
}

}  // namespace
