// ctest-labels: gui
// Bold static texts: the same look, size and font as SetFont gives them.
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "tests/support/GuiTest.h"
#include "ui/toolkit/BoldTexts.h"

namespace {

// Pairs of texts with one label each in a shown frame: the first of a pair
// made bold by SetFont, the second by a BoldTexts, with the same font.
class BoldTextsTest : public testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "bold texts", wxDefaultPosition, wxSize(500, 300));
        panel = new wxPanel(frame);
        panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    void TearDown() override { frame->Destroy(); }

    wxStaticText* addText(const wxString& label) {
        auto* text = new wxStaticText(panel, wxID_ANY, label);
        panel->GetSizer()->Add(text, 0, wxALL, 4);
        return text;
    }

    // Adds a pair for label and makes it bold, the second text through bolder.
    void addPair(const wxString& label, const wxFont& bold, qv::BoldTexts& bolder) {
        wxStaticText* bySetFont = addText(label);
        wxStaticText* byBoldTexts = addText(label);
        bySetFont->SetFont(bold);
        bolder.apply(byBoldTexts);
        pairs.push_back({bySetFont, byBoldTexts});
        panel->Layout();
    }

    // The pixels of a text's rectangle in the panel as shown.
    wxImage pixelsOf(wxStaticText* text) { return qv::test::captureWindow(panel).GetSubImage(text->GetRect()); }

    static bool samePixels(const wxImage& a, const wxImage& b) {
        return a.GetSize() == b.GetSize() &&
               std::memcmp(a.GetData(), b.GetData(), static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
    }

    // Every pair has the same font, size and pixels.
    void expectPairsAlike(const wxFont& bold) {
        ASSERT_TRUE(qv::test::showAndWait(frame));
        for (const auto& [bySetFont, byBoldTexts] : pairs) {
            EXPECT_EQ(byBoldTexts->GetFont(), bold) << byBoldTexts->GetLabelText();
            EXPECT_EQ(byBoldTexts->GetBestSize(), bySetFont->GetBestSize()) << byBoldTexts->GetLabelText();
            EXPECT_EQ(byBoldTexts->GetSize(), bySetFont->GetSize()) << byBoldTexts->GetLabelText();
            EXPECT_EQ(byBoldTexts->GetLabelText(), bySetFont->GetLabelText());
            EXPECT_TRUE(samePixels(pixelsOf(byBoldTexts), pixelsOf(bySetFont))) << byBoldTexts->GetLabelText();
        }
    }

    wxFont ownFontBold() {
        wxStaticText probe(panel, wxID_ANY, "probe");
        return probe.GetFont().Bold();
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    std::vector<std::pair<wxStaticText*, wxStaticText*>> pairs;
};

TEST_F(BoldTextsTest, TheOwnFontMadeBoldLooksAsSetFontMakesIt) {
    const wxFont bold = ownFontBold();
    qv::BoldTexts bolder(bold);
    addPair("Recent checks", bold, bolder);
    addPair(wxString::FromUTF8("Host: a&&b <c> \u00e9t\u00e9_x"), bold, bolder);
    addPair("HTTPS (TCP:443)", bold, bolder);
    expectPairsAlike(bold);

    wxStaticText plain(panel, wxID_ANY, "Recent checks");
    EXPECT_GT(pairs.front().second->GetBestSize().x, plain.GetBestSize().x) << "bold is wider than plain";
}

TEST_F(BoldTextsTest, StaysBoldWhenTheLabelChanges) {
    const wxFont bold = ownFontBold();
    qv::BoldTexts bolder(bold);
    addPair("short", bold, bolder);
    for (const auto& [bySetFont, byBoldTexts] : pairs) {
        bySetFont->SetLabel("A label much longer than the first one");
        byBoldTexts->SetLabel("A label much longer than the first one");
    }
    panel->Layout();
    expectPairsAlike(bold);
}

TEST_F(BoldTextsTest, AnotherFontGoesThroughSetFont) {
    wxFont large = ownFontBold();
    large.SetPointSize(large.GetPointSize() * 2);
    qv::BoldTexts bolder(large);
    addPair("Recent checks", large, bolder);
    addPair("HTTPS (TCP:443)", large, bolder);
    expectPairsAlike(large);
}

}  // namespace
