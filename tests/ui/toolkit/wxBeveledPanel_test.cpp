// ctest-labels: gui
// The bevelled panel's pixels, on screen and on a memory DC: every pixel of
// both bevels for each style combination, its background before and after a
// system colour change, and a full repaint on resize.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "tests/support/GuiTest.h"
#include "tests/ui/toolkit/control_pixels.h"
#include "tests/ui/toolkit/gtk_appearance.h"
#include "ui/toolkit/wxBeveledPanel.h"

namespace {

using qv::test::colourText;
using qv::test::pixelAt;

// Rebuilds the colour from red, green and blue alone, so the exact comparisons below never depend
// on an alpha value that a system colour may carry.
wxColour opaque(const wxColour& c) { return wxColour(c.Red(), c.Green(), c.Blue()); }
wxColour systemColour(wxSystemColour index) { return opaque(wxSystemSettings::GetColour(index)); }

// What one pixel of a panel of the given size should show: the outer bevel
// on the client rectangle, the inner one on the rectangle a pixel inside,
// else the background.
wxColour expectedPixel(int x, int y, int width, int height, int outerStyle, int innerStyle,
                       const wxColour& background) {
    // The bevel colours are read afresh on each call, so after a theme switch the same call
    // expects the new ones. The background comes from the caller, because a panel may have its
    // own.
    const wxColour highlight = systemColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour shadow = systemColour(wxSYS_COLOUR_BTNSHADOW);
    auto onBevel = [&](int inset, int style, wxColour& out) {
        // Style 0 draws no ring, 2 swaps light and dark, and any other value, such as the 7 and -1
        // used below, counts as 1.
        if (style == 0) return false;
        const int left = inset, top = inset;
        const int right = width - 1 - inset, bottom = height - 1 - inset;
        // Needed because the edge tests below look at one coordinate at a time: with inset 1,
        // pixel (1,0) has x == left although it lies above the inner rectangle.
        if (x < left || x > right || y < top || y > bottom) return false;
        const wxColour light = style == 2 ? shadow : highlight;
        const wxColour dark = style == 2 ? highlight : shadow;
        // The light edges stop one pixel short, which leaves the top-right and bottom-left corners
        // to the dark side. At 10x10 with inset 0, the left column is light for rows 0 to 8 and
        // (0,9) falls through to dark.
        if ((x == left && y <= bottom - 1) || (y == top && x <= right - 1)) {
            out = light;
            return true;
        }
        // The right column is dark over its full height. In a 3x3 panel the inner ring is the
        // single pixel (1,1); the light test fails there because bottom - 1 is 0, so it takes the
        // dark colour.
        if ((y == bottom && x <= right - 1) || x == right) {
            out = dark;
            return true;
        }
        return false;
    };
    wxColour out;
    // Without an outer bevel the outermost ring shows the background; the inner bevel stays one
    // pixel in and does not move outwards.
    if (onBevel(0, outerStyle, out)) return out;
    if (onBevel(1, innerStyle, out)) return out;
    return background;
}

// Compares every pixel; returns the first few mismatches as text.
std::string comparePixels(const wxImage& image, int outerStyle, int innerStyle, const wxColour& background) {
    std::string mismatches;
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            const wxColour want =
                expectedPixel(x, y, image.GetWidth(), image.GetHeight(), outerStyle, innerStyle, background);
            const wxColour got = pixelAt(image, x, y);
            // The counter moves only on a mismatch, and text is added for the first eight.
            if (got != want && count++ < 8) {
                mismatches += "(" + std::to_string(x) + "," + std::to_string(y) + ") " + colourText(got) + " want " +
                              colourText(want) + "; ";
            }
        }
    }
    return mismatches;
}

class BeveledPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::test::useDarkAdwaita(false));
        frame = new wxFrame(nullptr, wxID_ANY, "bevels", wxPoint(0, 0), wxSize(300, 200));
        // As the frame's only child, the host is stretched over its client area, so panel
        // positions count from there.
        host = new wxPanel(frame, wxID_ANY);
    }
    void TearDown() override {
        // Destroy only queues a top-level window for deletion; pumping events afterwards lets it
        // go before the next test. The panels go with their parent.
        frame->Destroy();
        qv::test::pumpEvents();
        qv::test::useDarkAdwaita(false);
    }
    wxBeveledPanel* addPanel(const wxPoint& pos, const wxSize& size, int outerStyle, int innerStyle) {
        return new wxBeveledPanel(host, wxID_ANY, pos, size, outerStyle, innerStyle);
    }
    wxFrame* frame = nullptr;
    wxPanel* host = nullptr;
};

struct StyleCase {
    int outerStyle;
    int innerStyle;
    wxSize size;
};

TEST_F(BeveledPanelTest, EveryPixelOfBothBevelsOnScreenAndInMemory) {
    // The oblong sizes would expose swapped width and height, and 3x3 shrinks the inner ring to
    // one pixel.
    const StyleCase cases[] = {
        {0, 0, {10, 10}}, {1, 2, {10, 10}}, {2, 1, {10, 10}}, {1, 0, {13, 7}},
        {0, 2, {7, 13}},  {2, 2, {24, 9}},  {1, 1, {3, 3}},   {7, -1, {12, 12}},
    };
    std::vector<wxBeveledPanel*> panels;
    int x = 5;
    for (const StyleCase& c : cases) {
        panels.push_back(addPanel(wxPoint(x, 5), c.size, c.outerStyle, c.innerStyle));
        // A gap of 5 keeps the panels from covering one another on screen; the last one spans x
        // 117 to 128.
        x += c.size.x + 5;
    }
    ASSERT_TRUE(qv::test::showAndWait(frame));
    const wxColour face = systemColour(wxSYS_COLOUR_BTNFACE);
    for (size_t i = 0; i < panels.size(); ++i) {
        const StyleCase& c = cases[i];
        SCOPED_TRACE("outer " + std::to_string(c.outerStyle) + " inner " + std::to_string(c.innerStyle));
        // Fatal, because the pixel comparison takes its size from the image and would not notice a
        // different one.
        ASSERT_EQ(panels[i]->GetClientSize(), c.size);
        EXPECT_EQ(opaque(panels[i]->GetBackgroundColour()), face);
        EXPECT_EQ(comparePixels(qv::test::captureWindow(panels[i]), c.outerStyle, c.innerStyle, face), "")
            << "on screen";
        EXPECT_EQ(comparePixels(qv::test::renderToImage(panels[i]), c.outerStyle, c.innerStyle, face), "")
            << "in memory";
    }
}

// The coordinates are literal and bypass expectedPixel, so a mistake in that helper cannot hide
// here.
TEST_F(BeveledPanelTest, TenByTenRaisedOutsideSunkenInside) {
    // The corner pixels spelled out: only the top-left one of each bevel is light.
    wxBeveledPanel* panel = addPanel(wxPoint(5, 5), wxSize(10, 10), 1, 2);
    ASSERT_TRUE(qv::test::showAndWait(frame));
    const wxImage image = qv::test::captureWindow(panel);
    const wxColour highlight = systemColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour shadow = systemColour(wxSYS_COLOUR_BTNSHADOW);
    // With equal colours, the checks below could not tell a light edge from a dark one.
    ASSERT_NE(highlight, shadow);
    EXPECT_EQ(pixelAt(image, 0, 0), highlight);
    EXPECT_EQ(pixelAt(image, 0, 8), highlight);
    EXPECT_EQ(pixelAt(image, 8, 0), highlight);
    EXPECT_EQ(pixelAt(image, 0, 9), shadow);
    EXPECT_EQ(pixelAt(image, 9, 0), shadow);
    EXPECT_EQ(pixelAt(image, 9, 9), shadow);
    EXPECT_EQ(pixelAt(image, 1, 1), shadow);
    EXPECT_EQ(pixelAt(image, 1, 7), shadow);
    // Style 2 swaps the colours, so the inner ring's dark side, which owns this corner, shows the
    // highlight.
    EXPECT_EQ(pixelAt(image, 1, 8), highlight);
    EXPECT_EQ(pixelAt(image, 8, 1), highlight);
    EXPECT_EQ(pixelAt(image, 8, 8), highlight);
    EXPECT_EQ(pixelAt(image, 5, 5), systemColour(wxSYS_COLOUR_BTNFACE));
}

