// ctest-labels: gui
// The fourteen colours of the six themes, exactly, and the System theme under
// GTK's light and dark Adwaita.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <wx/settings.h>

#include "tests/support/GuiTest.h"
#include "tests/ui/toolkit/gtk_appearance.h"
#include "ui/toolkit/AmberTheme.h"
#include "ui/toolkit/BlueTheme.h"
#include "ui/toolkit/GreenTheme.h"
#include "ui/toolkit/LavenderTheme.h"
#include "ui/toolkit/SlateTheme.h"
#include "ui/toolkit/SystemTheme.h"

namespace {

using Colours = std::array<wxColour, 14>;

// The array order is a contract for the tests below: the expected lists use it, and a failure
// names its colour by this position. Position 2 is the border, 5 the accent, 8 the highlight and
// 11 the group row text.
Colours coloursOf(const Theme& theme) {
    return {theme.getButtonFace(),         theme.getButtonLight(),
            theme.getButtonBorder(),       theme.getButtonText(),
            theme.getDisabledText(),       theme.getAccent(),
            theme.getRowBackground(),      theme.getAlternateRowBackground(),
            theme.getHighlight(),          theme.getHoverRowBackground(),
            theme.getGroupRowBackground(), theme.getGroupRowText(),
            theme.getBannerBackground(),   theme.getBannerText()};
}

// Compares with EXPECT so that one run lists every differing colour. Validity and alpha are
// checked apart, as an unset or translucent colour is a different error from a wrong shade.
void expectColours(const Theme& theme, const Colours& expected, const std::string& name) {
    const Colours actual = coloursOf(theme);
    for (size_t k = 0; k < actual.size(); ++k) {
        EXPECT_TRUE(actual[k].IsOk()) << name << " colour " << k;
        EXPECT_EQ(actual[k].Alpha(), 255) << name << " colour " << k;
        EXPECT_EQ(actual[k], expected[k]) << name << " colour " << k << " is " << qv::test::colourText(actual[k])
                                          << ", expected " << qv::test::colourText(expected[k]);
    }
}

// The three-part constructor gives alpha 255, so a system colour can be compared with the literals
// below whatever alpha GTK reports.
wxColour opaque(wxSystemColour index) {
    const wxColour c = wxSystemSettings::GetColour(index);
    return wxColour(c.Red(), c.Green(), c.Blue());
}

// Adwaita's system colours as GTK 3.24 reports them through wxWidgets.
struct SystemInputs {
    wxColour face, light, shadow, text, gray, highlight, window;
};

// The values fill SystemInputs by position, so this order must match its fields.
SystemInputs readSystemInputs() {
    return {opaque(wxSYS_COLOUR_BTNFACE), opaque(wxSYS_COLOUR_BTNHIGHLIGHT), opaque(wxSYS_COLOUR_BTNSHADOW),
            opaque(wxSYS_COLOUR_BTNTEXT), opaque(wxSYS_COLOUR_GRAYTEXT),     opaque(wxSYS_COLOUR_HIGHLIGHT),
            opaque(wxSYS_COLOUR_WINDOW)};
}

// Checks the premises before the theme: if GTK reports other system colours, the failure shows up
// here and not just as wrong derived colours. ASSERT ends this helper, not the test that calls it.
void assertInputs(const SystemInputs& actual, const SystemInputs& expected) {
    ASSERT_EQ(actual.face, expected.face) << qv::test::colourText(actual.face);
    ASSERT_EQ(actual.light, expected.light) << qv::test::colourText(actual.light);
    ASSERT_EQ(actual.shadow, expected.shadow) << qv::test::colourText(actual.shadow);
    ASSERT_EQ(actual.text, expected.text) << qv::test::colourText(actual.text);
    ASSERT_EQ(actual.gray, expected.gray) << qv::test::colourText(actual.gray);
    ASSERT_EQ(actual.highlight, expected.highlight) << qv::test::colourText(actual.highlight);
    ASSERT_EQ(actual.window, expected.window) << qv::test::colourText(actual.window);
}

// The GTK appearance belongs to the process, not to a test, so each test starts from light Adwaita
// and puts it back, even after a failed assertion.
class ThemeTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qv::test::useDarkAdwaita(false)); }
    void TearDown() override { qv::test::useDarkAdwaita(false); }
};

