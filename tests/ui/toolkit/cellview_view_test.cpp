// ctest-labels: gui
// The grid view under a real X server: geometry and hit tests, painting of
// rows, stripes, selection, hover and the focus frame, mouse and keyboard
// with their event sequences, and scrolling.
#include "tests/ui/toolkit/cellview_fixture.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "ui/toolkit/text_measure.h"

using namespace qv::test;
using qv::test::colourText;
using qv::test::pixelAt;
using qv::test::pumpEvents;
using qv::test::pumpUntil;

namespace {

// Whether a colour is the inverse of another (the focus frame's dots).
bool isInverseOf(const wxColour& pixel, const wxColour& below) {
    // Each channel c becomes 255 - c, so a line colour of 240, 240, 240 matches 15, 15, 15. The
    // comparison is exact, with no tolerance for blended pixels.
    return pixel == wxColour(255 - below.Red(), 255 - below.Green(), 255 - below.Blue());
}

// Looks along one pixel row from x0 up to but not including x1; callers add up several rows to
// cover an area.
int countPixels(const wxImage& image, int y, int x0, int x1, const std::function<bool(const wxColour&)>& match) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += match(pixelAt(image, x, y)) ? 1 : 0;
    return n;
}

}  // namespace

// The tests share the fixture's grid, header and data source. Input goes in through helpers such
// as click, press and moveTo; "log" collects the events the grid sends out, and "gridInput" counts
// the raw events it receives. Most tests fill the source before showing the grid, then read pixels
// from render or capture. Checks of raw input may have to wait, since it passes through the X
// server.
class ViewTest : public GridTest {};

TEST_F(ViewTest, ConstructionDefaults) {
    EXPECT_EQ(grid->GetId(), kGridId);
    EXPECT_EQ(grid->GetName(), "panel");
    EXPECT_TRUE(grid->HasFlag(wxHSCROLL));
    EXPECT_TRUE(grid->HasFlag(wxVSCROLL));
    EXPECT_TRUE(grid->HasFlag(wxTAB_TRAVERSAL));
    // With this style wxWidgets does not erase the window before painting, so the paint handler
    // itself has to cover the whole area, including the space beside and below the rows.
    EXPECT_EQ(grid->GetBackgroundStyle(), wxBG_STYLE_PAINT);
    EXPECT_EQ(grid->GetBackgroundColour(), sys(wxSYS_COLOUR_WINDOW));
    EXPECT_EQ(grid->GetFont(), wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Measured as an empty text, so the header is one character height plus 4 pixels high.
    EXPECT_EQ(grid->getHeaderHeight(), measureTextHeight("", grid->GetFont(), grid));
    EXPECT_EQ(grid->getSelectedRow(), -1);
    EXPECT_EQ(grid->getCurrentColumn(), -1);
    EXPECT_EQ(grid->getSelectedKey(), "");
    EXPECT_EQ(grid->getRowSelect(), 0);
    EXPECT_EQ(grid->getHoverRow(), -1);
    // An invalid colour means that no hover colour is set; hovered rows are then painted as usual.
    EXPECT_FALSE(grid->getHoverColour().IsOk());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetParent(), grid);
    EXPECT_EQ(header->GetPosition(), wxPoint(0, 0));

    // Creation by name runs just the default constructor and builds no native window. That is why
    // the header height is still the initial 16 instead of a measured one, and why no header child
    // can be found.
    std::unique_ptr<wxObject> byName(wxCreateDynamicObject("wxCellView"));
    auto* unbuilt = wxDynamicCast(byName.get(), wxCellView);
    ASSERT_NE(unbuilt, nullptr);
    EXPECT_EQ(unbuilt->getHeaderHeight(), 16);
    EXPECT_EQ(unbuilt->FindWindow("wxcellviewheader"), nullptr);
    EXPECT_TRUE(unbuilt->IsKindOf(wxCLASSINFO(wxScrolledWindow)));
    std::unique_ptr<wxObject> headerByName(wxCreateDynamicObject("wxCellViewHeader"));
    EXPECT_NE(wxDynamicCast(headerByName.get(), wxCellViewHeader), nullptr);
}

TEST_F(ViewTest, ForwardsTheDataSourceOrAnswersDefaults) {
    // Before fill there is no source to ask, so each forwarding call below must answer a default
    // of its own instead of going through a null pointer.
    EXPECT_EQ(grid->getDataSource(), nullptr);
    EXPECT_EQ(grid->getColumnCount(), 0u);
    EXPECT_EQ(grid->getColumnTitle(0), "");
    EXPECT_EQ(grid->getColumnWidth(0), 0);
    EXPECT_EQ(grid->getColumnAlignment(0), 0);
    EXPECT_EQ(grid->getTotalWidth(), 0);
    EXPECT_EQ(grid->getRowCount(), 0u);
    EXPECT_EQ(grid->getRowHeight(0), 0);
    EXPECT_EQ(grid->getCellText(0, 0), "");
    EXPECT_EQ(grid->getCellBackground(0, 0), *wxWHITE);
    EXPECT_EQ(grid->getCellTextColour(0, 0), *wxBLACK);
    EXPECT_FALSE(grid->getCellBitmap(0, 0).IsOk());
    EXPECT_FALSE(grid->setColumnWidth(0, 50));
    EXPECT_FALSE(grid->autoSizeColumn(0));
    EXPECT_FALSE(grid->selectRowByKey("row_1_1"));
    EXPECT_FALSE(grid->hitTest(wxPoint(5, 30), nullptr, nullptr));
    EXPECT_TRUE(grid->getRowRect(0).IsEmpty());

    fill(3);
    EXPECT_EQ(grid->getDataSource(), source);
    EXPECT_EQ(source->getOwner(), grid);
    EXPECT_EQ(grid->getColumnCount(), 3u);
    EXPECT_EQ(grid->getColumnTitle(1), "Service");
    EXPECT_EQ(grid->getColumnAlignment(2), 1);
    // 100 + 80 + 60. Column 0 covers x 0 to 99, column 1 x 100 to 179 and column 2 x 180 to 239;
    // the pixel positions in the later tests rest on these widths.
    EXPECT_EQ(grid->getTotalWidth(), 240);
    EXPECT_EQ(grid->getRowCount(), 3u);
    EXPECT_EQ(grid->getCellText(2, 0), "host02");
    EXPECT_EQ(grid->getRowHeight(7), 16);  // the data source's default
    // The call succeeds but the width is raised to 10. wxColumn itself accepts 3, so this minimum
    // is applied on the way from the grid to the column.
    EXPECT_TRUE(grid->setColumnWidth(1, 4));
    EXPECT_EQ(grid->getColumnWidth(1), 10);

    // Detaching keeps the source's owner pointer.
    grid->setDataSource(nullptr);
    EXPECT_EQ(grid->getDataSource(), nullptr);
    EXPECT_EQ(source->getOwner(), grid);
    // Attached again, so the test ends with the grid and its source connected as fill left them.
    grid->setDataSource(source);
}

