/*
 * Paints the column headings of a grid and turns mouse events on them into resizing, fitting and
 * sorting. Moving the pointer records the column under it and the border near it; a press, drag or
 * release then acts on that recorded state. Positions are computed in the grid's scrolled
 * coordinates by adding up column widths from the left, both when painting and when handling the
 * mouse, so the two must stay in step. State changes set needsRefresh, which asks for a repaint at
 * the end of the mouse event and is cleared by the paint.
 */
#include "ui/toolkit/wxCellViewHeader.h"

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

constexpr int kBorderReach = 6;  // a border is near when closer than this, in pixels
constexpr int kMinimumColumnWidth = 10;  // pixels

// The limit itself is excluded: for a border at 100, positions 95 to 105 are near and 94 and 106
// are not.
bool nearBorder(int border, int mx) { return std::abs(border - mx) < kBorderReach; }

}  // namespace

wxCellViewHeader::wxCellViewHeader() { init(); }

wxCellViewHeader::wxCellViewHeader(wxCellView* grid, wxWindowID id, const wxPoint& position, const wxSize& size,
                                   long style, const wxString& name) {
    // Created here rather than by the base constructor, so that the grid
    // already sees this class's AcceptsFocus when the header joins it.
    Create(grid, id, position, size, style, name);
    // Must come after Create and before the assignments below, because it resets the owner and
    // both cursor pointers to null.
    init();
    owner = grid;
    // wxAutoBufferedPaintDC in onPaint requires this style; it leaves all background drawing to
    // the paint handler.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(qv::opaqueSystemColour(wxSYS_COLOUR_BTNFACE));
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    resizeCursor = new wxCursor(wxCURSOR_SIZEWE);
    // Borrowed, not owned: it points either at the stock cursor or at resizeCursor, and only
    // resizeCursor is deleted by the destructor.
    currentCursor = wxSTANDARD_CURSOR;
}

wxCellViewHeader::~wxCellViewHeader() { delete resizeCursor; }

void wxCellViewHeader::init() {
    owner = nullptr;
    needsRefresh = false;
    hotColumn = -1;
    pressedColumn = -1;
    resizingColumn = -1;
    resizeCursor = nullptr;
    currentCursor = nullptr;
    columnsOverflow = false;
}

void wxCellViewHeader::setNeedsRefresh(bool value) { needsRefresh = value; }

bool wxCellViewHeader::getNeedsRefresh() const { return needsRefresh; }

// GetViewStart answers in scroll units, so it is multiplied by the unit size: a start of 3 with 10
// pixels per unit gives 30.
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

void wxCellViewHeader::alignToGrid(wxDC& dc) {
    const wxPoint origin = dc.GetDeviceOrigin();
    // Starts from the current origin, so a second call on the same context would shift it twice.
    // With an offset of 30, a column starting at 50 is drawn at 20.
    dc.SetDeviceOrigin(origin.x - scrollOffsetX(), origin.y);
}

void wxCellViewHeader::onPaint(wxPaintEvent&) {
    needsRefresh = false;
    // Scrolling the grid can carry its child windows along, so the header puts itself back before
    // it draws.
    if (GetPosition() != wxPoint(0, 0)) Move(0, 0);
    wxAutoBufferedPaintDC dc(this);
    PrepareDC(dc);
    paintContents(dc);
}

