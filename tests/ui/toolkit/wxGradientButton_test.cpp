// ctest-labels: gui
// The gradient button under real mouse and key events: its colours in every
// state for every theme (on screen and on a memory DC), the clicks that
// sequences of events produce, a lost mouse capture, its size, its label and
// its background.
#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "tests/support/GuiTest.h"
#include "tests/ui/toolkit/control_pixels.h"
#include "tests/ui/toolkit/gtk_appearance.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/colour_functions.h"
#include "ui/toolkit/wxGradientButton.h"

// Readable states in failure messages.
void PrintTo(ButtonState state, std::ostream* out);

namespace {

using qv::test::colourText;
using qv::test::nearColour;
using qv::test::pixelAt;
using qv::test::pixelText;
using qv::test::pumpUntil;
using qv::test::renderToImage;

const wxColour hostColour(10, 20, 30);
const wxColour white(255, 255, 255);
const wxColour black(0, 0, 0);
constexpr int buttonId = 4711;
constexpr int otherId = 4712;

const char* stateName(ButtonState state) {
    switch (state) {
        case ButtonState::Normal: return "Normal";
        case ButtonState::Hover: return "Hover";
        case ButtonState::Pressed: return "Pressed";
        case ButtonState::Disabled: return "Disabled";
        case ButtonState::FocusedHover: return "FocusedHover";
    }
    return "?";
}

// The look a theme gives each state, written out from its colours 0 to 5.
struct ExpectedLook {
    wxColour top, bottom, border, text;
    int highlightAlpha, borderWidth, highlightSize;
};

ExpectedLook expectedLook(const Theme& theme, ButtonState state) {
    const wxColour c0 = theme.getButtonFace(), c1 = theme.getButtonLight(), c2 = theme.getButtonBorder();
    const wxColour c3 = theme.getButtonText(), c4 = theme.getDisabledText(), c5 = theme.getAccent();
    switch (state) {
        case ButtonState::Normal: return {blend(c1, white, 0.8), blend(c0, c2, 0.3), c2, c3, 80, 1, 2};
        case ButtonState::Hover: return {blend(c1, white, 0.2), c0, c5, c3, 120, 1, 2};
        case ButtonState::Pressed: return {c0, c1, blend(c2, black, 0.2), c3, 40, 2, 2};
        case ButtonState::Disabled: return {blend(c1, white, 0.5), c0, blend(c2, c0, 0.5), c4, 20, 1, 0};
        case ButtonState::FocusedHover: return {c1, c0, c5, c3, 100, 2, 2};
    }
    return {};
}

// The bounding box of the pixels of an image that satisfy a predicate.
template <class Predicate>
wxRect boundsOf(const wxImage& image, Predicate predicate) {
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (!predicate(pixelAt(image, x, y))) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? wxRect() : wxRect(wxPoint(left, top), wxPoint(right, bottom));
}

std::string rectText(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

class GradientButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::test::useDarkAdwaita(false));
        // Clicks in quick succession count as separate presses here; the one
        // case about double clicks turns GTK's double-click time back on.
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 0, nullptr);
        frame = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(0, 0), wxSize(420, 160));
        host = new wxPanel(frame, wxID_ANY);
        host->SetBackgroundColour(hostColour);
        button = new wxGradientButton(host, buttonId, "OK", themes.currentTheme(), wxPoint(20, 20));
        button->SetSize(button->GetMinSize());
        other = new wxGradientButton(host, otherId, "Other", themes.currentTheme(), wxPoint(220, 20));
        other->SetSize(other->GetMinSize());
        host->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            EXPECT_EQ(event.GetEventObject(), wxWindow::FindWindowById(event.GetId(), host));
            if (event.GetId() == buttonId) ++clicks;
        });
        ASSERT_TRUE(qv::test::showAndWait(frame));
        parkPointer();
        focusOther();
    }
    void TearDown() override {
        if (wxWindow::GetCapture() != nullptr) {
            sim.MouseUp();
            pumpUntil([] { return wxWindow::GetCapture() == nullptr; });
        }
        frame->Destroy();
        qv::test::pumpEvents();
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 400, nullptr);
    }

    void moveTo(wxWindow* window, const wxPoint& point) {
        const wxPoint target = window->ClientToScreen(point);
        sim.MouseMove(target);
        EXPECT_TRUE(pumpUntil([&] { return wxGetMousePosition() == target; }));
        qv::test::pumpEvents();
    }
    // The pointer over the host panel, on neither button.
    void parkPointer() { moveTo(host, wxPoint(150, 120)); }
    void pointAtButton() {
        const wxSize size = button->GetClientSize();
        moveTo(button, wxPoint(size.x / 2, size.y / 2));
    }
    void focusOther() {
        other->SetFocus();
        EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == other; }));
        qv::test::pumpEvents();
    }
    void focusButton() {
        button->SetFocus();
        EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == button; }));
        qv::test::pumpEvents();
    }
    bool reachState(ButtonState state) {
        return pumpUntil([&] { return button->drawnState() == state; });
    }
    // The screen shows what render paints. Anti-aliased edges differ by up
    // to about 16 levels between an X window and a memory bitmap, and glyphs are
    // rasterised with each surface's own font options, so the label's box is
    // left out and the rest compared within a tolerance.
    bool screenMatchesRender() {
        std::string last;
        const bool same = pumpUntil([&] {
            last = differences(qv::test::captureWindow(button), renderToImage(button));
            return last.empty();
        });
        EXPECT_EQ(last, "");
        return same;
    }
    std::string differences(const wxImage& screen, const wxImage& memory) {
        if (screen.GetSize() != memory.GetSize()) return "sizes differ";
        wxCoord tw = 0, th = 0;
        {
            wxClientDC dc(button);
            dc.SetFont(button->GetFont());
            dc.GetTextExtent(button->GetLabel(), &tw, &th);
        }
        const wxRect label((screen.GetWidth() - tw) / 2 - 2, (screen.GetHeight() - th) / 2 - 2, tw + 5, th + 6);
        std::string text;
        for (int y = 0; y < screen.GetHeight(); ++y) {
            for (int x = 0; x < screen.GetWidth(); ++x) {
                if (label.Contains(x, y)) continue;
                if (!nearColour(pixelAt(screen, x, y), pixelAt(memory, x, y), 24) && text.size() < 200)
                    text += pixelText(screen, x, y) + " vs " + colourText(pixelAt(memory, x, y)) + "; ";
            }
        }
        return text;
    }

    // Checks the fill gradient down column 8, the border and the parent's
    // colour at the left edge of a rendering in the given look.
    void expectLook(const wxImage& image, const ExpectedLook& look) {
        const int h = image.GetHeight();
        const int inset = look.borderWidth + look.highlightSize;
        const int fillTop = inset;
        const int fillHeight = h - 2 * inset + 1;
        for (int y = fillTop + 1; y < fillTop + fillHeight - 2; ++y) {
            if (y == 4 || y == h - 5) continue;  // where a focus rectangle may run
            const double t = (y + 0.5 - fillTop) / fillHeight;
            const wxColour want = qv::test::mixColour(look.top, look.bottom, t);
            EXPECT_TRUE(nearColour(pixelAt(image, 8, y), want, 2))
                << pixelText(image, 8, y) << " want " << colourText(want);
        }
        EXPECT_TRUE(nearColour(pixelAt(image, 1, h / 2), look.border, 2))
            << pixelText(image, 1, h / 2) << " border " << colourText(look.border);
        EXPECT_EQ(pixelAt(image, 0, h / 2), hostColour) << pixelText(image, 0, h / 2);
    }

    ThemeManager themes;
    wxUIActionSimulator sim;
    wxFrame* frame = nullptr;
    wxPanel* host = nullptr;
    wxGradientButton* button = nullptr;
    wxGradientButton* other = nullptr;
    int clicks = 0;
};