TEST_F(ViewTest, HitTestsAndRowRectanglesAtRowBoundaries) {
    fill(5);
    // Round sizes keep the arithmetic simple: the first row is painted from 20 + 1 = 21, and each
    // next one starts 19 lower, because neighbours share a border line.
    grid->setHeaderHeight(20);
    for (std::uint32_t r = 0; r < 5; ++r) source->setRowHeight(r, 20);
    show();

    // Painted: row 0 from 21 to 40, row 1 from 40 to 59 (one shared line).
    EXPECT_EQ(grid->getRowRect(0), wxRect(0, 21, grid->GetClientSize().x, 20));
    EXPECT_EQ(grid->getRowRect(1), wxRect(0, 40, grid->GetClientSize().x, 20));
    // Row 4 starts at 21 + 76 = 97 and, being 20 high, has its last pixel line at 116.
    EXPECT_EQ(grid->getRowRect(4).GetBottom(), 21 + 4 * 19 + 19);
    EXPECT_TRUE(grid->getRowRect(5).IsEmpty());
    EXPECT_TRUE(grid->getRowRect(-1).IsEmpty());

    // Rows are hit in strips of 19 pixels starting at the header height: 20 to 38 is row 0, 39 to
    // 57 row 1, and row 4 ends at 114. The strips lie one pixel above the painted rectangles, so y
    // 39 already belongs to row 1 although its line is drawn at 40. A point at y 0, level with the
    // header, counts as row 0.
    const struct {
        int x;
        int y;
        bool hit;
        int row;
        int column;
    } cases[] = {
        {5, 21, true, 0, 0},   {5, 38, true, 0, 0},   {5, 114, true, 4, 0},  {5, 39, true, 1, 0},
        {5, 57, true, 1, 0},   {5, 58, true, 2, 0},   {99, 30, true, 0, 0},  {100, 30, true, 0, 1},
        {179, 30, true, 0, 1}, {180, 30, true, 0, 2}, {239, 30, true, 0, 2}, {240, 30, false, 0, 0},
        {5, 115, false, 0, 0}, {5, 0, true, 0, 0},
    };
    for (const auto& c : cases) {
        // No case expects 77, so an output that was left alone can be told from one that was
        // written.
        std::int32_t row = 77;
        std::int32_t column = 77;
        EXPECT_EQ(grid->hitTest(wxPoint(c.x, c.y), &row, &column), c.hit) << c.x << "," << c.y;
        if (c.hit) {
            EXPECT_EQ(row, c.row) << c.x << "," << c.y;
            EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        } else {
            EXPECT_EQ(row, 77);  // outputs untouched
            EXPECT_EQ(column, 77);
        }
    }
    std::int32_t onlyRow = -1;
    // Either output pointer may be null when the caller needs just the other value.
    EXPECT_TRUE(grid->hitTest(wxPoint(150, 45), &onlyRow, nullptr));
    EXPECT_EQ(onlyRow, 1);

    // The painted lines: row 0's top border at 21, the shared line at 40.
    const wxImage image = render();
    const wxColour line = sys(wxSYS_COLOUR_BTNFACE);
    // The top line at 21 belongs to row 0 alone; the one at 40 is both its bottom and the top of
    // row 1, so it is one pixel thick and not two.
    EXPECT_EQ(pixelAt(image, 50, 21), line) << colourText(pixelAt(image, 50, 21));
    EXPECT_EQ(pixelAt(image, 50, 22), *wxWHITE);
    EXPECT_EQ(pixelAt(image, 50, 39), *wxWHITE);
    EXPECT_EQ(pixelAt(image, 50, 40), line);
    EXPECT_EQ(pixelAt(image, 50, 41), *wxWHITE);
    EXPECT_EQ(pixelAt(image, 50, 59), line);
    // Columns share one pixel column: column 0's right edge is at 99.
    EXPECT_EQ(pixelAt(image, 99, 30), line);
    EXPECT_EQ(pixelAt(image, 98, 30), *wxWHITE);
    EXPECT_EQ(pixelAt(image, 100, 30), *wxWHITE);
    EXPECT_EQ(pixelAt(image, 179, 30), line);
    EXPECT_EQ(pixelAt(image, 239, 30), line);
    // Right of the columns and below the rows: the window's background.
    EXPECT_EQ(pixelAt(image, 300, 30), sys(wxSYS_COLOUR_WINDOW));
    EXPECT_EQ(pixelAt(image, 50, 200), sys(wxSYS_COLOUR_WINDOW));
}

TEST_F(ViewTest, PaintsCellBackgroundsStripesTextAndPictures) {
    fill(6);
    const wxColour even(193, 216, 248);
    const wxColour odd(225, 236, 247);
    for (std::uint32_t r = 0; r < 6; ++r) {
        for (std::uint32_t c = 0; c < 3; ++c) source->setCellBackground(r % 2 == 0 ? even : odd, r, c);
    }
    source->setCellTextColour(wxColour(200, 0, 0), 1, 0);
    wxBitmap picture(12, 12, 24);
    {
        // The inner block ends the DC before the picture is handed over, because a bitmap still
        // selected into a memory DC must not be used elsewhere.
        wxMemoryDC dc(picture);
        dc.SetBackground(wxBrush(wxColour(0, 160, 0)));
        dc.Clear();
    }
    source->setCellBitmap(picture, 2, 1);
    show();

    const wxImage image = render();
    for (int r = 0; r < 6; ++r) {
        // The left padding of each cell shows the background.
        const int y = rowTop(r) + grid->getRowHeight(static_cast<std::uint32_t>(r)) / 2;
        // x 2 and x 102 lie in the first pixels of columns 0 and 1, left of the 4 pixel margin
        // where text begins, so no glyph can cover the stripe colour.
        EXPECT_EQ(pixelAt(image, 2, y), r % 2 == 0 ? even : odd) << "row " << r;
        EXPECT_EQ(pixelAt(image, 102, y), r % 2 == 0 ? even : odd) << "row " << r;
    }
    // Row 1's first cell has red text: some pixel of its text area is reddish.
    const int textY0 = rowTop(1) + 2;
    int reddish = 0;
    for (int y = textY0; y < rowTop(2) - 1; ++y) {
        // Antialiasing blends the red text with its background, so the limits are loose. The
        // stripe behind it cannot match by itself: its green is 236, far above 120.
        reddish += countPixels(image, y, 4, 60, [](const wxColour& p) { return p.Red() > 150 && p.Green() < 120; });
    }
    EXPECT_GT(reddish, 3);
    // The picture is drawn 4 pixels in, vertically centred.
    const int pictureTop = rowTop(2) + (grid->getRowHeight(2) - 12) / 2;
    // Offsets 1 and 10 fall just inside opposite corners of the 12 pixel picture, which checks its
    // position and its size together. The pixel at offset 2 is still margin and keeps the stripe
    // colour.
    EXPECT_EQ(pixelAt(image, 100 + 4 + 1, pictureTop + 1), wxColour(0, 160, 0));
    EXPECT_EQ(pixelAt(image, 100 + 4 + 10, pictureTop + 10), wxColour(0, 160, 0));
    EXPECT_EQ(pixelAt(image, 100 + 2, pictureTop + 5), even);

    // The screen shows the same rows, below the header window.
    const wxImage screen = capture();
    for (int r = 0; r < 6; ++r) {
        const int y = rowTop(r) + grid->getRowHeight(static_cast<std::uint32_t>(r)) / 2;
        EXPECT_EQ(pixelAt(screen, 2, y), r % 2 == 0 ? even : odd) << "row " << r;
    }
    // At this height the captured window shows the header in button face colour, not a row.
    EXPECT_EQ(pixelAt(screen, 50, 2), sys(wxSYS_COLOUR_BTNFACE));
}

