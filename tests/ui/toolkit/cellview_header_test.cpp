// ctest-labels: gui
// The grid's header strip under a real X server: its buttons and sort
// triangles, hot and pressed headings, border resizing with its cursor,
// sorting by clicks with the selection kept, the posted column-sorted event
// and fitting a column by double-clicking its border.
#include "tests/ui/toolkit/cellview_fixture.h"

#include <wx/dcclient.h>
#include <wx/textctrl.h>

#include "ui/toolkit/colour_functions.h"

using namespace qv::test;
using qv::test::pixelAt;
using qv::test::pumpEvents;
using qv::test::pumpUntil;

namespace {

// The darkest pixel of an area: text is never darker than its colour.
wxColour darkest(const wxImage& image, const wxRect& area) {
    wxColour best(255, 255, 255);
    int bestSum = 3 * 255;
    for (int y = area.y; y < area.GetBottom(); ++y) {
        for (int x = area.x; x < area.GetRight(); ++x) {
            const wxColour p = pixelAt(image, x, y);
            const int sum = p.Red() + p.Green() + p.Blue();
            if (sum < bestSum) {
                bestSum = sum;
                best = p;
            }
        }
    }
    return best;
}

bool near(const wxColour& a, const wxColour& b, int tolerance) {
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

}  // namespace

class HeaderTest : public GridTest {
protected:
    // Columns 100, 80 and 60 wide: borders at 100, 180 and 240.
    void SetUp() override {
        GridTest::SetUp();
        fill(6);
        show();
        ASSERT_NE(header, nullptr);
    }

    void pressAt(wxPoint point) {
        moveTo(point, header);
        const int downs = headerInput.count(wxEVT_LEFT_DOWN);
        sim.MouseDown(wxMOUSE_BTN_LEFT);
        waitFor(headerInput, wxEVT_LEFT_DOWN, downs + 1);
    }
    void release() {
        const int ups = headerInput.count(wxEVT_LEFT_UP);
        sim.MouseUp(wxMOUSE_BTN_LEFT);
        waitFor(headerInput, wxEVT_LEFT_UP, ups + 1);
    }
    void drag(wxPoint from, wxPoint to) {
        moveTo(from, header);
        pressAt(from);
        moveTo(to, header);
        release();
    }
    // Clicks a heading and waits for the posted events to be handled.
    void clickHeading(wxPoint point) {
        click(point, header);
        pumpEvents();
    }
    int titleHeight() {
        wxClientDC dc(header);
        dc.SetFont(header->GetFont());
        return dc.GetTextExtent("Host").y;
    }
    bool showsResizeCursor() { return header->GetCursor().IsOk() && !header->GetCursor().IsSameAs(*wxSTANDARD_CURSOR); }