TEST_F(GradientButtonTest, EveryStateInEveryThemeOnScreenAndInMemory) {
    struct Reached {
        ButtonState state;
        std::function<void()> reach;
    };
    const Reached steps[] = {
        {ButtonState::Normal, [] {}},
        {ButtonState::Hover, [&] { pointAtButton(); }},
        {ButtonState::Pressed, [&] { sim.MouseDown(); }},
        {ButtonState::FocusedHover, [&] { sim.MouseUp(); }},
        {ButtonState::Normal, [&] { parkPointer(); }},  // focused, pointer away
        {ButtonState::Disabled,
         [&] {
             pointAtButton();
             button->Enable(false);
         }},
    };
    for (const Reached& step : steps) {
        step.reach();
        ASSERT_TRUE(reachState(step.state)) << stateName(step.state) << " got " << stateName(button->drawnState());
        for (int index = 0; index < 6; ++index) {
            themes.setTheme(index);
            button->setTheme(themes.currentTheme());
            SCOPED_TRACE(std::string(stateName(step.state)) + " in theme " + std::to_string(index));
            EXPECT_TRUE(screenMatchesRender());
            const ExpectedLook look = expectedLook(*themes.currentTheme(), step.state);
            expectLook(renderToImage(button), look);
            expectLook(qv::test::captureWindow(button), look);
        }
    }
    EXPECT_EQ(clicks, 1);
}