TEST_F(ViewTest, TextIsPlacedByAlignment) {
    fill(1);
    source->addColumn(wxColumn("Centre", 120, 2, false));
    // The fourth column needs a fourth cell. It is added directly to the row before the grid is
    // shown, so the first painting already includes it.
    source->getRow(0).addItem("ccc", false);
    show();
    const wxImage image = render();
    // Both bounds leave out the row's border lines, which could otherwise be taken for ink.
    const int y0 = rowTop(0) + 1;
    const int y1 = rowTop(1) - 1;
    // First and last inked column of the text inside a cell.
    auto inked = [&](int x0, int x1, bool last) {
        // A pixel column counts as inked when one of its pixels has red below 160. For the first
        // one the scan stops at the first find; for the last one a second scan runs inwards from
        // the right. Without any ink the result is -1.
        int found = -1;
        for (int x = x0; x < x1; ++x) {
            for (int y = y0; y < y1; ++y) {
                const wxColour p = pixelAt(image, x, y);
                if (p.Red() < 160) {
                    found = x;
                    break;
                }
            }
            if (found != -1 && !last) return found;
        }
        if (!last) return found;
        for (int x = x1 - 1; x >= x0; --x) {
            for (int y = y0; y < y1; ++y) {
                if (pixelAt(image, x, y).Red() < 160) return x;
            }
        }
        return -1;
    };
    // Left: 4 pixels in (glyphs may start a pixel later).
    const int left = inked(1, 98, false);
    EXPECT_GE(left, 4);
    EXPECT_LE(left, 6);
    // Right: the text ends 4 pixels before the column's end (180 + 60).
    const int right = inked(181, 239, true);
    // Column 2 ends at 240, so the last ink may lie from 233 to 236: the 4 pixel margin, plus up
    // to 3 pixels of blank space at the glyph's right side.
    EXPECT_GE(right, 240 - 4 - 3);
    EXPECT_LE(right, 240 - 4);
    // Centre: both margins about equal.
    const int cl = inked(241, 359, false);
    const int cr = inked(241, 359, true);
    // Ink from 290 to 309 would give margins of 50 and 51, a difference of 1. Up to 4 is allowed,
    // since glyphs do not fill their measured width evenly.
    EXPECT_LE(std::abs((cl - 240) - (360 - cr)), 4) << cl << " " << cr;
}

TEST_F(ViewTest, WithoutADataSourceNothingButBackgroundIsDrawn) {
    ASSERT_TRUE(qv::test::showAndWait(frame));
    const wxImage image = render();
    EXPECT_EQ(pixelAt(image, 5, grid->getHeaderHeight() + 5), sys(wxSYS_COLOUR_WINDOW));
    EXPECT_EQ(pixelAt(image, 200, 200), sys(wxSYS_COLOUR_WINDOW));
    EXPECT_EQ(pixelAt(capture(), 200, 200), sys(wxSYS_COLOUR_WINDOW));

    // A click only takes the focus; arrow keys are passed on.
    sim.MouseMove(frame->ClientToScreen(wxPoint(0, 0)) + wxPoint(600, 600));
    // Puts the focus on the frame with the pointer parked elsewhere, so finding it on the grid
    // afterwards can be credited to the click.
    frame->SetFocus();
    pumpEvents();
    click(wxPoint(50, 60));
    EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == grid; }));
    EXPECT_TRUE(log.entries.empty());
    // A character event follows a key press only if the key-down handler skipped it, so a rising
    // count shows that the arrow key was not consumed.
    const int chars = gridInput.count(wxEVT_CHAR);
    press(WXK_DOWN);
    EXPECT_TRUE(pumpUntil([&] { return gridInput.count(wxEVT_CHAR) > chars; }));
    rightClick(wxPoint(50, 60));
    doubleClick(wxPoint(50, 60));
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(ViewTest, ClicksSelectAndReportChangedRowsOnly) {
    fill(5);
    show();
    click(cellPoint(2, 0));
    EXPECT_EQ(grid->getSelectedRow(), 2);
    EXPECT_EQ(grid->getCurrentColumn(), 0);
    EXPECT_EQ(grid->getSelectedKey(), source->getRowKey(2));
    // An assertion and not an expectation, because the next lines read the details of that event.
    ASSERT_EQ(log.values(wxEVT_CELLVIEW_SELECTION_CHANGED), std::vector<int>{2});
    const Recorded event = log.last(wxEVT_CELLVIEW_SELECTION_CHANGED);
    EXPECT_EQ(event.id, kGridId);
    EXPECT_EQ(event.object, grid);
    EXPECT_EQ(wxWindow::FindFocus(), grid);

    // Another cell of the same row: only the column changes.
    click(cellPoint(2, 2));
    // The current column follows the click, but the event tells of changed rows, so its count
    // stays at 1.
    EXPECT_EQ(grid->getCurrentColumn(), 2);
    EXPECT_EQ(log.count(wxEVT_CELLVIEW_SELECTION_CHANGED), 1);

    // Below the last row and right of the last column: nothing changes.
    click(wxPoint(50, rowTop(5) + 20));
    // The second miss is level with row 1 but right of x 239; a row match alone must not select.
    click(wxPoint(300, cellPoint(1, 0).y));
    EXPECT_EQ(grid->getSelectedRow(), 2);
    EXPECT_EQ(grid->getCurrentColumn(), 2);
    EXPECT_EQ(grid->getSelectedKey(), source->getRowKey(2));
    EXPECT_EQ(log.count(wxEVT_CELLVIEW_SELECTION_CHANGED), 1);

    click(cellPoint(4, 1));
    EXPECT_EQ(log.values(wxEVT_CELLVIEW_SELECTION_CHANGED), (std::vector<int>{2, 4}));
    EXPECT_EQ(grid->getCurrentColumn(), 1);
}

