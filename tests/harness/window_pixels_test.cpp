// ctest-labels: gui
// Proves the window-test harness: a real frame under the private X server,
// painted by its own handler, and its pixels read back.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/dcbuffer.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "tests/support/GuiTest.h"

namespace {

// Paints its left half red and its right half green, so a pixel from each side shows that the
// painting happened and that the image is not shifted or mirrored.
class PaintedPanel : public wxPanel {
public:
    explicit PaintedPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
        // With this style wxWidgets does not erase the background, so the handler has to cover the
        // whole area.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            const wxSize size = GetClientSize();
            // Without this the rectangles would get an outline in the pen's colour.
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(wxColour(200, 30, 40)));
            dc.DrawRectangle(0, 0, size.x / 2, size.y);
            dc.SetBrush(wxBrush(wxColour(20, 160, 60)));
            // The right part takes what is left: a width of 201 splits into 100 and 101, with no
            // column unpainted.
            dc.DrawRectangle(size.x / 2, 0, size.x - size.x / 2, size.y);
            ++paints;
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            clicked = event.GetPosition();
            // Lets the default handling of the click go on as well.
            event.Skip();
        });
    }
    int paints = 0;
    // Stands for "no click yet", as no point inside the panel is negative.
    wxPoint clicked{-1, -1};
};

}  // namespace

TEST(Harness, FramePaintsAndItsPixelsReadBack) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "harness", wxPoint(0, 0), wxSize(200, 100));
    auto* panel = new PaintedPanel(frame);
    ASSERT_TRUE(qv::test::showAndWait(frame));
    // A shown window need not be painted yet, and a capture before the first paint would miss the
    // colours.
    ASSERT_TRUE(qv::test::pumpUntil([panel] { return panel->paints > 0; }));

    const wxImage image = qv::test::captureWindow(panel);
    const wxSize size = panel->GetClientSize();
    ASSERT_EQ(image.GetWidth(), size.x);
    EXPECT_EQ(qv::test::pixelAt(image, 5, 5), wxColour(200, 30, 40))
        << qv::test::colourText(qv::test::pixelAt(image, 5, 5));
    EXPECT_EQ(qv::test::pixelAt(image, size.x - 5, size.y - 5), wxColour(20, 160, 60));
    // Destroy only schedules the deletion of a frame; handling events carries it out before the
    // next test.
    frame->Destroy();
    qv::test::pumpEvents();
}

TEST(Harness, SimulatedClickReachesTheWindow) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "click", wxPoint(0, 0), wxSize(200, 100));
    auto* panel = new PaintedPanel(frame);
    ASSERT_TRUE(qv::test::showAndWait(frame));
    wxUIActionSimulator sim;
    // The simulator wants screen coordinates, while the event reports the position inside the
    // panel.
    sim.MouseMove(panel->ClientToScreen(wxPoint(30, 20)));
    qv::test::pumpEvents();
    sim.MouseClick();
    ASSERT_TRUE(qv::test::pumpUntil([panel] { return panel->clicked != wxPoint(-1, -1); }));
    EXPECT_EQ(panel->clicked, wxPoint(30, 20));
    frame->Destroy();
    qv::test::pumpEvents();
}

TEST(Harness, AssertionsBecomeTestFailures) {
    // The hook turns a wx assertion into a non-fatal failure of this test;
    // EXPECT_NONFATAL_FAILURE checks that it does, without failing the run.
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("deliberate"), "deliberate");
}
