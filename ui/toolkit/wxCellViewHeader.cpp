/*
 * Paints the column headings of a wxCellView and turns mouse input on them into sorting, resizing
 * and fitting of columns. Titles, widths and the sort state are read afresh from the grid and its
 * data source at each paint, so the header keeps only pointer state of its own: the hot, pressed
 * and resizing columns, with -1 for none. onMouse converts the pointer to scrolled coordinates,
 * passes it to helpers that update this state, and repaints when needsRefresh is set; onPaint
 * clears that flag. A resize depends on an earlier move without a button, which picks the border
 * that a later drag pulls.
 */
#include "ui/toolkit/wxCellViewHeader.h"

#include <algorithm>
#include <cstdlib>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "ui/toolkit/colour_functions.h"
#include "ui/toolkit/system_colour.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDataSource.h"

wxIMPLEMENT_DYNAMIC_CLASS(wxCellViewHeader, wxWindow);

wxBEGIN_EVENT_TABLE(wxCellViewHeader, wxWindow)
    EVT_PAINT(wxCellViewHeader::onPaint)
    EVT_MOUSE_EVENTS(wxCellViewHeader::onMouse)
    EVT_ERASE_BACKGROUND(wxCellViewHeader::onEraseBackground)
wxEND_EVENT_TABLE()