TEST_F(ViewTest, RightReleaseSelectsThenSendsOneContextMenuEvent) {
    fill(5);
    show();
    rightClick(cellPoint(3, 1));
    EXPECT_EQ(grid->getSelectedRow(), 3);
    EXPECT_EQ(grid->getCurrentColumn(), 1);
    // The order matters to handlers: one that builds a menu for the selected row must already find
    // the clicked row selected.
    ASSERT_EQ(log.types(), (std::vector<wxEventType>{wxEVT_CELLVIEW_SELECTION_CHANGED, wxEVT_CONTEXT_MENU}));
    EXPECT_EQ(log.last(wxEVT_CELLVIEW_SELECTION_CHANGED).value, 3);
    const Recorded menu = log.last(wxEVT_CONTEXT_MENU);
    // Context menu events carry screen coordinates, while mouse events carry positions relative to
    // the window.
    EXPECT_EQ(menu.position, grid->ClientToScreen(cellPoint(3, 1)));
    EXPECT_EQ(menu.id, kGridId);
    EXPECT_EQ(menu.object, grid);

    // On empty space: the menu event with the selection unchanged. The right
    // press itself never makes a menu event of its own.
    log.clear();
    rightClick(wxPoint(300, 200));
    EXPECT_EQ(log.types(), std::vector<wxEventType>{wxEVT_CONTEXT_MENU});
    EXPECT_EQ(grid->getSelectedRow(), 3);
    // Same row again: the menu only.
    log.clear();
    rightClick(cellPoint(3, 0));
    EXPECT_EQ(log.types(), std::vector<wxEventType>{wxEVT_CONTEXT_MENU});
    // The column moves to the clicked cell even though the row, and with it the event log, shows
    // no selection change.
    EXPECT_EQ(grid->getCurrentColumn(), 0);

    // The grid goes on taking clicks: no native menu holds the pointer.
    click(cellPoint(1, 0));
    EXPECT_EQ(grid->getSelectedRow(), 1);
}

TEST_F(ViewTest, DoubleClickActivatesOnlyASelectedRow) {
    fill(5);
    show();
    // Focused with the selection cleared, a double click on empty space
    // finds nothing selected and sends nothing.
    doubleClick(wxPoint(50, rowTop(5) + 30));
    EXPECT_EQ(grid->getSelectedRow(), -1);
    EXPECT_TRUE(log.types().empty());

    // The first click of the pair selects row 1, so by the time the double click arrives there is
    // a selected row to activate.
    doubleClick(cellPoint(1, 0));
    EXPECT_EQ(log.values(wxEVT_CELLVIEW_SELECTION_CHANGED), std::vector<int>{1});
    ASSERT_EQ(log.values(wxEVT_CELLVIEW_ROW_ACTIVATED), std::vector<int>{1});
    // The selection came first, then the activation.
    EXPECT_EQ(log.types().back(), wxEVT_CELLVIEW_ROW_ACTIVATED);

    // A double click on empty space activates the row still selected.
    doubleClick(wxPoint(300, 200));
    // Activation goes by the selection and not by the point under the pointer, which here lies
    // outside all cells.
    EXPECT_EQ(log.values(wxEVT_CELLVIEW_ROW_ACTIVATED), (std::vector<int>{1, 1}));
}

TEST_F(ViewTest, HoverFollowsThePointerAndRepaintsTheRows) {
    fill(6);
    const wxColour hover(250, 200, 90);
    grid->setHoverColour(hover);
    show();
    moveTo(cellPoint(2, 0));
    EXPECT_EQ(grid->getHoverRow(), 2);
    // Empties the log so that the hover events checked below come from the moves that follow.
    log.clear();
    moveTo(cellPoint(2, 1));  // same row: no event
    EXPECT_TRUE(log.entries.empty());
    moveTo(cellPoint(3, 0));
    EXPECT_EQ(log.values(wxEVT_CELLVIEW_HOVER_CHANGED), std::vector<int>{3});
    EXPECT_EQ(log.last(wxEVT_CELLVIEW_HOVER_CHANGED).object, grid);
    EXPECT_EQ(log.last(wxEVT_CELLVIEW_HOVER_CHANGED).id, kGridId);

    const wxImage screen = capture();
    EXPECT_EQ(pixelAt(screen, 2, cellPoint(3, 0).y), hover);
    // The row that was left has to be repainted as well, or its old hover colour would stay on the
    // screen.
    EXPECT_EQ(pixelAt(screen, 2, cellPoint(2, 0).y), *wxWHITE);
    EXPECT_EQ(pixelAt(screen, 250, cellPoint(3, 0).y), sys(wxSYS_COLOUR_WINDOW));  // beyond the columns

    // Below the rows there is no hover row; leaving the window reports -1.
    moveTo(wxPoint(50, rowTop(6) + 40));
    EXPECT_EQ(grid->getHoverRow(), -1);
    // Returns to a row first: leaving from empty space would set -1 over -1, and an unchanged
    // hover row sends no event.
    moveTo(cellPoint(1, 0));
    log.clear();
    // Counted before the move, so the wait below ends on the new leave event and not on an earlier
    // one.
    const int leaves = gridInput.count(wxEVT_LEAVE_WINDOW);
    sim.MouseMove(frame->ClientToScreen(wxPoint(0, 0)) + wxPoint(600, 600));
    waitFor(gridInput, wxEVT_LEAVE_WINDOW, leaves + 1);
    EXPECT_EQ(log.values(wxEVT_CELLVIEW_HOVER_CHANGED), std::vector<int>{-1});
    EXPECT_EQ(grid->getHoverRow(), -1);
}

TEST_F(ViewTest, HoverColourAndHoverRowSetters) {
    fill(4);
    show();
    // Without a hover colour hovered rows look normal, but events still come.
    grid->setHoverRow(1);
    // Setting the hover row from code reports the change just as a moving pointer does.
    EXPECT_EQ(log.values(wxEVT_CELLVIEW_HOVER_CHANGED), std::vector<int>{1});
    EXPECT_EQ(pixelAt(render(), 2, cellPoint(1, 0).y), *wxWHITE);
    grid->setHoverRow(1);
    EXPECT_EQ(log.count(wxEVT_CELLVIEW_HOVER_CHANGED), 1);
    grid->setHoverColour(wxColour(10, 20, 30));
    EXPECT_EQ(grid->getHoverColour(), wxColour(10, 20, 30));
    // The hover row was already 1 when the colour was set, so the new colour applies without the
    // row being set again.
    EXPECT_EQ(pixelAt(render(), 2, cellPoint(1, 0).y), wxColour(10, 20, 30));
    grid->setHoverRow(-1);
    EXPECT_EQ(log.values(wxEVT_CELLVIEW_HOVER_CHANGED), (std::vector<int>{1, -1}));
    EXPECT_EQ(pixelAt(render(), 2, cellPoint(1, 0).y), *wxWHITE);
}