TEST_F(BeveledPanelTest, OwnBackgroundSurvivesASystemColourChange) {
    wxBeveledPanel* followsSystem = addPanel(wxPoint(5, 5), wxSize(20, 20), 1, 2);
    wxBeveledPanel* red = addPanel(wxPoint(40, 5), wxSize(20, 20), 2, 1);
    red->SetBackgroundColour(wxColour(255, 0, 0));
    ASSERT_TRUE(qv::test::showAndWait(frame));
    // Kept now, because systemColour returns the new theme's values after the switch.
    const wxColour lightFace = systemColour(wxSYS_COLOUR_BTNFACE);
    const wxColour lightShadow = systemColour(wxSYS_COLOUR_BTNSHADOW);
    EXPECT_EQ(pixelAt(qv::test::captureWindow(red), 10, 10), wxColour(255, 0, 0));

    ASSERT_TRUE(qv::test::useDarkAdwaita(true));
    const wxColour darkFace = systemColour(wxSYS_COLOUR_BTNFACE);
    const wxColour darkShadow = systemColour(wxSYS_COLOUR_BTNSHADOW);
    // If both themes shared one face colour, the waits below would succeed at once and prove
    // nothing.
    ASSERT_NE(darkFace, lightFace);
    ASSERT_TRUE(qv::test::pumpUntil([&] { return opaque(followsSystem->GetBackgroundColour()) == darkFace; }));
    // Checked only once the other panel has taken the new colour; before that, an unchanged red
    // would say little.
    EXPECT_EQ(opaque(red->GetBackgroundColour()), wxColour(255, 0, 0));

    // The repaint shows the new face and the new bevel colours.
    ASSERT_TRUE(
        qv::test::pumpUntil([&] { return pixelAt(qv::test::captureWindow(followsSystem), 10, 10) == darkFace; }));
    EXPECT_EQ(comparePixels(qv::test::captureWindow(followsSystem), 1, 2, darkFace), "");
    // Only the background is the panel's own: its bevels are still expected in the new system
    // colours.
    EXPECT_EQ(comparePixels(qv::test::captureWindow(red), 2, 1, wxColour(255, 0, 0)), "");
    // Where both themes share a shadow colour, this corner cannot tell a new bevel from an old
    // one.
    if (darkShadow != lightShadow) {
        EXPECT_EQ(pixelAt(qv::test::captureWindow(followsSystem), 19, 19), darkShadow);
    }
}

TEST_F(BeveledPanelTest, ResizingRepaintsTheWholePanel) {
    wxBeveledPanel* panel = addPanel(wxPoint(5, 5), wxSize(10, 10), 1, 2);
    ASSERT_TRUE(qv::test::showAndWait(frame));
    const wxColour face = systemColour(wxSYS_COLOUR_BTNFACE);
    ASSERT_EQ(comparePixels(qv::test::captureWindow(panel), 1, 2, face), "");

    // GTK applies a new size asynchronously: wait until the screen shows the
    // panel whole at its new size. The old right and bottom edges (column 9,
    // row 9) are interior after growing, and must not stay dark.
    for (const wxSize size : {wxSize(31, 17), wxSize(12, 8)}) {
        panel->SetSize(size);
        std::string last;
        EXPECT_TRUE(qv::test::pumpUntil([&] {
            // Without this check, a capture at the old size would pass at once, since
            // comparePixels measures against the image it is given.
            if (panel->GetClientSize() != size) return false;
            // Keeps the latest mismatch for the failure message; it stays empty if the new size
            // never arrives.
            last = comparePixels(qv::test::captureWindow(panel), 1, 2, face);
            return last.empty();
        })) << size.x
            << "x" << size.y << ": " << last;
    }
}

}  // namespace