namespace {

constexpr int kBorderReach = 6;          // a border is near when closer than this, in pixels
constexpr int kMinimumColumnWidth = 10;  // pixels

// With a border at 100, positions 95 to 105 are near, while 94 and 106 are not.
bool nearBorder(int border, int mx) { return std::abs(border - mx) < kBorderReach; }

// Sets field to value; true when that changed it.
bool setIfChanged(std::int32_t& field, std::int32_t value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

// The dynamic class macro creates objects through this constructor. Such a header has no owner, so
// it paints a bare strip and ignores the mouse.
wxCellViewHeader::wxCellViewHeader() { init(); }

wxCellViewHeader::wxCellViewHeader(wxCellView* grid, wxWindowID id, const wxPoint& position, const wxSize& size,
                                   long style, const wxString& name) {
    // Created here rather than by the base constructor, so that the grid
    // already sees this class's AcceptsFocus when the header joins it.
    Create(grid, id, position, size, style, name);
    // Resets owner and both cursors too, so it must come before the assignments below.
    init();
    owner = grid;
    // wxAutoBufferedPaintDC requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(qv::opaqueSystemColour(wxSYS_COLOUR_BTNFACE));
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    resizeCursor = wxCursor(wxCURSOR_SIZEWE);
    currentCursor = wxSTANDARD_CURSOR;
}

wxCellViewHeader::~wxCellViewHeader() = default;

void wxCellViewHeader::init() {
    owner = nullptr;
    needsRefresh = false;
    hotColumn = -1;
    pressedColumn = -1;
    resizingColumn = -1;
    resizeCursor = wxCursor();
    currentCursor = nullptr;
    columnsOverflow = false;
}

void wxCellViewHeader::setNeedsRefresh(bool value) { needsRefresh = value; }

bool wxCellViewHeader::getNeedsRefresh() const { return needsRefresh; }

// The view start counts scroll units, not pixels: a start of 3 with 10 pixels a unit gives 30.
int wxCellViewHeader::scrollOffsetX() const {
    if (owner == nullptr) return 0;
    int startX = 0;
    int startY = 0;
    owner->GetViewStart(&startX, &startY);
    int unitX = 0;
    int unitY = 0;
    owner->GetScrollPixelsPerUnit(&unitX, &unitY);
    return startX * unitX;
}

// Shifts the origin so that headings are drawn at unscrolled column positions. Scrolled by 30, a
// column starting at 100 appears at 70, and onMouse adds the same 30 to map a click there back to
// 100.
void wxCellViewHeader::alignToGrid(wxDC& dc) {
    const wxPoint origin = dc.GetDeviceOrigin();
    dc.SetDeviceOrigin(origin.x - scrollOffsetX(), origin.y);
}

void wxCellViewHeader::onPaint(wxPaintEvent&) {
    needsRefresh = false;
    // Scrolling the grid can carry its child windows along, so the header is first put back in the
    // corner.
    if (GetPosition() != wxPoint(0, 0)) Move(0, 0);
    wxAutoBufferedPaintDC dc(this);
    PrepareDC(dc);
    paintContents(dc);
}

// The colours, pens and brush of the buttons, made once a paint.
struct wxCellViewHeader::ButtonLook {
    explicit ButtonLook(const wxColour& foreground)
        : normalText(foreground.Red(), foreground.Green(), foreground.Blue()) {}

    // Must stay declared before faceBrush, which is built from it, because members are initialised
    // in declaration order.
    wxColour face = qv::opaqueSystemColour(wxSYS_COLOUR_BTNFACE);
    wxBrush faceBrush{face, wxBRUSHSTYLE_SOLID};
    wxPen lightPen{qv::opaqueSystemColour(wxSYS_COLOUR_BTNHIGHLIGHT), 1, wxPENSTYLE_SOLID};
    wxPen darkPen{qv::opaqueSystemColour(wxSYS_COLOUR_BTNSHADOW), 1, wxPENSTYLE_SOLID};
    wxColour normalText;  // the titles' colour but under the pointer, opaque

    // A raised button width pixels wide from x: its face, its light top and
    // left edges and its dark bottom edge; the dark pen stays set.
    void drawRaised(wxDC& dc, int x, int width, int h) const {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(faceBrush);
        dc.DrawRectangle(x, 0, width, h);
        dc.SetPen(lightPen);
        dc.DrawLine(x, 0, x + width, 0);
        // DrawLine leaves out its end point, so this edge stops above the bottom row, which
        // belongs to the dark line.
        dc.DrawLine(x, 0, x, h - 1);
        dc.SetPen(darkPen);
        dc.DrawLine(x, h - 1, x + width, h - 1);
    }
};

void wxCellViewHeader::paintContents(wxDC& dc) {
    alignToGrid(dc);
    const ButtonLook look(GetForegroundColour());
    dc.SetBackground(look.faceBrush);
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (owner == nullptr) return;

    const int h = owner->getHeaderHeight();
    const int cw = owner->GetClientSize().x;
    int x = 0;
    const std::uint32_t columns = owner->getColumnCount();
    for (std::uint32_t i = 0; i < columns; ++i) {
        paintHeading(dc, look, i, x, h);
        x += owner->getColumnWidth(i);
    }

    if (x < cw) {
        // The strip right of the last column: an empty button without a right edge.
        look.drawRaised(dc, x, cw - x - 1, h);
    }
}

void wxCellViewHeader::paintHeading(wxDC& dc, const ButtonLook& look, std::uint32_t index, int x, int h) {
    const auto column = static_cast<std::int32_t>(index);
    const wxString title = owner->getColumnTitle(index);
    // One pixel less than the column, which leaves a gap between neighbouring buttons.
    const int wp = owner->getColumnWidth(index) - 1;
    wxCoord tw = 0;
    wxCoord th = 0;
    dc.GetTextExtent(title, &tw, &th);
    const wxColour textColour = column == hotColumn ? shade(look.face) : look.normalText;
    const bool pressed = column == pressedColumn;
    // Moves the title one pixel right and down while the button is pressed.
    const int p = pressed ? 1 : 0;

    if (pressed) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(look.faceBrush);
        dc.DrawRectangle(x, 0, wp, h + 1);
        dc.SetPen(look.darkPen);
        dc.DrawLine(x, 0, x + wp, 0);
        dc.DrawLine(x, 0, x, h + 1);
    } else {
        look.drawRaised(dc, x, wp, h);
        // Draws the right edge with the dark pen that drawRaised left set.
        dc.DrawLine(x + wp - 1, 0, x + wp - 1, h);
    }

    const std::int32_t alignment = owner->getColumnAlignment(index);
    // For a column 100 wide (wp 99) and a title 40 wide, unpressed, dx is 4 on the left, 54 on the
    // right and 30 in the centre.
    int dx = 4 + p;
    if (alignment == qv::AlignRight) {
        dx = wp - tw - 5 + p;
    } else if (alignment == qv::AlignCentre) {
        dx = (wp - tw) / 2 + 1 + p;
    }
    const int dy = (h - th) / 2 - 1 + p;
    dc.SetTextForeground(textColour);
    // Keeps a long title out of the next column. The region must be destroyed again, since
    // wxWidgets intersects a new clipping region with the current one and the next heading would
    // be cut away.
    dc.SetClippingRegion(x, 0, wp, h);
    dc.DrawText(title, x + dx, dy);
    dc.DestroyClippingRegion();

    const wxCellViewDataSource* source = owner->getDataSource();
    if (source == nullptr || source->getSortColumn() != column || source->getSortOrder() == qv::SortNone) return;
    // The sort triangle beside the title (left of it in a right-aligned
    // column), pointing up for ascending and down for descending.
    const int aw = FromDIP(8);
    const int ah = FromDIP(7);
    const int gap = FromDIP(4);
    const int cy = dy + th / 2;
    const int ax = alignment == qv::AlignRight ? x + gap : x + dx + tw + gap;
    wxPoint triangle[3];
    if (source->getSortOrder() == qv::SortAscending) {
        // With cy 10 and ah 7, the base lies at 13 and the tip at 7; the descending case swaps
        // them.
        triangle[0] = wxPoint(ax, cy + ah / 2);
        triangle[1] = wxPoint(ax + aw, cy + ah / 2);
        triangle[2] = wxPoint(ax + aw / 2, cy - ah / 2);
    } else {
        triangle[0] = wxPoint(ax, cy - ah / 2);
        triangle[1] = wxPoint(ax + aw, cy - ah / 2);
        triangle[2] = wxPoint(ax + aw / 2, cy + ah / 2);
    }
    dc.SetPen(wxPen(textColour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(textColour, wxBRUSHSTYLE_SOLID));
    dc.DrawPolygon(3, triangle);
}

// Relies on onMouse having checked that the source exists and that the pressed column is sortable.
void wxCellViewHeader::sortByPressedColumn() {
    wxCellViewDataSource* source = owner->getDataSource();
    const auto column = static_cast<std::uint32_t>(pressedColumn);
    // Taken before sorting, because the selected row may have another index afterwards; the key
    // finds it again.
    const wxString key = owner->getSelectedKey();
    // A column already sorted ascending turns descending; any other case starts ascending.
    const std::int32_t order = source->getSortColumn() == pressedColumn && source->getSortOrder() == qv::SortAscending
                                   ? qv::SortDescending
                                   : qv::SortAscending;
    source->sort(column, order);
    if (!key.empty()) owner->selectRowByKey(key);
    wxCommandEvent sorted(wxEVT_CELLVIEW_COLUMN_SORTED, owner->GetId());
    sorted.SetInt(pressedColumn);
    sorted.SetEventObject(owner);
    // The event is queued and handled later, when onMouse has already reset pressedColumn, so the
    // column travels inside it.
    wxPostEvent(owner, sorted);
    owner->Refresh(true);
}

void wxCellViewHeader::onMouse(wxMouseEvent& event) {
    if (owner == nullptr) return;
    const int mx = event.GetX() + scrollOffsetX();

    // Moving means motion with no button held, so resizingColumn stays fixed for the length of a
    // drag.
    if (event.Moving()) trackPointer(mx);
    if (event.LeftIsDown() && event.LeftDown() && !event.Dragging()) pressAt(mx);
    if (event.Dragging() && event.LeftIsDown() && resizingColumn != -1) resizeColumnTo(mx);
    if (event.LeftUp()) {
        wxCellViewDataSource* source = owner->getDataSource();
        // The place of the release is not compared with the pressed column, but leaving the header
        // in between clears pressedColumn and so cancels the sort.
        if (pressedColumn != -1 && resizingColumn == -1 && source != nullptr &&
            source->isColumnSortable(static_cast<std::uint32_t>(pressedColumn))) {
            sortByPressedColumn();
        }
        pressedColumn = -1;
        needsRefresh = true;
    }
    if (event.Leaving()) {
        hotColumn = -1;
        pressedColumn = -1;
        needsRefresh = true;
    }
    if (event.LeftDClick()) fitColumnAt(mx);
    if (event.ButtonDown() || event.ButtonUp() || event.ButtonDClick()) {
        owner->SetFocus();
        owner->Refresh(true);
    }

    if (needsRefresh) Refresh(true);
    // Never passed on: an unhandled right press would open GTK's own menu.
}

// Finds the column under mx and the borders near it. With two columns of 100, mx 103 gives column
// 1 but border 0. With borders at 100 and 110, mx 105 is near both: border is the later column,
// firstBorder the earlier.
wxCellViewHeader::ColumnHit wxCellViewHeader::hitColumns(int mx) const {
    ColumnHit hit;
    int right = 0;
    const std::uint32_t columns = owner->getColumnCount();
    for (std::uint32_t i = 0; i < columns; ++i) {
        right += owner->getColumnWidth(i);
        const auto column = static_cast<std::int32_t>(i);
        const bool near = nearBorder(right, mx);
        if (near && hit.firstBorder == -1) hit.firstBorder = column;
        if (hit.column != -1) continue;
        if (near) hit.border = column;
        if (mx < right) hit.column = column;
    }
    // Exactly on the last border neither column nor pastColumns is set, so callers leave their hot
    // or pressed column as it was.
    hit.pastColumns = hit.column == -1 && mx > right;
    return hit;
}

int wxCellViewHeader::columnLeft(std::uint32_t column) const {
    int left = 0;
    for (std::uint32_t i = 0; i < column; ++i) left += owner->getColumnWidth(i);
    return left;
}

void wxCellViewHeader::trackPointer(int mx) {
    // The resize zone of a border reaches to both sides of it; where two
    // zones overlap, the later column wins right of the earlier border.
    const ColumnHit hit = hitColumns(mx);
    // Arms the next drag, or disarms it with -1 when no border is near.
    resizingColumn = hit.border;
    const wxCursor* cursor = hit.border != -1 ? &resizeCursor : wxSTANDARD_CURSOR;
    // Compares pointers, so SetCursor is called only when the choice changes.
    if (cursor != currentCursor) {
        currentCursor = cursor;
        SetCursor(*cursor);
    }
    if (hit.column != -1) {
        if (setIfChanged(hotColumn, hit.column)) needsRefresh = true;
    } else if (hit.pastColumns) {
        if (setIfChanged(hotColumn, -1)) needsRefresh = true;
    }
}

void wxCellViewHeader::pressAt(int mx) {
    // A press within a border's zone, on either side of it, presses nothing.
    const ColumnHit hit = hitColumns(mx);
    if (hit.column != -1) {
        if (hit.border == -1 && setIfChanged(pressedColumn, hit.column)) needsRefresh = true;
    } else if (hit.pastColumns) {
        if (setIfChanged(pressedColumn, -1)) needsRefresh = true;
    }
}

void wxCellViewHeader::resizeColumnTo(int mx) {
    const auto column = static_cast<std::uint32_t>(resizingColumn);
    // With the column's left edge at 100, mx 250 gives 150 and mx 103 gives the minimum of 10. A
    // pointer left of the column gives a negative width, so the limit must apply before the cast
    // to unsigned.
    const int width = std::max(mx - columnLeft(column), kMinimumColumnWidth);
    owner->setColumnWidth(column, static_cast<std::uint32_t>(width));
    if (owner->getTotalWidth() > owner->GetClientSize().x) {
        owner->recalcScrollbars();
        columnsOverflow = true;
    } else if (columnsOverflow) {
        // Runs once when the columns fit again after overflowing, to bring the scrollbars up to
        // date; further drags within the client width skip it.
        owner->recalcScrollbars();
        columnsOverflow = false;
    }
    owner->Refresh(true);
}

void wxCellViewHeader::fitColumnAt(int mx) {
    const std::int32_t column = hitColumns(mx).firstBorder;
    if (column == -1) return;
    owner->autoSizeColumn(static_cast<std::uint32_t>(column));
    // The border may have moved away from the pointer, so a drag needs a new move to pick one.
    resizingColumn = -1;
    needsRefresh = true;
    owner->recalcScrollbars();
    owner->Refresh(true);
}

// Handling the event without erasing prevents flicker; paintContents clears the background itself.
void wxCellViewHeader::onEraseBackground(wxEraseEvent&) {}
