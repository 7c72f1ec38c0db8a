// ctest-labels: gui
// A change of focus repaints the whole selected row: after the focus went
// to another window lying over part of the grid and came back, or to another
// control of the same frame and back, the row shows one selection colour
// from end to end, read back from the screen.
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "tests/support/GuiTest.h"
#include "tests/ui/toolkit/cellview_fixture.h"

// GDK's X11 header (with Xlib's macros) after every other header.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

using qv::test::colourText;
using qv::test::pixelAt;
using qv::test::pumpUntil;
using qv::test::sys;

namespace {

class FocusRepaintTest : public qv::test::GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        grid->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        });
    }

    // Gives a top-level window the keyboard, as a window manager does when
    // the user picks it.
    static void focusWindow(wxWindow* topLevel) {
        GdkWindow* window = gtk_widget_get_window(topLevel->GetHandle());
        ASSERT_NE(window, nullptr);
        gdk_window_focus(window, GDK_CURRENT_TIME);
        gdk_display_sync(gdk_window_get_display(window));
    }

    // Waits for the focus event and for the paint it asked for, if any (the
    // toolkit paints at its next frame); the screen is then read as it is,
    // without asking for a repaint.
    void waitForFocusEvent(wxEventType type, int before) {
        const int paintsBefore = paints;
        ASSERT_TRUE(pumpUntil([&] { return gridInput.count(type) > before; })) << "no focus event " << type;
        pumpUntil([&] { return paints > paintsBefore; }, std::chrono::seconds(2));
        qv::test::pumpEvents();
    }

    // Within the selected row's inside (its outline and the focus frame left
    // out), from client x fromX to its end: the pixels in the colour, those
    // in the other selection colour, and the cells whose left edge is not in
    // the colour.
    struct RowColours {
        int matching = 0;
        int other = 0;
        std::vector<std::string> wrongEdges;
    };
    RowColours rowColours(const wxImage& screen, int row, const wxColour& colour, int fromX) {
        RowColours out;
        const int top = rowTop(row) + 1;
        const int bottom = rowTop(row) + grid->getRowHeight(static_cast<std::uint32_t>(row)) - 2;
        const wxColour grey = sys(wxSYS_COLOUR_GRAYTEXT);
        const wxColour other = colour == grey ? sys(wxSYS_COLOUR_HIGHLIGHT) : grey;
        for (int y = top + 1; y < bottom; ++y) {
            for (int x = fromX; x < grid->getTotalWidth() - 1; ++x) {
                const wxColour seen = pixelAt(screen, x, y);
                out.matching += seen == colour ? 1 : 0;
                out.other += seen == other ? 1 : 0;
            }
        }
        int x = 0;
        for (std::uint32_t c = 0; c < grid->getColumnCount(); ++c) {
            const wxColour seen = pixelAt(screen, x + 1, top + 1);
            if (x + 1 >= fromX && seen != colour) {
                out.wrongEdges.push_back("column " + std::to_string(c) + " is " + colourText(seen));
            }
            x += grid->getColumnWidth(c);
        }
        return out;
    }

    void expectRowIn(const wxImage& screen, int row, const wxColour& colour, int fromX = 1) {
        const RowColours seen = rowColours(screen, row, colour, fromX);
        EXPECT_GT(seen.matching, 100) << "the row is not in " << colourText(colour);
        EXPECT_EQ(seen.other, 0) << "part of the row is in the other selection colour";
        EXPECT_TRUE(seen.wrongEdges.empty()) << seen.wrongEdges.front() << ", not " << colourText(colour);
    }

    int paints = 0;
};

TEST_F(FocusRepaintTest, AWindowOverPartOfTheRowLeavesItInOneColourWhenTheFocusComesBack) {
    fill(4);
    grid->setRowSelect(1);
    show();
    click(cellPoint(1, 1));
    ASSERT_EQ(grid->getSelectedRow(), 1);
    ASSERT_EQ(wxWindow::FindFocus(), grid);
    expectRowIn(qv::test::captureWindow(grid), 1, sys(wxSYS_COLOUR_HIGHLIGHT));

    // A window over the left part of the row takes the focus.
    const wxPoint corner = grid->ClientToScreen(wxPoint(20, rowTop(1) - 6));
    auto* other = new wxDialog(nullptr, wxID_ANY, "other", corner, wxSize(120, 60), wxBORDER_NONE);
    auto* entry = new wxTextCtrl(other, wxID_ANY, "", wxPoint(0, 0), wxSize(120, 60));
    const int kills = gridInput.count(wxEVT_KILL_FOCUS);
    ASSERT_TRUE(qv::test::showAndWait(other));
    ASSERT_NO_FATAL_FAILURE(focusWindow(other));
    entry->SetFocus();
    ASSERT_NO_FATAL_FAILURE(waitForFocusEvent(wxEVT_KILL_FOCUS, kills));
    // What the window covers cannot be read back; beside it the row is grey.
    expectRowIn(qv::test::captureWindow(grid), 1, sys(wxSYS_COLOUR_GRAYTEXT), 150);

    // It goes, and the focus comes back to the grid: only what it covered
    // is exposed, but the whole row shows the focused selection.
    const int sets = gridInput.count(wxEVT_SET_FOCUS);
    other->Destroy();
    qv::test::pumpEvents();
    ASSERT_NO_FATAL_FAILURE(focusWindow(frame));
    grid->SetFocus();
    ASSERT_NO_FATAL_FAILURE(waitForFocusEvent(wxEVT_SET_FOCUS, sets));
    expectRowIn(qv::test::captureWindow(grid), 1, sys(wxSYS_COLOUR_HIGHLIGHT));
}

TEST_F(FocusRepaintTest, TheFocusLeavingForAnotherControlAndComingBackRepaintsTheRow) {
    auto* entry = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 250), wxSize(100, 30));
    fill(4);
    grid->SetSize(0, 0, 400, 240);
    grid->setRowSelect(1);
    show();
    click(cellPoint(2, 0));
    ASSERT_EQ(grid->getSelectedRow(), 2);
    expectRowIn(qv::test::captureWindow(grid), 2, sys(wxSYS_COLOUR_HIGHLIGHT));

    const int kills = gridInput.count(wxEVT_KILL_FOCUS);
    entry->SetFocus();
    ASSERT_NO_FATAL_FAILURE(waitForFocusEvent(wxEVT_KILL_FOCUS, kills));
    expectRowIn(qv::test::captureWindow(grid), 2, sys(wxSYS_COLOUR_GRAYTEXT));

    const int sets = gridInput.count(wxEVT_SET_FOCUS);
    grid->SetFocus();
    ASSERT_NO_FATAL_FAILURE(waitForFocusEvent(wxEVT_SET_FOCUS, sets));
    expectRowIn(qv::test::captureWindow(grid), 2, sys(wxSYS_COLOUR_HIGHLIGHT));
}

}  // namespace