void wxCellViewHeader::paintContents(wxDC& dc) {
    alignToGrid(dc);
    const wxColour face = qv::opaqueSystemColour(wxSYS_COLOUR_BTNFACE);
    const wxColour light = qv::opaqueSystemColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour dark = qv::opaqueSystemColour(wxSYS_COLOUR_BTNSHADOW);
    const wxBrush faceBrush(face, wxBRUSHSTYLE_SOLID);
    const wxPen lightPen(light, 1, wxPENSTYLE_SOLID);
    const wxPen darkPen(dark, 1, wxPENSTYLE_SOLID);
    dc.SetBackground(faceBrush);
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Without a grid the strip is still cleared to the button colour, but there are no columns to
    // draw.
    if (owner == nullptr) return;

    const int h = owner->getHeaderHeight();
    const int cw = owner->GetClientSize().x;
    const wxColour foreground = GetForegroundColour();
    // Rebuilt from red, green and blue alone, which drops any transparency of the foreground
    // colour.
    const wxColour normalText(foreground.Red(), foreground.Green(), foreground.Blue());
    wxCellViewDataSource* source = owner->getDataSource();

    int x = 0;
    const std::uint32_t columns = owner->getColumnCount();
    for (std::uint32_t i = 0; i < columns; ++i) {
        const auto column = static_cast<std::int32_t>(i);
        const wxString title = owner->getColumnTitle(i);
        const int w = owner->getColumnWidth(i);
        // The button is one pixel narrower than its column, which leaves a gap of background
        // before the next one.
        const int wp = w - 1;
        wxCoord tw = 0;
        wxCoord th = 0;
        dc.GetTextExtent(title, &tw, &th);
        const wxColour textColour = column == hotColumn ? shade(face) : normalText;
        const bool pressed = column == pressedColumn;
        // Moves the title and the triangle one pixel right and down while the button is pressed.
        const int p = pressed ? 1 : 0;

        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(faceBrush);
        // Dark lines at the top and left make the button look sunken; otherwise light ones there
        // and dark ones at the bottom and right make it look raised.
        if (pressed) {
            dc.DrawRectangle(x, 0, wp, h + 1);
            dc.SetPen(darkPen);
            dc.DrawLine(x, 0, x + wp, 0);
            dc.DrawLine(x, 0, x, h + 1);
        } else {
            dc.DrawRectangle(x, 0, wp, h);
            dc.SetPen(lightPen);
            dc.DrawLine(x, 0, x + wp, 0);
            dc.DrawLine(x, 0, x, h - 1);
            dc.SetPen(darkPen);
            dc.DrawLine(x, h - 1, x + wp, h - 1);
            dc.DrawLine(x + wp - 1, 0, x + wp - 1, h);
        }

        const std::int32_t alignment = owner->getColumnAlignment(i);
        // Alignment 1 is right, 2 is centred and anything else is left. For an unpressed button
        // 100 wide and a title of 40, the title starts at 4 (left), 100 - 40 - 5 = 55 (right) or
        // 60 / 2 + 1 = 31 (centred).
        int dx = 4 + p;
        if (alignment == 1) {
            dx = wp - tw - 5 + p;
        } else if (alignment == 2) {
            dx = (wp - tw) / 2 + 1 + p;
        }
        const int dy = (h - th) / 2 - 1 + p;
        dc.SetTextForeground(textColour);
        // A title wider than its button, which may even start left of it, is cut off at the
        // button's edges. The region must be destroyed after the text, since wxDC intersects a new
        // clipping region with the one in force.
        dc.SetClippingRegion(x, 0, wp, h);
        dc.DrawText(title, x + dx, dy);
        dc.DestroyClippingRegion();

        if (source != nullptr && source->getSortColumn() == column && source->getSortOrder() != 0) {
            const int aw = FromDIP(8);
            const int ah = FromDIP(7);
            const int gap = FromDIP(4);
            const int cy = dy + th / 2;
            // A right-aligned title fills the right end, so its triangle goes to the left edge of
            // the button; otherwise it follows the title.
            const int ax = alignment == 1 ? x + gap : x + dx + tw + gap;
            wxPoint triangle[3];
            // Y grows downwards, so the tip at cy - ah / 2 points up. With a height of 7 the
            // halves round to 3, giving a base at cy + 3 and a tip at cy - 3.
            if (source->getSortOrder() == 1) {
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
        x += w;
    }

    if (x < cw) {
        // The strip right of the last column: an empty button without a right edge.
        const int rest = cw - x - 1;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(faceBrush);
        dc.DrawRectangle(x, 0, rest, h);
        dc.SetPen(lightPen);
        dc.DrawLine(x, 0, x + rest, 0);
        dc.DrawLine(x, 0, x, h - 1);
        dc.SetPen(darkPen);
        dc.DrawLine(x, h - 1, x + rest, h - 1);
    }
}

// Expects a grid, a data source and a valid pressedColumn; onMouse checks these first. The
// selected row's key is taken before the sort because sorting changes row indexes, and it is used
// afterwards to select the same row again.
void wxCellViewHeader::sortByPressedColumn() {
    wxCellViewDataSource* source = owner->getDataSource();
    const auto column = static_cast<std::uint32_t>(pressedColumn);
    const wxString key = owner->getSelectedKey();
    // A column already sorted ascending turns descending; every other case, including a different
    // column, starts ascending.
    const std::int32_t order =
        source->getSortColumn() == pressedColumn && source->getSortOrder() == 1 ? 2 : 1;
    source->sort(column, order);
    if (!key.empty()) owner->selectRowByKey(key);
    wxCommandEvent sorted(wxEVT_CELLVIEW_COLUMN_SORTED, owner->GetId());
    sorted.SetInt(pressedColumn);
    sorted.SetEventObject(owner);
    // Posted, not sent: handlers run later, when onMouse has already reset pressedColumn, so the
    // event carries the column number itself.
    wxPostEvent(owner, sorted);
    owner->Refresh(true);
}

void wxCellViewHeader::onMouse(wxMouseEvent& event) {
    if (owner == nullptr) return;
    // Converts from window to grid coordinates, in which the column borders are added up below.
    const int mx = event.GetX() + scrollOffsetX();
    const std::uint32_t columns = owner->getColumnCount();

    // True only for motion with no button down. The border found here therefore stays in
    // resizingColumn through a following press and drag, when this block does not run.
    if (event.Moving()) {
        const wxCursor* cursor = wxSTANDARD_CURSOR;
        resizingColumn = -1;
        int e = 0;
        for (std::uint32_t i = 0; i < columns; ++i) {
            e += owner->getColumnWidth(i);
            // The search goes on past a near border, so a border can be grabbed from either side:
            // at 103 with borders at 100 and 200, column 0 is resized while column 1 is hot. Where
            // two borders are near, the later one wins: at 105 with borders at 100 and 110 it is
            // the second.
            if (nearBorder(e, mx)) {
                cursor = resizeCursor;
                resizingColumn = static_cast<std::int32_t>(i);
            }
            if (mx < e) {
                if (hotColumn != static_cast<std::int32_t>(i)) {
                    hotColumn = static_cast<std::int32_t>(i);
                    needsRefresh = true;
                }
                break;
            }
        }
        if (cursor != currentCursor) {
            currentCursor = cursor;
            SetCursor(*cursor);
        }
        // If the loop ran to its end, e is the total width, so this means the pointer is right of
        // the last column. After a break mx is below e and the test fails.
        if (mx > e && hotColumn != -1) {
            hotColumn = -1;
            needsRefresh = true;
        }
    }

    // A press only marks the column; sorting waits for the release. A press near a border, on
    // either side of it, marks nothing, so that starting a resize does not also sort.
    if (event.LeftIsDown() && event.LeftDown() && !event.Dragging()) {
        int e = 0;
        bool near = false;
        for (std::uint32_t j = 0; j < columns; ++j) {
            e += owner->getColumnWidth(j);
            if (nearBorder(e, mx)) near = true;
            if (mx < e) {
                if (!near && pressedColumn != static_cast<std::int32_t>(j)) {
                    pressedColumn = static_cast<std::int32_t>(j);
                    needsRefresh = true;
                }
                break;
            }
        }
        if (mx > e && pressedColumn != -1) {
            pressedColumn = -1;
            needsRefresh = true;
        }
    }

    if (event.Dragging() && event.LeftIsDown() && resizingColumn != -1) {
        const auto column = static_cast<std::uint32_t>(resizingColumn);
        int left = 0;
        for (std::uint32_t i = 0; i < column; ++i) left += owner->getColumnWidth(i);
        // The new width is the distance from the column's left edge to the pointer. With widths
        // 100 and 80, dragging the second border to 230 gives 130; dragging it to 95 would give -5
        // and is raised to 10.
        const int width = std::max(mx - left, kMinimumColumnWidth);
        owner->setColumnWidth(column, static_cast<std::uint32_t>(width));
        // Scrollbars are recalculated on each step while the columns are too wide, and once more
        // when they fit again, so that the bar can go. columnsOverflow remembers that this last
        // call is due.
        if (owner->getTotalWidth() > owner->GetClientSize().x) {
            owner->recalcScrollbars();
            columnsOverflow = true;
        } else if (columnsOverflow) {
            owner->recalcScrollbars();
            columnsOverflow = false;
        }
        owner->Refresh(true);
    }

    if (event.LeftUp()) {
        wxCellViewDataSource* source = owner->getDataSource();
        // A release after a resize must not sort, hence the test of resizingColumn. The pressed
        // column is sorted, even if the button comes up over another heading.
        if (pressedColumn != -1 && resizingColumn == -1 && source != nullptr &&
            source->isColumnSortable(static_cast<std::uint32_t>(pressedColumn))) {
            sortByPressedColumn();
        }
        pressedColumn = -1;
        needsRefresh = true;
    }

    if (event.Leaving()) {
        hotColumn = -1;
        // Forgetting the press means that a release after the pointer has left does not sort.
        // resizingColumn is kept.
        pressedColumn = -1;
        needsRefresh = true;
    }

    if (event.LeftDClick()) {
        int e = 0;
        for (std::uint32_t l = 0; l < columns; ++l) {
            e += owner->getColumnWidth(l);
            if (nearBorder(e, mx)) {
                owner->autoSizeColumn(l);
                // The border has moved with the new width, so the recorded one no longer matches
                // the pointer; the next plain motion finds it again.
                resizingColumn = -1;
                needsRefresh = true;
                owner->recalcScrollbars();
                owner->Refresh(true);
                break;
            }
        }
    }

    if (event.ButtonDown() || event.ButtonUp() || event.ButtonDClick()) {
        owner->SetFocus();
        owner->Refresh(true);
    }

    // Gathers the changes of the whole event into one repaint request. The flag is not cleared
    // here but in onPaint, so further mouse events repeat the request until the paint has run.
    if (needsRefresh) Refresh(true);
    // Never passed on: an unhandled right press would open GTK's own menu.
}

// Deliberately empty: the buffered paint covers the whole strip, and erasing first would only make
// it flicker.
void wxCellViewHeader::onEraseBackground(wxEraseEvent&) {}