    std::vector<wxString> hosts() {
        std::vector<wxString> result;
        for (std::uint32_t r = 0; r < source->getRowCount(); ++r) result.push_back(source->getCellText(r, 0));
        return result;
    }
};

TEST_F(HeaderTest, SitsAboveTheColumnsAndPaintsRaisedButtons) {
    EXPECT_EQ(header->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(header->GetSize(), wxSize(grid->GetClientSize().x + 1, grid->getHeaderHeight() + 1));
    EXPECT_FALSE(header->AcceptsFocus());
    const int h = grid->getHeaderHeight();
    const wxColour face = sys(wxSYS_COLOUR_BTNFACE);
    const wxColour light = sys(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour dark = sys(wxSYS_COLOUR_BTNSHADOW);
    ASSERT_NE(light, dark);

    for (const wxImage& image : {renderHeader(), qv::test::captureWindow(header)}) {
        // Column 0 spans 0..99: light top and left edges, dark bottom and
        // right edges, its last pixel column left as face.
        EXPECT_EQ(pixelAt(image, 50, 0), light);
        EXPECT_EQ(pixelAt(image, 0, h / 2), light);
        EXPECT_EQ(pixelAt(image, 50, h - 1), dark);
        EXPECT_EQ(pixelAt(image, 98, h / 2), dark);
        EXPECT_EQ(pixelAt(image, 99, h / 2), face);
        EXPECT_EQ(pixelAt(image, 90, h / 2), face);
        EXPECT_EQ(pixelAt(image, 100, h / 2), light);  // column 1's left edge
        EXPECT_EQ(pixelAt(image, 178, h / 2), dark);
        EXPECT_EQ(pixelAt(image, 238, h / 2), dark);
        EXPECT_EQ(pixelAt(image, 50, h), face);  // the extra line below
        // Right of the columns: an empty button without a right edge.
        EXPECT_EQ(pixelAt(image, 240, h / 2), light);
        EXPECT_EQ(pixelAt(image, 300, 0), light);
        EXPECT_EQ(pixelAt(image, 300, h - 1), dark);
        const int cw = grid->GetClientSize().x;
        EXPECT_EQ(pixelAt(image, cw - 2, h / 2), face);
        EXPECT_EQ(pixelAt(image, cw - 1, h / 2), face);
        // Titles in the header's text colour.
        EXPECT_LT(darkest(image, wxRect(2, 1, 60, h - 2)).Red(), 90);
    }
}

TEST_F(HeaderTest, SortTrianglePointsUpAscendingAndDownDescending) {
    const int h = grid->getHeaderHeight();
    const int th = titleHeight();
    wxClientDC dc(header);
    dc.SetFont(header->GetFont());
    const int tw = dc.GetTextExtent("Host").x;
    const int dy = (h - th) / 2 - 1;
    const int cy = dy + th / 2;
    const int ax = 4 + tw + header->FromDIP(4);
    const int aw = header->FromDIP(8);
    const int ah = header->FromDIP(7);

    auto inked = [](const wxColour& p) { return p.Red() < 120; };
    EXPECT_FALSE(inked(pixelAt(renderHeader(), ax + aw / 2, cy)));  // no triangle unsorted

    source->sort(0, 1);
    wxImage image = renderHeader();
    EXPECT_TRUE(inked(pixelAt(image, ax + 1, cy + ah / 2 - 1)));   // wide at the bottom
    EXPECT_FALSE(inked(pixelAt(image, ax + 1, cy - ah / 2 + 1)));  // narrow at the top
    EXPECT_TRUE(inked(pixelAt(image, ax + aw / 2, cy)));

    source->sort(0, 2);
    image = renderHeader();
    EXPECT_FALSE(inked(pixelAt(image, ax + 1, cy + ah / 2 - 1)));
    EXPECT_TRUE(inked(pixelAt(image, ax + 1, cy - ah / 2 + 1)));
    EXPECT_TRUE(inked(pixelAt(image, ax + aw / 2, cy)));

    // Order 0 keeps the column but draws no triangle.
    source->sort(0, 0);
    EXPECT_FALSE(inked(pixelAt(renderHeader(), ax + aw / 2, cy)));

    // A right-aligned column puts its triangle at its left, after the gap.
    source->sort(2, 1);
    image = renderHeader();
    EXPECT_TRUE(inked(pixelAt(image, 180 + header->FromDIP(4) + aw / 2, cy)));
}

TEST_F(HeaderTest, HotHeadingFollowsThePointerAndBordersShowTheResizeCursor) {
    const int h = grid->getHeaderHeight();
    const wxColour hot = shade(sys(wxSYS_COLOUR_BTNFACE));
    const wxRect title0(2, 1, 60, h - 2);
    const wxRect title1(102, 1, 60, h - 2);

    moveTo(wxPoint(50, h / 2), header);
    EXPECT_FALSE(showsResizeCursor());
    wxImage image = qv::test::captureWindow(header);
    EXPECT_TRUE(near(darkest(image, title0), hot, 12)) << qv::test::colourText(darkest(image, title0));
    EXPECT_LT(darkest(image, title1).Red(), 90);

    // 3 pixels left of the border: resize cursor, column 0 still hot.
    moveTo(wxPoint(97, h / 2), header);
    EXPECT_TRUE(showsResizeCursor());
    image = qv::test::captureWindow(header);
    EXPECT_TRUE(near(darkest(image, title0), hot, 12));
    // 3 pixels right of it: resize cursor, column 1 hot.
    moveTo(wxPoint(103, h / 2), header);
    EXPECT_TRUE(showsResizeCursor());
    image = qv::test::captureWindow(header);
    EXPECT_TRUE(near(darkest(image, title1), hot, 12));
    EXPECT_LT(darkest(image, title0).Red(), 90);
    // 6 pixels away: the standard cursor again.
    moveTo(wxPoint(106, h / 2), header);
    EXPECT_FALSE(showsResizeCursor());
    moveTo(wxPoint(94, h / 2), header);
    EXPECT_FALSE(showsResizeCursor());

    // Right of all columns no heading is hot; leaving clears it too.
    moveTo(wxPoint(300, h / 2), header);
    image = qv::test::captureWindow(header);
    EXPECT_LT(darkest(image, title0).Red(), 90);
    EXPECT_LT(darkest(image, title1).Red(), 90);
    moveTo(wxPoint(150, h / 2), header);
    moveTo(wxPoint(150, 100));  // into the grid
    image = qv::test::captureWindow(header);
    EXPECT_LT(darkest(image, title1).Red(), 90);
}

TEST_F(HeaderTest, DraggingABorderResizesTheColumnOnItsLeft) {
    const int h = grid->getHeaderHeight();
    // From 3 pixels left of the border to x 60: column 0 becomes 60 wide.
    drag(wxPoint(97, h / 2), wxPoint(60, h / 2));
    EXPECT_EQ(grid->getColumnWidth(0), 60);
    EXPECT_EQ(grid->getTotalWidth(), 200);
    // From 3 pixels right of column 0's border (now at 60): still column 0.
    drag(wxPoint(63, h / 2), wxPoint(130, h / 2));
    EXPECT_EQ(grid->getColumnWidth(0), 130);
    EXPECT_EQ(grid->getColumnWidth(1), 80);
    // Past the column's left edge: the minimum of 10.
    drag(wxPoint(208, h / 2), wxPoint(40, h / 2));
    EXPECT_EQ(grid->getColumnWidth(1), 10);
    // No heading was pressed, so nothing sorted.
    EXPECT_EQ(source->getSortColumn(), -1);
    EXPECT_EQ(log.count(wxEVT_CELLVIEW_COLUMN_SORTED), 0);
    // The grid's cells follow the new widths.
    std::int32_t column = -1;
    ASSERT_TRUE(grid->hitTest(wxPoint(135, 60), nullptr, &column));
    EXPECT_EQ(column, 1);
}

TEST_F(HeaderTest, DraggingPastTheWindowMakesTheGridScrollAcross) {
    const int h = grid->getHeaderHeight();
    drag(wxPoint(238, h / 2), wxPoint(395, h / 2));
    EXPECT_EQ(grid->getColumnWidth(2), 60 + 395 - 240);
    EXPECT_LE(grid->getTotalWidth(), grid->GetClientSize().x);
    drag(wxPoint(98, h / 2), wxPoint(390, h / 2));
    EXPECT_GT(grid->getTotalWidth(), grid->GetClientSize().x);
    EXPECT_EQ(grid->GetVirtualSize().x, grid->getTotalWidth());
    EXPECT_GT(grid->GetScrollLines(wxHORIZONTAL), 0);
}

TEST_F(HeaderTest, ClicksSortAscendingThenAlternate) {
    // Successive clicks land 20 pixels apart, so that none is taken for the
    // second half of a double click.
    clickHeading(wxPoint(30, 8));
    EXPECT_EQ(source->getSortColumn(), 0);
    EXPECT_EQ(source->getSortOrder(), 1);
    EXPECT_EQ(hosts().front(), "host00");
    clickHeading(wxPoint(50, 8));
    EXPECT_EQ(source->getSortOrder(), 2);
    EXPECT_EQ(hosts().front(), "host05");
    clickHeading(wxPoint(70, 8));
    EXPECT_EQ(source->getSortOrder(), 1);
    EXPECT_EQ(hosts().front(), "host00");
    // Another column always starts ascending; the latency column is numeric.
    clickHeading(wxPoint(210, 8));
    EXPECT_EQ(source->getSortColumn(), 2);
    EXPECT_EQ(source->getSortOrder(), 1);
    std::vector<long> latencies;
    for (std::uint32_t r = 0; r < 6; ++r) {
        long value = 0;
        source->getCellText(r, 2).ToLong(&value);
        latencies.push_back(value);
    }
    EXPECT_TRUE(std::is_sorted(latencies.begin(), latencies.end()));
    clickHeading(wxPoint(50, 8));
    EXPECT_EQ(source->getSortColumn(), 0);
    EXPECT_EQ(source->getSortOrder(), 1);

    ASSERT_TRUE(pumpUntil([&] { return log.count(wxEVT_CELLVIEW_COLUMN_SORTED) == 5; }));
    EXPECT_EQ(log.values(wxEVT_CELLVIEW_COLUMN_SORTED), (std::vector<int>{0, 0, 0, 2, 0}));
    const Recorded sorted = log.last(wxEVT_CELLVIEW_COLUMN_SORTED);
    EXPECT_EQ(sorted.id, kGridId);
    EXPECT_EQ(sorted.object, grid);
    EXPECT_EQ(wxWindow::FindFocus(), grid);
}

TEST_F(HeaderTest, UnsortableHeadingPressesAndReleasesButSortsNothing) {
    const int h = grid->getHeaderHeight();
    const wxColour light = sys(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour dark = sys(wxSYS_COLOUR_BTNSHADOW);
    pressAt(wxPoint(140, h / 2));
    // Pressed: a dark top and left edge, no dark right edge.
    wxImage image = qv::test::captureWindow(header);
    EXPECT_EQ(pixelAt(image, 140, 0), dark);
    EXPECT_EQ(pixelAt(image, 100, h / 2), dark);
    EXPECT_EQ(pixelAt(image, 178, h / 2), sys(wxSYS_COLOUR_BTNFACE));
    EXPECT_EQ(pixelAt(image, 50, 0), light);  // the others stay raised
    release();
    pumpEvents();
    image = qv::test::captureWindow(header);
    EXPECT_EQ(pixelAt(image, 140, 0), light);
    EXPECT_EQ(pixelAt(image, 178, h / 2), dark);
    EXPECT_EQ(source->getSortColumn(), -1);
    EXPECT_EQ(log.count(wxEVT_CELLVIEW_COLUMN_SORTED), 0);
}

TEST_F(HeaderTest, LeavingWhilePressedSortsNothing) {
    const int h = grid->getHeaderHeight();
    pressAt(wxPoint(50, h / 2));
    const int leaves = headerInput.count(wxEVT_LEAVE_WINDOW);
    // Down into the grid with the button held: the header keeps the
    // pointer's events, but it is told that the pointer left.
    sim.MouseMove(header->ClientToScreen(wxPoint(50, 120)));
    waitFor(headerInput, wxEVT_LEAVE_WINDOW, leaves + 1);
    release();
    pumpEvents();
    EXPECT_EQ(source->getSortColumn(), -1);
    EXPECT_EQ(log.count(wxEVT_CELLVIEW_COLUMN_SORTED), 0);
    EXPECT_EQ(pixelAt(qv::test::captureWindow(header), 50, 0), sys(wxSYS_COLOUR_BTNHIGHLIGHT));
}

TEST_F(HeaderTest, SortingKeepsTheSelectedRowByKey) {
    click(cellPoint(1, 0));  // host01
    const wxString key = grid->getSelectedKey();
    ASSERT_EQ(grid->getSelectedRow(), 1);
    log.clear();

    clickHeading(wxPoint(30, 8));  // ascending: host01 stays at 1
    EXPECT_EQ(grid->getSelectedRow(), 1);
    EXPECT_EQ(grid->getSelectedKey(), key);
    clickHeading(wxPoint(60, 8));  // descending: host01 moves to 4
    EXPECT_EQ(grid->getSelectedRow(), 4);
    EXPECT_EQ(grid->getSelectedKey(), key);
    EXPECT_EQ(grid->getCellText(4, 0), "host01");
    ASSERT_TRUE(pumpUntil([&] { return log.count(wxEVT_CELLVIEW_COLUMN_SORTED) == 2; }));
    // The index changed once: that selection event came at once, the
    // posted column-sorted event of the same click after it.
    EXPECT_EQ(log.types(), (std::vector<wxEventType>{wxEVT_CELLVIEW_COLUMN_SORTED, wxEVT_CELLVIEW_SELECTION_CHANGED,
                                                     wxEVT_CELLVIEW_COLUMN_SORTED}));
    EXPECT_EQ(log.values(wxEVT_CELLVIEW_SELECTION_CHANGED), std::vector<int>{4});

    // Selected row painted at its new place.
    const wxImage image = render();
    EXPECT_EQ(pixelAt(image, 2, cellPoint(4, 0).y), sys(wxSYS_COLOUR_HIGHLIGHT));
}

TEST_F(HeaderTest, SortedEventArrivesAfterTheClickHandler) {
    bool sortedDuringClick = false;
    header->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& event) {
        event.Skip();
        // Runs before the header's own handler: nothing posted yet.
        sortedDuringClick = log.count(wxEVT_CELLVIEW_COLUMN_SORTED) > 0;
    });
    const int h = grid->getHeaderHeight();
    pressAt(wxPoint(50, h / 2));
    sim.MouseUp(wxMOUSE_BTN_LEFT);
    // The sort happened inside the release's handler; the event is queued.
    ASSERT_TRUE(pumpUntil([&] { return source->getSortOrder() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return log.count(wxEVT_CELLVIEW_COLUMN_SORTED) == 1; }));
    EXPECT_FALSE(sortedDuringClick);
}

TEST_F(HeaderTest, DoubleClickOnABorderFitsTheColumn) {
    const int h = grid->getHeaderHeight();
    source->setCellText("a considerably longer host name", 3, 0);
    wxClientDC dc(grid);
    dc.SetFont(grid->GetFont());
    const int expected = dc.GetTextExtent("a considerably longer host name").x + 10;
    doubleClick(wxPoint(102, h / 2), header);
    pumpEvents();
    EXPECT_EQ(grid->getColumnWidth(0), expected);
    EXPECT_EQ(source->getSortColumn(), -1);
    EXPECT_EQ(log.count(wxEVT_CELLVIEW_COLUMN_SORTED), 0);
}

TEST_F(HeaderTest, DoubleClickInAHeadingSortsOnceByItsFirstClick) {
    const int h = grid->getHeaderHeight();
    doubleClick(wxPoint(50, h / 2), header);
    pumpEvents();
    ASSERT_TRUE(pumpUntil([&] { return log.count(wxEVT_CELLVIEW_COLUMN_SORTED) >= 1; }));
    pumpEvents();
    EXPECT_EQ(log.count(wxEVT_CELLVIEW_COLUMN_SORTED), 1);
    EXPECT_EQ(source->getSortOrder(), 1);
    EXPECT_EQ(grid->getColumnWidth(0), 100);
}

TEST_F(HeaderTest, ButtonsFocusTheGridAndNeverOpenAMenu) {
    // A second focusable window to take the focus away from the grid.
    grid->SetSize(0, 0, 400, 240);
    auto* text = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 250), wxSize(200, 30));
    pumpEvents();
    text->SetFocus();
    ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == text; }));
    const int h = grid->getHeaderHeight();
    rightClick(wxPoint(150, h / 2), header);
    EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == grid; }));
    EXPECT_EQ(log.count(wxEVT_CONTEXT_MENU), 0);
    EXPECT_EQ(source->getSortColumn(), -1);

    text->SetFocus();
    ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == text; }));
    click(wxPoint(140, h / 2), header);
    EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == grid; }));

    // Focusing the grid never hands the focus on to its header.
    text->SetFocus();
    ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == text; }));
    grid->SetFocus();
    EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == grid; }));
    EXPECT_NE(wxWindow::FindFocus(), header);
}