TEST_F(GradientButtonTest, DisabledLookWinsOverHoverAndFocusAndEnablingRestoresIt) {
    pointAtButton();
    sim.MouseClick();
    ASSERT_TRUE(reachState(ButtonState::FocusedHover));
    button->Enable(false);
    EXPECT_EQ(button->drawnState(), ButtonState::Disabled);
    expectLook(qv::test::captureWindow(button), expectedLook(*themes.currentTheme(), ButtonState::Disabled));
    // Disabled through the parent counts too.
    button->Enable(true);
    host->Enable(false);
    EXPECT_EQ(button->drawnState(), ButtonState::Disabled);
    host->Enable(true);
    ASSERT_NE(button->drawnState(), ButtonState::Disabled);
    button->Enable(false);
    button->Enable(true);
    EXPECT_NE(button->drawnState(), ButtonState::Disabled);
    EXPECT_TRUE(screenMatchesRender());
}

// One step of a sequence of real input events.
enum class Input {
    PointIn,
    PointOut,
    Down,
    Up,
    SpaceDown,
    SpaceUp,
    EnterDown,
    EnterUp,
    KeyADown,
    KeyAUp,
    Focus,
    Disable,
    Enable
};

struct Sequence {
    const char* name;
    std::vector<Input> inputs;
    int clicks;
};

TEST_F(GradientButtonTest, ClicksProducedBySequencesOfEvents) {
    using I = Input;
    const Sequence sequences[] = {
        {"press and release inside", {I::PointIn, I::Down, I::Up}, 1},
        {"two clicks", {I::PointIn, I::Down, I::Up, I::Down, I::Up}, 2},
        {"press inside, release outside", {I::PointIn, I::Down, I::PointOut, I::Up}, 0},
        {"press, leave, come back, release", {I::PointIn, I::Down, I::PointOut, I::PointIn, I::Up}, 0},
        {"press outside, release inside", {I::PointOut, I::Down, I::PointIn, I::Up}, 0},
        {"Space", {I::Focus, I::SpaceDown, I::SpaceUp}, 1},
        {"Enter", {I::Focus, I::EnterDown, I::EnterUp}, 1},
        {"held Space repeats key-down", {I::Focus, I::SpaceDown, I::SpaceDown, I::SpaceDown, I::SpaceUp}, 1},
        {"another key", {I::Focus, I::KeyADown, I::KeyAUp}, 0},
        {"Space released without a press", {I::Focus, I::SpaceUp}, 0},
        {"pointer leaves during a Space press", {I::PointIn, I::Focus, I::SpaceDown, I::PointOut, I::SpaceUp}, 0},
        {"click while disabled", {I::Disable, I::PointIn, I::Down, I::Up}, 0},
        {"Space while disabled", {I::Focus, I::Disable, I::SpaceDown, I::SpaceUp}, 0},
        {"disabled during a press", {I::PointIn, I::Down, I::Disable, I::Up, I::Enable}, 0},
        {"click after enabling again", {I::Disable, I::Enable, I::PointIn, I::Down, I::Up}, 1},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        clicks = 0;
        for (Input input : sequence.inputs) {
            switch (input) {
                case I::PointIn: pointAtButton(); break;
                case I::PointOut: parkPointer(); break;
                case I::Down: sim.MouseDown(); break;
                case I::Up: sim.MouseUp(); break;
                case I::SpaceDown: sim.KeyDown(WXK_SPACE); break;
                case I::SpaceUp: sim.KeyUp(WXK_SPACE); break;
                case I::EnterDown: sim.KeyDown(WXK_RETURN); break;
                case I::EnterUp: sim.KeyUp(WXK_RETURN); break;
                case I::KeyADown: sim.KeyDown('A'); break;
                case I::KeyAUp: sim.KeyUp('A'); break;
                case I::Focus: focusButton(); break;
                case I::Disable: button->Enable(false); break;
                case I::Enable: button->Enable(true); break;
            }
            qv::test::pumpEvents();
        }
        // Let every event arrive; a click that is still coming would show here.
        pumpUntil([&] { return clicks > sequence.clicks; }, std::chrono::milliseconds(100));
        EXPECT_EQ(clicks, sequence.clicks);
        EXPECT_NE(button->drawnState(), ButtonState::Pressed);
        EXPECT_EQ(wxWindow::GetCapture(), nullptr);

        button->Enable(true);
        parkPointer();
        focusOther();
    }
}