TEST_F(ViewTest, SelectionColoursFollowTheFocusAndTheMode) {
    fill(4);
    show();
    const wxColour highlight = sys(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour grey = sys(wxSYS_COLOUR_GRAYTEXT);
    click(cellPoint(1, 1));
    ASSERT_EQ(grid->getSelectedRow(), 1);
    // The focus event arrives from the X server some time after the click. Painting before it
    // would show the unfocused grey.
    ASSERT_TRUE(pumpUntil([&] { return gridInput.count(wxEVT_SET_FOCUS) > 0; }));

    // Cell mode, focused: only the current cell is highlighted.
    wxImage image = render();
    // The positions 2, 102 and 182 at this height are the left margins of the three cells in row
    // 1, free of text and border lines.
    const int y = cellPoint(1, 0).y;
    EXPECT_EQ(pixelAt(image, 102, y), highlight) << colourText(pixelAt(image, 102, y));
    EXPECT_EQ(pixelAt(image, 2, y), *wxWHITE);
    EXPECT_EQ(pixelAt(image, 182, y), *wxWHITE);
    // Its text is white: no dark pixel inside the highlighted cell.
    int dark = 0;
    // Goes over the inside of the cell without its border lines. Normal text is black and would
    // leave pixels below 40 in both channels.
    for (int yy = rowTop(1) + 1; yy < rowTop(2) - 1; ++yy) {
        dark += countPixels(image, yy, 101, 178, [](const wxColour& p) { return p.Red() < 40 && p.Green() < 40; });
    }
    EXPECT_EQ(dark, 0);

    // Row mode: every cell of the row.
    grid->setRowSelect(1);
    image = render();
    EXPECT_EQ(pixelAt(image, 2, y), highlight);
    EXPECT_EQ(pixelAt(image, 182, y), highlight);
    EXPECT_EQ(pixelAt(image, 300, y), sys(wxSYS_COLOUR_WINDOW));
    EXPECT_EQ(pixelAt(image, 2, cellPoint(2, 0).y), *wxWHITE);

    // Losing the focus greys the selection and removes the focus frame.
    const wxImage focused = capture();
    // Hands the event straight to the grid, so its handler runs without the focus really moving to
    // another window. The temporary event lives until the end of the statement, which covers the
    // whole synchronous call.
    grid->ProcessWindowEvent(*std::make_unique<wxFocusEvent>(wxEVT_KILL_FOCUS, grid->GetId()));
    image = render();
    EXPECT_EQ(pixelAt(image, 2, y), grey);
    EXPECT_EQ(pixelAt(image, 182, y), grey);
    const wxColour line = sys(wxSYS_COLOUR_BTNFACE);
    EXPECT_EQ(countPixels(image, rowTop(1), 1, 239, [&](const wxColour& p) { return isInverseOf(p, line); }), 0);
    // Focused, the row's top line carried the dotted frame: every other
    // pixel inverted.
    const int dots = countPixels(focused, rowTop(1), 1, 239, [&](const wxColour& p) { return isInverseOf(p, line); });
    // x 1 to 238 makes 238 pixels, so inverting every other one gives about 119. The two limits
    // tell a dotted line from a solid one and from none.
    EXPECT_GT(dots, 80);
    EXPECT_LT(dots, 160);
}

TEST_F(ViewTest, FocusFrameOutlinesTheCurrentCellInCellMode) {
    fill(4);
    show();
    click(cellPoint(2, 1));
    ASSERT_TRUE(pumpUntil([&] { return gridInput.count(wxEVT_SET_FOCUS) > 0; }));
    const wxImage image = capture();
    const wxColour line = sys(wxSYS_COLOUR_BTNFACE);
    const wxColour highlight = sys(wxSYS_COLOUR_HIGHLIGHT);
    const int top = rowTop(2);
    // Along the cell's top edge (x 100 to 179) dots; none beside it.
    const int inside = countPixels(image, top, 100, 180, [&](const wxColour& p) { return isInverseOf(p, line); });
    // The cell is 80 pixels wide, so about 40 dots are expected along its top edge.
    EXPECT_GT(inside, 30);
    // In cell mode the frame must not run on over the neighbouring cell, as it does across the row
    // in row mode.
    EXPECT_EQ(countPixels(image, top, 0, 99, [&](const wxColour& p) { return isInverseOf(p, line); }), 0);
    // Down the cell's left edge, over the highlight.
    int left = 0;
    // The dots here lie on the selection colour and not on a border line, so they are compared
    // with the inverse of the highlight. Each match adds 1.
    for (int y = top; y < top + grid->getRowHeight(2); ++y) left += isInverseOf(pixelAt(image, 100, y), highlight);
    EXPECT_GT(left, 4);
}

TEST_F(ViewTest, FocusGainedWithNothingSelectedStartsAtTheFirstCellSilently) {
    fill(5);
    show(true);
    EXPECT_EQ(grid->getSelectedRow(), 0);
    EXPECT_EQ(grid->getCurrentColumn(), 0);
    // Row 0 is just a starting point for the keyboard: the row and column are set, but the key
    // stays empty and no event is sent until a real move.
    EXPECT_EQ(grid->getSelectedKey(), "");
    EXPECT_TRUE(log.entries.empty());
    press(WXK_DOWN);
    // The first arrow key moves on from row 0 instead of merely confirming it, and from here the
    // key follows the row.
    EXPECT_EQ(grid->getSelectedRow(), 1);
    EXPECT_EQ(grid->getSelectedKey(), source->getRowKey(1));
    EXPECT_EQ(log.values(wxEVT_CELLVIEW_SELECTION_CHANGED), std::vector<int>{1});
}

TEST_F(ViewTest, ArrowKeysInCellMode) {
    fill(5);
    show();
    click(cellPoint(0, 0));
    log.clear();
    // Each step starts where the last one ended. Right in the last column wraps to the first cell
    // of the next row, as from 0,2 to 1,0, and left in the first column wraps back. At the four
    // outer limits the position stays: up in row 0, left at 0,0, down in row 4 and right at 4,2.
    // Moves within a row are not reported.
    const struct {
        int key;
        int row;
        int column;
        bool reported;
    } steps[] = {
        {WXK_UP, 0, 0, false},   {WXK_LEFT, 0, 0, false},  {WXK_RIGHT, 0, 1, false}, {WXK_RIGHT, 0, 2, false},
        {WXK_RIGHT, 1, 0, true}, {WXK_LEFT, 0, 2, true},   {WXK_DOWN, 1, 2, true},   {WXK_DOWN, 2, 2, true},
        {WXK_RIGHT, 3, 0, true}, {WXK_LEFT, 2, 2, true},   {WXK_DOWN, 3, 2, true},   {WXK_DOWN, 4, 2, true},
        {WXK_DOWN, 4, 2, false}, {WXK_RIGHT, 4, 2, false}, {WXK_UP, 3, 2, true},
    };
    for (const auto& step : steps) {
        // Comparing with the count before the key lets one log serve all the steps.
        const int before = log.count(wxEVT_CELLVIEW_SELECTION_CHANGED);
        press(step.key);
        EXPECT_EQ(grid->getSelectedRow(), step.row) << step.key;
        EXPECT_EQ(grid->getCurrentColumn(), step.column) << step.key;
        EXPECT_EQ(grid->getSelectedKey(), source->getRowKey(static_cast<std::uint32_t>(step.row)));
        EXPECT_EQ(log.count(wxEVT_CELLVIEW_SELECTION_CHANGED), before + (step.reported ? 1 : 0)) << step.key;
        if (step.reported) {
            EXPECT_EQ(log.last(wxEVT_CELLVIEW_SELECTION_CHANGED).value, step.row);
        }
    }
    // Other keys are passed on (a character event follows).
    const int chars = gridInput.count(wxEVT_CHAR);
    // An ordinary letter means nothing to the grid, so its key-down event has to be skipped for
    // the character event to follow.
    press('a');
    EXPECT_TRUE(pumpUntil([&] { return gridInput.count(wxEVT_CHAR) > chars; }));
}

TEST_F(ViewTest, ArrowKeysInRowMode) {
    fill(3);
    grid->setRowSelect(1);
    show();
    click(cellPoint(1, 1));
    log.clear();
    const int chars = gridInput.count(wxEVT_CHAR);
    press(WXK_LEFT);
    press(WXK_RIGHT);
    EXPECT_EQ(grid->getSelectedRow(), 1);
    EXPECT_EQ(grid->getCurrentColumn(), 1);
    EXPECT_TRUE(log.entries.empty());
    press(WXK_DOWN);
    press(WXK_DOWN);
    press(WXK_UP);
    // With three rows the first down goes from 1 to 2, the second stops at the last row without an
    // event, and up returns to 1.
    EXPECT_EQ(log.values(wxEVT_CELLVIEW_SELECTION_CHANGED), (std::vector<int>{2, 1}));
    EXPECT_EQ(grid->getCurrentColumn(), 1);
    // Consumed keys make no character event.
    pumpEvents();
    // The left and right keys changed nothing, yet they count as handled: had they been passed on,
    // their character events would have arrived during the pumping.
    EXPECT_EQ(gridInput.count(wxEVT_CHAR), chars);
}

TEST_F(ViewTest, KeysKeepTheSelectedRowInViewOneUnitAtATime) {
    fill(40);
    show(true);  // row 0 selected
    const int rowHeight = grid->getRowHeight(0);
    const int clientHeight = grid->GetClientSize().y;
    int units = 0;
    // 39 presses lead from row 0 to row 39, the last of the 40.
    for (int i = 0; i < 39; ++i) {
        press(WXK_DOWN);
        int x = 0;
        int y = 0;
        grid->GetViewStart(&x, &y);
        // GetViewStart counts in scroll units, not pixels. A change of 0 or 1 per key means the
        // view follows in single steps and does not jump to the row.
        EXPECT_LE(y - units, 1) << "one unit at most per key";
        EXPECT_GE(y, units);
        // The grid starts following only near the bottom, and from then on
        // the selected row stays at most one row below the client area.
        const wxRect rect = grid->getRowRect(grid->getSelectedRow());
        if (units == 0 && y == 1) {
            // Checked at the first scroll step only: the row's bottom must then be within three
            // row heights of the client area's bottom, so scrolling has not started too early.
            EXPECT_GE(rect.GetBottom() + rowHeight, clientHeight - 2 * rowHeight) << "row " << i + 1;
        }
        units = y;
        // getRowRect takes the scroll position into account, so its top can be compared directly
        // with the client height.
        EXPECT_LE(rect.y, clientHeight) << "row " << grid->getSelectedRow();
    }
    EXPECT_EQ(grid->getSelectedRow(), 39);
    EXPECT_GT(units, 0);
    // The header stays in place while the rows move under it.
    EXPECT_EQ(header->GetPosition(), wxPoint(0, 0));

    // Going back up scrolls back one unit per key once the row reaches the top.
    for (int i = 0; i < 39; ++i) {
        const int before = units;
        press(WXK_UP);
        int x = 0;
        // Stores the new position straight in "units", which is why the old one was saved in
        // "before".
        grid->GetViewStart(&x, &units);
        EXPECT_GE(units, before - 1);
        EXPECT_LE(units, before);
        const wxRect rect = grid->getRowRect(grid->getSelectedRow());
        // On the way up the view may lag behind by a little, leaving the row as much as two row
        // heights above the header's lower edge.
        EXPECT_GE(rect.y, grid->getHeaderHeight() - 2 * rowHeight) << "row " << grid->getSelectedRow();
    }
    EXPECT_EQ(grid->getSelectedRow(), 0);
    EXPECT_GE(units, 0);
}

TEST_F(ViewTest, SelectRowByKey) {
    fill(4);
    show();
    // An unknown key fails without clearing or moving the selection and without an event.
    EXPECT_FALSE(grid->selectRowByKey("no such key"));
    EXPECT_EQ(grid->getSelectedRow(), -1);
    EXPECT_TRUE(log.entries.empty());

    const wxString key = source->getRowKey(2);
    EXPECT_TRUE(grid->selectRowByKey(key));
    EXPECT_EQ(grid->getSelectedRow(), 2);
    EXPECT_EQ(grid->getSelectedKey(), key);
    EXPECT_EQ(log.values(wxEVT_CELLVIEW_SELECTION_CHANGED), std::vector<int>{2});
    // The result says that the key was found, not that the selection changed.
    EXPECT_TRUE(grid->selectRowByKey(key));  // unchanged: no event
    EXPECT_EQ(log.count(wxEVT_CELLVIEW_SELECTION_CHANGED), 1);
    EXPECT_FALSE(grid->selectRowByKey("no such key"));
    EXPECT_EQ(grid->getSelectedRow(), 2);

    click(cellPoint(2, 2));
    // An empty key is a request to clear and succeeds, unlike an unknown one. The row becomes -1
    // and is reported as such, while the current column survives.
    EXPECT_TRUE(grid->selectRowByKey(""));
    EXPECT_EQ(grid->getSelectedRow(), -1);
    EXPECT_EQ(grid->getSelectedKey(), "");
    EXPECT_EQ(grid->getCurrentColumn(), 2);  // kept
    EXPECT_EQ(log.values(wxEVT_CELLVIEW_SELECTION_CHANGED), (std::vector<int>{2, -1}));
    EXPECT_TRUE(grid->selectRowByKey(""));  // nothing selected: no event
    EXPECT_EQ(log.count(wxEVT_CELLVIEW_SELECTION_CHANGED), 2);
}

TEST_F(ViewTest, ScrollBarsFollowTheRowsAndKeepTheirRangeWhenCleared) {
    fill(30);
    show();
    std::int64_t total = grid->getHeaderHeight();
    for (std::uint32_t r = 0; r < 30; ++r) total += grid->getRowHeight(r);
    int ppuX = 0;
    int ppuY = 0;
    grid->GetScrollPixelsPerUnit(&ppuX, &ppuY);
    EXPECT_EQ(ppuX, 1);
    // One vertical unit is the average height per row, with the header counted in and the
    // remainder dropped: a header of 20 and 30 rows of 20 give 620 / 30 = 20.
    EXPECT_EQ(ppuY, static_cast<int>(total / 30));
    // One unit more than there are rows, which leaves some space after the last row.
    EXPECT_EQ(grid->GetScrollLines(wxVERTICAL), 31);
    EXPECT_EQ(grid->GetVirtualSize().y, 31 * ppuY);
    source->setColumnWidth(2, 560);  // wider than the window: 740 units across
    // 100 + 80 + 560 at one pixel per unit.
    EXPECT_EQ(grid->GetVirtualSize().x, 740);

    const int lines = grid->GetScrollLines(wxVERTICAL);
    source->clearRows();
    // Clearing the rows keeps the old range and unit, so the unit is not recomputed as a division
    // by zero rows.
    EXPECT_EQ(grid->GetScrollLines(wxVERTICAL), lines);
    grid->GetScrollPixelsPerUnit(&ppuX, &ppuY);
    EXPECT_EQ(ppuY, static_cast<int>(total / 30));
}

TEST_F(ViewTest, ScrollIncrementsAreClampedToTheRange) {
    fill(40);
    show();
    const int lines = grid->GetScrollLines(wxVERTICAL);
    const int page = grid->GetScrollPageSize(wxVERTICAL);
    // Without a range longer than a page, "last" would not be positive and the expected steps
    // below would mean nothing.
    ASSERT_GT(lines, page);
    // calcScrollIncrement only computes how far to move; the view stays put, so all the cases can
    // be asked from the same position.
    auto increment = [&](wxEventType type, int position = 0) {
        wxScrollWinEvent event(type, position, wxVERTICAL);
        return grid->calcScrollIncrement(event);
    };
    // The furthest start at which a full page still fits: 41 lines with a page of 12 would give
    // 29.
    const int last = lines - page;
    // The answers are steps relative to the current position, and thumb positions are absolute. A
    // thumb at 7 is a step of 7 from the top but 2 from position 5; 500 is cut to "last" and -20
    // to 0, which from 5 means -5.
    const struct {
        wxEventType type;
        int position;
        int atTop;
        int atFive;
    } cases[] = {
        {wxEVT_SCROLLWIN_TOP, 0, 0, -5},
        {wxEVT_SCROLLWIN_BOTTOM, 0, last, last - 5},
        {wxEVT_SCROLLWIN_LINEUP, 0, 0, -1},
        {wxEVT_SCROLLWIN_LINEDOWN, 0, 1, 1},
        {wxEVT_SCROLLWIN_PAGEUP, 0, 0, -5},
        {wxEVT_SCROLLWIN_PAGEDOWN, 0, std::min(page, last), std::min(page, last - 5)},
        {wxEVT_SCROLLWIN_THUMBTRACK, 7, 7, 2},
        {wxEVT_SCROLLWIN_THUMBRELEASE, 500, last, last - 5},
        {wxEVT_SCROLLWIN_THUMBTRACK, -20, 0, -5},
    };
    for (const auto& c : cases) EXPECT_EQ(increment(c.type, c.position), c.atTop) << c.type;
    wxScrollWinEvent toFive(wxEVT_SCROLLWIN_THUMBTRACK, 5, wxVERTICAL);
    // Processing the event, in contrast to asking for the increment, really moves the view to 5.
    grid->GetEventHandler()->ProcessEvent(toFive);
    int x = 0;
    int y = 0;
    grid->GetViewStart(&x, &y);
    ASSERT_EQ(y, 5);
    for (const auto& c : cases) EXPECT_EQ(increment(c.type, c.position), c.atFive) << c.type;

    // Everything fits: no increment ever leads below 0.
    wxCellViewDefaultDataSource small;
    small.addColumn("A");
    small.addRow(texts({"only"}));
    grid->setDataSource(&small);
    grid->Scroll(0, 0);
    // When the content is shorter than a page, lines minus page is negative and has to be held at
    // 0.
    EXPECT_EQ(increment(wxEVT_SCROLLWIN_BOTTOM), 0);
    EXPECT_EQ(increment(wxEVT_SCROLLWIN_PAGEDOWN), 0);
    EXPECT_EQ(increment(wxEVT_SCROLLWIN_LINEDOWN), 0);
    EXPECT_EQ(increment(wxEVT_SCROLLWIN_THUMBTRACK, 3), 0);
    // The local source is destroyed at the end of the test, so the grid must stop pointing to it
    // before that.
    grid->setDataSource(source);
}

TEST_F(ViewTest, ScrollingRepaintsUnderAFixedHeader) {
    fill(40);
    show();
    const wxImage before = capture();
    for (wxEventType type : {wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEDOWN}) {
        wxScrollWinEvent event(type, 0, wxVERTICAL);
        grid->GetEventHandler()->ProcessEvent(event);
    }
    int x = 0;
    int y = 0;
    grid->GetViewStart(&x, &y);
    // Two single lines and one page add up to 2 + page, so each event starts from where the one
    // before it left the view.
    EXPECT_EQ(y, 2 + grid->GetScrollPageSize(wxVERTICAL));
    EXPECT_EQ(grid->GetScrollPos(wxVERTICAL), y);
    EXPECT_EQ(header->GetPosition(), wxPoint(0, 0));

    // The header still shows its headings at the top; the first row under it
    // is now a later one.
    const wxImage after = capture();
    EXPECT_EQ(pixelAt(after, 50, 2), pixelAt(before, 50, 2));
    std::int32_t row = -1;
    ASSERT_TRUE(grid->hitTest(wxPoint(5, grid->getHeaderHeight() + 3), &row, nullptr));
    // A vertical unit is about one row high, so the unit number roughly equals the index of the
    // first row in view; the 2 allows for rounding.
    EXPECT_GT(row, y - 2);

    // Horizontal: the rows move left.
    source->setColumnWidth(2, 600);
    // Column 2 has just been widened to 600, because with columns that fit the window the step
    // would be cut to 0.
    wxScrollWinEvent across(wxEVT_SCROLLWIN_THUMBTRACK, 30, wxHORIZONTAL);
    grid->GetEventHandler()->ProcessEvent(across);
    grid->GetViewStart(&x, &y);
    EXPECT_EQ(x, 30);
    std::int32_t column = -1;
    // Scrolled by 30, x 75 stands for 105 in the content and so falls in column 1, which starts at
    // 100. Unscrolled it would be column 0.
    ASSERT_TRUE(grid->hitTest(wxPoint(75, 100), nullptr, &column));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(header->GetPosition(), wxPoint(0, 0));
}

TEST_F(ViewTest, TheToolkitsPageKeysScrollWithoutMovingTheHeader) {
    fill(40);
    show(true);
    const wxImage before = capture();
    press(WXK_PAGEDOWN);  // passed on; the scrolled window pages down
    int x = 0;
    int y = 0;
    // The key travels through the X server, so the position is polled until the view has moved.
    ASSERT_TRUE(pumpUntil([&] {
        grid->GetViewStart(&x, &y);
        return y > 0;
    }));
    EXPECT_EQ(header->GetPosition(), wxPoint(0, 0));
    const wxImage after = capture();
    // The header's pixels are where they were; the rows below have moved.
    for (int px : {2, 50, 99, 150}) {
        // Samples the top, the middle and the last line of the header; a header moved along with
        // the rows would differ at one of them.
        for (int py : {0, 5, grid->getHeaderHeight() - 1}) {
            EXPECT_EQ(pixelAt(after, px, py), pixelAt(before, px, py)) << px << "," << py;
        }
    }
    std::int32_t row = -1;
    ASSERT_TRUE(grid->hitTest(wxPoint(5, grid->getHeaderHeight() + 3), &row, nullptr));
    EXPECT_GE(row, y - 1);
    // Page keys scroll the view but, unlike the arrow keys, leave the selection where it was.
    EXPECT_EQ(grid->getSelectedRow(), 0);

    // The toolkit's own scrolling never shifts the header, not even until
    // the header's next paint.
    grid->Scroll(20, 3);
    // Checked straight after Scroll with no events processed in between, so a correction made
    // later in a paint handler would come too late.
    EXPECT_EQ(header->GetPosition(), wxPoint(0, 0));
    grid->Scroll(0, 0);
    EXPECT_EQ(header->GetPosition(), wxPoint(0, 0));
}

TEST_F(ViewTest, ScrolledToTheEndTheRestIsBackground) {
    fill(40);
    show();
    wxScrollWinEvent bottom(wxEVT_SCROLLWIN_BOTTOM, 0, wxVERTICAL);
    grid->GetEventHandler()->ProcessEvent(bottom);
    const wxImage image = render();
    // Below the last row's painted bottom the grid shows only background.
    const wxRect last = grid->getRowRect(39);
    // Makes sure there is space below the last row; otherwise the loop would run over nothing and
    // pass.
    ASSERT_LT(last.GetBottom(), grid->GetClientSize().y);
    for (int y = last.GetBottom() + 1; y < grid->GetClientSize().y; y += 3) {
        EXPECT_EQ(pixelAt(image, 20, y), sys(wxSYS_COLOUR_WINDOW)) << y;
    }
}

TEST_F(ViewTest, ChangesThroughTheDataSourceRepaintTheGrid) {
    fill(3);
    show();
    source->setCellBackground(wxColour(0, 0, 200), 1, 0);
    // No refresh is requested here: the change reaches the grid through the source, which knows it
    // as its owner.
    EXPECT_EQ(pixelAt(capture(), 2, cellPoint(1, 0).y), wxColour(0, 0, 200));
    source->removeRow(0);
    // The blue row has moved up from index 1 to 0, so the removal must repaint the rows that shift
    // and not just the removed one.
    EXPECT_EQ(pixelAt(capture(), 2, cellPoint(0, 0).y), wxColour(0, 0, 200));
}

TEST_F(ViewTest, AutoSizeColumnFitsTitleAndTextsInTheGridsFonts) {
    fill(3);
    source->setCellText("a much longer host name", 1, 0);
    show();
    // Measures through the grid's own window with the font it uses, so the widths can be compared
    // exactly.
    auto widthOf = [&](const wxString& text, const wxFont& font) {
        wxClientDC dc(grid);
        dc.SetFont(font);
        return dc.GetTextExtent(text).x;
    };
    EXPECT_TRUE(grid->autoSizeColumn(0));
    EXPECT_EQ(grid->getColumnWidth(0), widthOf("a much longer host name", grid->GetFont()) + 10);
    // A title wider than every cell, sortable: room for the arrow.
    EXPECT_TRUE(grid->autoSizeColumn(2));
    // The title needs its text width, the usual 10 and the arrow's 14, scaled to the display: at
    // 200 percent those 14 become 28.
    EXPECT_EQ(grid->getColumnWidth(2), widthOf("Latency", grid->GetFont()) + 10 + grid->FromDIP(14));
    // Pictures are not counted here.
    source->setCellBitmap(wxBitmap(200, 10), 0, 1);
    EXPECT_TRUE(grid->autoSizeColumn(1));
    // The 200 pixel picture would have forced a much wider column if it counted, but the title
    // still decides.
    EXPECT_EQ(grid->getColumnWidth(1), widthOf("Service", grid->GetFont()) + 10);
    EXPECT_FALSE(grid->autoSizeColumn(3));
    EXPECT_EQ(grid->getTotalWidth(), grid->getColumnWidth(0) + grid->getColumnWidth(1) + grid->getColumnWidth(2));
}

TEST_F(ViewTest, ResizingResizesTheHeader) {
    fill(3);
    show();
    frame->SetClientSize(500, 320);
    // The header is one pixel larger than the client area's width, and likewise than the header
    // height, and it is resized when the size event arrives, hence the wait.
    ASSERT_TRUE(pumpUntil([&] { return header->GetSize().x == grid->GetClientSize().x + 1; }));
    EXPECT_EQ(header->GetSize().y, grid->getHeaderHeight() + 1);
    EXPECT_EQ(header->GetPosition(), wxPoint(0, 0));
}

TEST_F(ViewTest, RefreshRowsRepaintsTheMarkedRowsLikeAFullRepaint) {
    fill(6);
    show();
    const wxImage before = capture();
    // Changed in place, without telling the grid: the marked rows and those
    // between them show it, the others not yet.
    source->getRow(1).setItemBackground(wxColour(0, 0, 200), 0);
    source->getRow(4).setItemBackground(wxColour(0, 200, 0), 2);
    source->getRow(5).setItemBackground(wxColour(200, 0, 0), 1);
    // The list may be unsorted, may name a row twice and may hold an index that does not exist.
    // Rows 1 and 4 are marked, and rows 2 and 3 between them are repainted too.
    grid->refreshRows({4, 1, 4, 999});
    // Update paints the pending region at once. The window is then captured directly, because the
    // capture helper repaints the grid in full and would hide which rows were left out.
    grid->Update();
    qv::test::pumpEvents();
    const wxImage partial = qv::test::captureWindow(grid);
    EXPECT_EQ(pixelAt(partial, cellPoint(1, 0).x, cellPoint(1, 0).y), wxColour(0, 0, 200));
    EXPECT_EQ(pixelAt(partial, cellPoint(4, 2).x, cellPoint(4, 2).y), wxColour(0, 200, 0));
    // Row 5 has changed in the source but was not marked, so its old pixels must still be on the
    // screen.
    EXPECT_EQ(pixelAt(partial, cellPoint(5, 1).x, cellPoint(5, 1).y),
              pixelAt(before, cellPoint(5, 1).x, cellPoint(5, 1).y));

    // Every pixel of the marked rows, their shared lines included, and of the
    // rows between is what a full repaint gives.
    source->getRow(5).setItemBackground(source->getRow(3).getItemBackground(1), 1);
    const wxImage full = capture();
    ASSERT_EQ(partial.GetSize(), full.GetSize());
    // The rectangles include the shared border lines, so this also checks the seam with row 0
    // above and row 5 below.
    for (int r : {1, 2, 3, 4}) {
        const wxRect rect = grid->getRowRect(r);
        for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y) {
            for (int x = 0; x < full.GetWidth(); ++x) {
                ASSERT_EQ(pixelAt(partial, x, y), pixelAt(full, x, y)) << r << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(ViewTest, RefreshRowsSkipsRowsScrolledOutOfView) {
    fill(40);
    show();
    wxScrollWinEvent bottom(wxEVT_SCROLLWIN_BOTTOM, 0, wxVERTICAL);
    grid->GetEventHandler()->ProcessEvent(bottom);
    const wxImage before = capture();
    source->getRow(39).setItemBackground(wxColour(0, 0, 200), 0);
    source->getRow(0).setItemBackground(wxColour(0, 200, 0), 0);
    // Row 0 lies above the view after scrolling to the end and row 39 lies inside it. A marked row
    // out of view must neither be drawn nor stop the other from being repainted.
    grid->refreshRows({0, 39});
    grid->Update();
    qv::test::pumpEvents();
    const wxImage after = qv::test::captureWindow(grid);
    const wxRect last = grid->getRowRect(39);
    EXPECT_EQ(pixelAt(after, 2, last.GetTop() + last.GetHeight() / 2), wxColour(0, 0, 200));
    // The rows in view above it are as they were.
    const wxRect above = grid->getRowRect(30);
    // Row 30 was not marked, so the pixel in its left margin must match the earlier capture, with
    // no trace of the green set in row 0.
    EXPECT_EQ(pixelAt(after, 2, above.GetTop() + above.GetHeight() / 2),
              pixelAt(before, 2, above.GetTop() + above.GetHeight() / 2));
}
