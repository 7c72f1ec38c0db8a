// The colour arithmetic: truncation, the luma threshold and opaque results.
#include <gtest/gtest.h>

#include "tests/support/GuiTest.h"
#include "ui/toolkit/colour_functions.h"

namespace {

// Feeds fixed colours to blend, contrast, shade and tint and compares whole results, so rounding
// in place of truncation shows up as a channel one too high. Blending and contrast run from
// tables, and their failure messages carry the colours involved; shade and tint use single checks.
// The tests share no state and can run in any order.
struct BlendCase {
    wxColour a;
    wxColour b;
    double t;
    wxColour expected;
};

// Halfway between 255 and 0 is 127.5 and must give 127. Mixing a colour with itself can lose one
// as well: 13 at 0.15 gives 12.
TEST(ColourFunctions, BlendTruncatesEachChannel) {
    const BlendCase cases[] = {
        {{255, 0, 0}, {0, 0, 255}, 0.5, {127, 0, 127}},
        {{3, 3, 3}, {3, 3, 3}, 0.3, {2, 2, 2}},  // 2.1 + 0.9 = 2.999...
        {{13, 13, 13}, {13, 13, 13}, 0.15, {12, 12, 12}},
        {{10, 20, 30}, {200, 100, 50}, 0.0, {10, 20, 30}},
        {{10, 20, 30}, {200, 100, 50}, 1.0, {200, 100, 50}},
        {{205, 199, 194}, {241, 240, 238}, 0.7, {230, 227, 224}},
        {{0, 0, 0}, {255, 255, 255}, 0.45, {114, 114, 114}},
    };
    for (const auto& c : cases) {
        const wxColour result = blend(c.a, c.b, c.t);
        EXPECT_EQ(result, c.expected) << qv::test::colourText(c.a) << " to " << qv::test::colourText(c.b) << " by "
                                      << c.t << " gave " << qv::test::colourText(result);
        EXPECT_EQ(result.Alpha(), 255);
    }
}

TEST(ColourFunctions, ContrastSwitchesAboveHalfLuma) {
    const std::pair<wxColour, wxColour> cases[] = {
        {{128, 128, 128}, {0, 0, 0}},        // luma 0.502
        {{127, 127, 127}, {240, 240, 240}},  // luma 0.498
        {{255, 255, 255}, {0, 0, 0}},       {{0, 0, 0}, {240, 240, 240}},
        {{0, 255, 0}, {0, 0, 0}},        // green alone weighs 0.587
        {{255, 0, 0}, {240, 240, 240}},  // red alone 0.299
        {{193, 216, 248}, {0, 0, 0}},
    };
    for (const auto& [background, expected] : cases) {
        EXPECT_EQ(contrast(background), expected) << qv::test::colourText(background);
    }
}

TEST(ColourFunctions, ShadeAndTint) {
    // White keeps 45 percent of itself: 255 * 0.45 = 114.75, cut to 114.
    EXPECT_EQ(shade(wxColour(255, 255, 255)), wxColour(114, 114, 114));
    // Black moves 55 percent towards the 240 grey that contrast gives it: 132.
    EXPECT_EQ(shade(wxColour(0, 0, 0)), wxColour(132, 132, 132));
    EXPECT_EQ(shade(wxColour(193, 216, 248)), wxColour(86, 97, 111));
    EXPECT_EQ(tint(wxColour(255, 255, 255)), wxColour(216, 216, 216));
    // 15 percent of 255 is 38.25, cut to 38; 15 percent of contrast's 240 would give 36.
    EXPECT_EQ(tint(wxColour(0, 0, 0)), wxColour(38, 38, 38));
    EXPECT_EQ(tint(wxColour(193, 216, 248)), wxColour(164, 183, 210));
}

TEST(ColourFunctions, InputAlphaIsIgnoredAndResultsAreOpaque) {
    const wxColour a(255, 0, 0, 128);
    // Fully transparent, yet b still supplies half of the mix.
    const wxColour b(0, 0, 255, 0);
    const wxColour mixed = blend(a, b, 0.5);
    EXPECT_EQ(mixed, wxColour(127, 0, 127, 255));
    EXPECT_EQ(mixed.Alpha(), 255);
    EXPECT_EQ(contrast(wxColour(255, 255, 255, 0)), wxColour(0, 0, 0, 255));
    EXPECT_EQ(shade(wxColour(255, 255, 255, 10)).Alpha(), 255);
    EXPECT_EQ(tint(wxColour(0, 0, 0, 10)), wxColour(38, 38, 38, 255));
}

}  // namespace