TEST_F(GradientButtonTest, FastDoubleClickIsOneClick) {
    // wxGTK reports the second press of a double click as a double-click
    // event only, which the button does not take as a press.
    g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 400, nullptr);
    pointAtButton();
    sim.MouseDblClick();
    pumpUntil([&] { return clicks > 1; }, std::chrono::milliseconds(200));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST_F(GradientButtonTest, LostCaptureEndsThePressWithoutAClick) {
    pointAtButton();
    sim.MouseDown();
    ASSERT_TRUE(reachState(ButtonState::Pressed));
    ASSERT_EQ(wxWindow::GetCapture(), button);

    // Another grab of the pointer, as a menu or a drag would take, breaks
    // the button's grab.
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkWindow* grabber = gtk_widget_get_window(other->GetHandle());
    ASSERT_EQ(gdk_seat_grab(seat, grabber, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr, nullptr, nullptr),
              GDK_GRAB_SUCCESS);
    // GDK switches grabs on the next event from the server.
    sim.MouseMove(button->ClientToScreen(wxPoint(11, 11)));
    EXPECT_TRUE(pumpUntil([] { return wxWindow::GetCapture() == nullptr; }));
    EXPECT_TRUE(reachState(ButtonState::FocusedHover));
    gdk_seat_ungrab(seat);

    sim.MouseUp();
    pumpUntil([&] { return clicks > 0; }, std::chrono::milliseconds(100));
    EXPECT_EQ(clicks, 0);
    EXPECT_NE(button->drawnState(), ButtonState::Pressed);
    EXPECT_TRUE(screenMatchesRender());

    // Nothing is stuck: the next click works.
    sim.MouseClick();
    EXPECT_TRUE(pumpUntil([&] { return clicks == 1; }));
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST_F(GradientButtonTest, BestSizeFromTheLabel) {
    wxCoord w = 0, h = 0;
    {
        wxClientDC dc(button);
        dc.SetFont(button->GetFont());
        dc.GetTextExtent("OK", &w, &h);
    }
    ASSERT_GT(h, 0);
    EXPECT_EQ(button->GetMinSize(), wxSize(button->FromDIP(90), h + 2 * button->FromDIP(6)));
    EXPECT_EQ(button->GetBestSize(), button->GetMinSize());

    const wxString longLabel = "A label much longer than the narrowest button";
    auto* wide = new wxGradientButton(host, wxID_ANY, longLabel, themes.currentTheme());
    {
        wxClientDC dc(wide);
        dc.SetFont(wide->GetFont());
        dc.GetTextExtent(longLabel, &w, &h);
    }
    ASSERT_GT(w + 30, 90);
    EXPECT_EQ(wide->GetMinSize(), wxSize(w + 2 * wide->FromDIP(15), h + 2 * wide->FromDIP(6)));

    // A new label keeps the size computed at construction.
    const wxSize before = button->GetMinSize();
    button->SetLabel(longLabel);
    EXPECT_EQ(button->GetLabel(), longLabel);
    EXPECT_EQ(button->GetMinSize(), before);
}

// Where, with sub-pixel precision, the lower edge of a shape lies in one
// column: the row after its last fully covered row plus the coverage of the
// next row, with `inside` the shape's colour over what lies below it and
// `below` the colour under its edge. Grey values only (the red channel).
double lowerEdge(const wxImage& image, int x, int lastFullRow, int inside, int below) {
    const double coverage = (pixelAt(image, x, lastFullRow + 1).Red() - below) / static_cast<double>(inside - below);
    return lastFullRow + 1 + coverage;
}

TEST_F(GradientButtonTest, LabelShadowAndPressedOffset) {
    // A flat fill and a solid block glyph make the label and its shadow measurable.
    button->SetLabel(wxString::FromUTF8("\xe2\x96\x88"));  // FULL BLOCK
    struct ShadowCase {
        wxColour text;
        wxColour fill;
        wxColour shadow;
        int alpha;
    };
    const ShadowCase cases[] = {
        {wxColour(0, 0, 0), wxColour(128, 128, 128), white, 128},        // brightness 0: light shadow
        {wxColour(240, 240, 240), wxColour(128, 128, 128), black, 100},  // brightness 240: dark shadow
        {wxColour(127, 127, 127), wxColour(0, 0, 255), white, 128},      // 127 is still dark
        {wxColour(128, 128, 129), wxColour(0, 0, 255), black, 100},      // 128 counts as light
    };
    ASSERT_TRUE(reachState(ButtonState::Normal));
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(colourText(c.text));
        button->setStateGradient(0, c.fill, c.fill);
        button->setStateTextColour(0, c.text);
        const wxImage image = renderToImage(button);
        const wxRect text = boundsOf(image, [&](const wxColour& p) { return p == c.text; });
        ASSERT_GT(text.width, 2);
        const int x = text.x + text.width / 2;
        const int lastText = text.GetBottom();
        const wxColour shadow = qv::test::over(c.shadow, c.alpha, c.fill);
        // Two rows below the label's last full row the shadow shows alone.
        EXPECT_TRUE(nearColour(pixelAt(image, x, lastText + 2), shadow, 2))
            << pixelText(image, x, lastText + 2) << " want " << colourText(shadow);
        EXPECT_TRUE(nearColour(pixelAt(image, x, text.y + 2), c.text, 0)) << pixelText(image, x, text.y + 2);
        if (c.fill != wxColour(128, 128, 128)) continue;

        // The shadow's lower edge lies exactly two pixels below the label's.
        const double textEdge = lowerEdge(image, x, lastText, c.text.Red(), shadow.Red());
        int lastShadow = lastText + 2;
        while (nearColour(pixelAt(image, x, lastShadow + 1), shadow, 2)) ++lastShadow;
        const double shadowEdge = lowerEdge(image, x, lastShadow, shadow.Red(), c.fill.Red());
        EXPECT_NEAR(shadowEdge - textEdge, 2.0, 0.1) << textEdge << " / " << shadowEdge;
        // It is not shifted sideways: its left edge is covered as much as the label's.
        const int y = text.y + text.height / 2;
        const double textLeft =
            (pixelAt(image, text.x - 1, y).Red() - c.fill.Red()) / static_cast<double>(c.text.Red() - c.fill.Red());
        const double shadowLeft = (pixelAt(image, text.x - 1, lastText + 2).Red() - c.fill.Red()) /
                                  static_cast<double>(shadow.Red() - c.fill.Red());
        EXPECT_NEAR(textLeft, shadowLeft, 0.1);
        EXPECT_TRUE(nearColour(pixelAt(image, text.GetRight(), lastText + 2), shadow, 2));
        EXPECT_TRUE(nearColour(pixelAt(image, text.GetRight() + 2, lastText + 2), c.fill, 2));
    }

    // Pressed, the label moves one pixel right and down.
    const wxColour grey(128, 128, 128);
    for (int state : {0, 2}) {
        button->setStateGradient(state, grey, grey);
        button->setStateTextColour(state, black);
    }
    const wxRect normalText = boundsOf(renderToImage(button), [](const wxColour& p) { return p == black; });
    pointAtButton();
    sim.MouseDown();
    ASSERT_TRUE(reachState(ButtonState::Pressed));
    const wxRect pressedText = boundsOf(renderToImage(button), [](const wxColour& p) { return p == black; });
    EXPECT_EQ(pressedText, wxRect(normalText.GetPosition() + wxPoint(1, 1), normalText.GetSize()))
        << rectText(pressedText) << " / " << rectText(normalText);
    sim.MouseUp();
}