// One palette theme and the eight colours that set it apart. The theme comes from a factory so
// that it is built inside the loop, after the system highlight has been verified.
struct PaletteCase {
    std::string name;
    std::function<std::unique_ptr<Theme>()> make;
    wxColour face, light;
    std::optional<wxColour> border;  // none: the system highlight colour
    wxColour disabled, hover, group, banner, bannerText;
};

TEST_F(ThemeTest, PaletteThemesHaveTheirFixedColours) {
    const wxColour black(0, 0, 0);
    const wxColour groupText(60, 60, 100);
    const PaletteCase cases[] = {
        {"Blue",
         [] { return std::make_unique<BlueTheme>(); },
         {193, 216, 248},
         {225, 236, 247},
         std::nullopt,
         {86, 97, 111},
         {164, 183, 210},
         {165, 196, 238},
         {168, 200, 240},
         {30, 58, 95}},
        {"Green",
         [] { return std::make_unique<GreenTheme>(); },
         {185, 217, 213},
         {225, 247, 236},
         wxColour(153, 194, 176),
         {83, 97, 95},
         {157, 184, 181},
         {155, 198, 192},
         {166, 210, 200},
         {27, 74, 64}},
        {"Lavender",
         [] { return std::make_unique<LavenderTheme>(); },
         {204, 208, 246},
         {231, 234, 252},
         wxColour(150, 156, 214),
         {91, 93, 110},
         {173, 176, 209},
         {176, 186, 236},
         {191, 196, 238},
         {46, 50, 112}},
        {"Amber",
         [] { return std::make_unique<AmberTheme>(); },
         {241, 208, 158},
         {250, 233, 205},
         wxColour(217, 160, 90),
         {108, 93, 71},
         {204, 176, 134},
         {229, 181, 117},
         {245, 208, 138},
         {110, 80, 0}},
        {"Slate",
         [] { return std::make_unique<SlateTheme>(); },
         {199, 212, 221},
         {232, 238, 242},
         wxColour(147, 166, 179),
         {89, 95, 99},
         {169, 180, 187},
         {179, 196, 208},
         {188, 205, 219},
         {35, 56, 74}},
    };
    const wxColour highlight = opaque(wxSYS_COLOUR_HIGHLIGHT);
    // The accent and highlight of all five palettes, and Blue's border, come from this system
    // colour, so it is pinned first.
    ASSERT_EQ(highlight, wxColour(53, 132, 228)) << qv::test::colourText(highlight);
    for (const auto& c : cases) {
        const auto theme = c.make();
        // The eight colours spread to fourteen: face and light serve again as the two row
        // backgrounds, and the highlight fills positions 5 and 8. Blue has no border of its own,
        // so its position 2 is (53,132,228); Green's is (153,194,176).
        const Colours expected = {c.face,   c.light,     c.border.value_or(highlight),
                                  black,    c.disabled,  highlight,
                                  c.face,   c.light,     highlight,
                                  c.hover,  c.group,     groupText,
                                  c.banner, c.bannerText};
        expectColours(*theme, expected, c.name);
    }
}