TEST_F(HeaderTest, HeadingsFollowHorizontalScrolling) {
    source->setColumnWidth(2, 500);  // 680 wide in a 400 wide window
    const int h = grid->getHeaderHeight();
    const wxColour dark = sys(wxSYS_COLOUR_BTNSHADOW);
    ASSERT_EQ(pixelAt(renderHeader(), 98, h / 2), dark);
    wxScrollWinEvent across(wxEVT_SCROLLWIN_THUMBTRACK, 30, wxHORIZONTAL);
    grid->GetEventHandler()->ProcessEvent(across);
    pumpEvents();
    EXPECT_EQ(header->GetPosition(), wxPoint(0, 0));
    for (const wxImage& image : {renderHeader(), qv::test::captureWindow(header)}) {
        EXPECT_EQ(pixelAt(image, 68, h / 2), dark);
        EXPECT_EQ(pixelAt(image, 69, h / 2), sys(wxSYS_COLOUR_BTNFACE));
        EXPECT_EQ(pixelAt(image, 70, h / 2), sys(wxSYS_COLOUR_BTNHIGHLIGHT));
    }
    // The pointer is read in column coordinates: 3 pixels left of the
    // shifted border still resizes column 0.
    drag(wxPoint(67, h / 2), wxPoint(90, h / 2));
    EXPECT_EQ(grid->getColumnWidth(0), 120);
    // And a click sorts the column under the pointer.
    clickHeading(wxPoint(300, 8));
    EXPECT_EQ(source->getSortColumn(), 2);
}

TEST_F(HeaderTest, WithoutADataSourceOnlyTheEmptyButtonIsDrawn) {
    grid->setDataSource(nullptr);
    const int h = grid->getHeaderHeight();
    const wxImage image = renderHeader();
    EXPECT_EQ(pixelAt(image, 0, h / 2), sys(wxSYS_COLOUR_BTNHIGHLIGHT));
    EXPECT_EQ(pixelAt(image, 100, 0), sys(wxSYS_COLOUR_BTNHIGHLIGHT));
    EXPECT_EQ(pixelAt(image, 100, h - 1), sys(wxSYS_COLOUR_BTNSHADOW));
    EXPECT_EQ(pixelAt(image, 98, h / 2), sys(wxSYS_COLOUR_BTNFACE));
    clickHeading(wxPoint(50, 8));
    doubleClick(wxPoint(100, 8), header);
    EXPECT_EQ(log.count(wxEVT_CELLVIEW_COLUMN_SORTED), 0);
    grid->setDataSource(source);
}