TEST_F(GradientButtonTest, FocusRectangleOnlyWhileFocusedAndNotPressed) {
    auto darkOnColumn4 = [&] {
        const wxImage image = renderToImage(button);
        int dark = 0;
        for (int y = 4; y <= image.GetHeight() - 5; ++y) {
            const wxColour p = pixelAt(image, 4, y);
            if (p.Red() < 64 && p.Green() < 64 && p.Blue() < 64) ++dark;
        }
        return dark;
    };
    EXPECT_EQ(darkOnColumn4(), 0) << "not focused";
    focusButton();
    EXPECT_GE(darkOnColumn4(), 5) << "focused";
    pointAtButton();
    sim.MouseDown();
    ASSERT_TRUE(reachState(ButtonState::Pressed));
    EXPECT_EQ(darkOnColumn4(), 0) << "pressed";
    sim.MouseUp();
    ASSERT_TRUE(reachState(ButtonState::FocusedHover));
    EXPECT_GE(darkOnColumn4(), 5) << "focused under the pointer";
}

TEST_F(GradientButtonTest, FillRadiusAndRoundedBorder) {
    const ExpectedLook look = expectedLook(*themes.currentTheme(), ButtonState::Normal);
    const int h = button->GetClientSize().y;
    const wxColour fillTop = qv::test::mixColour(look.top, look.bottom, 0.5 / (h - 6 + 1));
    // Radius 6 leaves a fill radius of 3: the fill's corner pixel is cut away.
    ASSERT_TRUE(reachState(ButtonState::Normal));
    wxImage image = renderToImage(button);
    EXPECT_FALSE(nearColour(pixelAt(image, 3, 3), fillTop, 30)) << pixelText(image, 3, 3);
    EXPECT_TRUE(nearColour(pixelAt(image, 8, 3), fillTop, 2)) << pixelText(image, 8, 3);
    // Radius 2 leaves none: the fill is a plain rectangle, the border still rounded.
    button->setCornerRadius(2);
    image = renderToImage(button);
    EXPECT_TRUE(nearColour(pixelAt(image, 3, 3), fillTop, 2)) << pixelText(image, 3, 3);
    EXPECT_FALSE(nearColour(pixelAt(image, 1, 1), look.border, 60)) << pixelText(image, 1, 1);
    // Radius 0: a square border (the pen's round join shaves the corner pixel a little).
    button->setCornerRadius(0);
    image = renderToImage(button);
    EXPECT_TRUE(nearColour(pixelAt(image, 1, 1), look.border, 16)) << pixelText(image, 1, 1);
}