// Seven inputs give fourteen colours. Face, light, shadow, text, gray and highlight pass through
// to positions 0 to 5, highlight again to 8 and text to 13; the rest are derived, and the group
// row text is black on this light group row.
TEST_F(ThemeTest, SystemThemeUnderLightAdwaita) {
    assertInputs(readSystemInputs(), {{241, 240, 238},
                                      {248, 248, 247},
                                      {205, 199, 194},
                                      {46, 52, 54},
                                      {146, 149, 149},
                                      {53, 132, 228},
                                      {255, 255, 255}});
    SystemTheme theme;
    expectColours(theme,
                  {wxColour(241, 240, 238), wxColour(248, 248, 247), wxColour(205, 199, 194), wxColour(46, 52, 54),
                   wxColour(146, 149, 149), wxColour(53, 132, 228), wxColour(230, 227, 224), wxColour(250, 250, 249),
                   wxColour(53, 132, 228), wxColour(195, 192, 190), wxColour(218, 214, 210), wxColour(0, 0, 0),
                   wxColour(199, 216, 235), wxColour(46, 52, 54)},
                  "System (light)");
}

TEST_F(ThemeTest, SystemThemeFollowsDarkAdwaitaOnInitColours) {
    // Built while Adwaita is light, so the switch below shows whether its colours are stored or
    // read afresh at each query.
    SystemTheme theme;
    const Colours light = coloursOf(theme);
    ASSERT_TRUE(qv::test::useDarkAdwaita(true));
    assertInputs(
        readSystemInputs(),
        {{51, 51, 51}, {55, 55, 55}, {27, 27, 27}, {238, 238, 236}, {145, 145, 144}, {21, 83, 158}, {45, 45, 45}});
    EXPECT_EQ(coloursOf(theme), light) << "queries must not recompute";
    theme.initColours();
    // The group row text turns light because the group row is dark now.
    expectColours(theme,
                  {wxColour(51, 51, 51), wxColour(55, 55, 55), wxColour(27, 27, 27), wxColour(238, 238, 236),
                   wxColour(145, 145, 144), wxColour(21, 83, 158), wxColour(43, 43, 43), wxColour(46, 46, 46),
                   wxColour(21, 83, 158), wxColour(74, 74, 74), wxColour(35, 35, 35), wxColour(240, 240, 240),
                   wxColour(44, 58, 74), wxColour(238, 238, 236)},
                  "System (dark)");
}

// Accent and highlight follow the system in both themes. Blue's border does too: it goes from
// (53,132,228) to (21,83,158), while Green's stays (153,194,176). The other colours must not move.
TEST_F(ThemeTest, PaletteThemesRefreshOnlyTheSystemSelectionColour) {
    BlueTheme blue;
    GreenTheme green;
    const Colours blueLight = coloursOf(blue);
    const Colours greenLight = coloursOf(green);
    ASSERT_TRUE(qv::test::useDarkAdwaita(true));
    blue.initColours();
    green.initColours();
    const wxColour darkHighlight(21, 83, 158);
    for (size_t k = 0; k < 14; ++k) {
        const bool followsSystem = k == 5 || k == 8;
        EXPECT_EQ(coloursOf(green)[k], followsSystem ? darkHighlight : greenLight[k]) << k;
        EXPECT_EQ(coloursOf(blue)[k], followsSystem || k == 2 ? darkHighlight : blueLight[k]) << k;
    }
}

// A second call must start from the system colours again; mixing from its own earlier results
// would shift the shades a little each time.
TEST_F(ThemeTest, InitColoursTwiceGivesTheSameColours) {
    SystemTheme system;
    LavenderTheme lavender;
    const Colours first = coloursOf(system);
    system.initColours();
    lavender.initColours();
    EXPECT_EQ(coloursOf(system), first);
    // A fresh instance, on which the test makes no extra call, gives the reference.
    EXPECT_EQ(coloursOf(lavender), coloursOf(LavenderTheme()));
}

// wxColour copies can share reference-counted data, so changing the caller's copy must not reach
// the colour the theme stores.
TEST_F(ThemeTest, AQueryReturnsAnIndependentCopy) {
    AmberTheme theme;
    wxColour face = theme.getButtonFace();
    face.Set(1, 2, 3);
    EXPECT_EQ(theme.getButtonFace(), wxColour(241, 208, 158));
}

}  // namespace