TEST_F(GradientButtonTest, HorizontalGradientRunsLeftToRight) {
    button->setHorizontalGradient(1);
    button->SetLabel("");
    ASSERT_TRUE(reachState(ButtonState::Normal));
    const ExpectedLook look = expectedLook(*themes.currentTheme(), ButtonState::Normal);
    const wxImage image = renderToImage(button);
    const int fillLeft = 3, fillWidth = image.GetWidth() - 6;
    const int y = image.GetHeight() / 2;
    for (int x = fillLeft + 4; x < fillLeft + fillWidth - 4; x += 7) {
        if (x == 4) continue;
        const wxColour want = qv::test::mixColour(look.top, look.bottom, (x + 0.5 - fillLeft) / fillWidth);
        EXPECT_TRUE(nearColour(pixelAt(image, x, y), want, 2))
            << pixelText(image, x, y) << " want " << colourText(want);
    }
}

TEST_F(GradientButtonTest, BackgroundPainterDrawsInParentCoordinates) {
    wxRect painted;
    button->setBackgroundPainter([&](wxDC& dc, const wxRect& rect) {
        painted = rect;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(200, 0, 0)));
        dc.DrawRectangle(rect);
        // One pixel where the button's top-left corner lies in the parent.
        dc.SetBrush(wxBrush(wxColour(0, 200, 0)));
        dc.DrawRectangle(button->GetPosition().x, button->GetPosition().y, 1, 1);
    });
    const wxImage image = renderToImage(button);
    EXPECT_EQ(painted, host->GetClientRect());
    EXPECT_EQ(pixelAt(image, 0, 0), wxColour(0, 200, 0)) << pixelText(image, 0, 0);
    EXPECT_EQ(pixelAt(image, 0, 1), wxColour(200, 0, 0)) << pixelText(image, 0, 1);
    EXPECT_EQ(pixelAt(image, image.GetWidth() - 1, image.GetHeight() - 1), wxColour(200, 0, 0));
    EXPECT_TRUE(screenMatchesRender());
}

TEST_F(GradientButtonTest, PerStateSettersIgnoreIndexesOutOfRange) {
    std::vector<wxColour> before;
    for (int s = 0; s < 5; ++s) before.push_back(button->stateStyle(static_cast<ButtonState>(s)).text);
    for (int index : {-1, 5, 100}) {
        button->setStateTextColour(index, wxColour(1, 2, 3));
        button->setStateBorderColour(index, wxColour(1, 2, 3));
        button->setStateGradient(index, wxColour(1, 2, 3), wxColour(1, 2, 3));
    }
    for (int s = 0; s < 5; ++s) {
        const ButtonStateStyle& style = button->stateStyle(static_cast<ButtonState>(s));
        EXPECT_EQ(style.text, before[static_cast<size_t>(s)]);
        EXPECT_NE(style.border, wxColour(1, 2, 3));
        EXPECT_NE(style.gradientTop, wxColour(1, 2, 3));
    }
}

}  // namespace

void PrintTo(ButtonState state, std::ostream* out) { *out << stateName(state); }
