/*
 * Draws a scrollable grid whose texts, sizes and colours come from a data source, and turns mouse
 * and keyboard input into selection, hover and activation events. Methods that change the
 * selection or hover state store it first, then request a repaint and send the event; onPaint
 * later draws the visible rows through paintContents, paintRow and paintCell. Painting, hit
 * testing and row rectangles each walk the row heights from the top, advancing by the height less
 * one because neighbouring rows share a grid line, so a change of layout has to be made in all of
 * them.
 */
#include "ui/toolkit/wxCellView.h"

#include <algorithm>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include "ui/toolkit/system_colour.h"
#include "ui/toolkit/text_measure.h"
#include "ui/toolkit/wxCellViewDataSource.h"
#include "ui/toolkit/wxCellViewHeader.h"

// The selection, activation and hover events carry a row index in their int, set by sendEvent. For
// selection and hover, -1 means that there is no row.
wxDEFINE_EVENT(wxEVT_CELLVIEW_SELECTION_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_CELLVIEW_ROW_ACTIVATED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_CELLVIEW_HOVER_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_CELLVIEW_COLUMN_SORTED, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(wxCellView, wxScrolledWindow);

wxBEGIN_EVENT_TABLE(wxCellView, wxScrolledWindow)
    EVT_PAINT(wxCellView::onPaint)
    EVT_MOUSE_EVENTS(wxCellView::onMouse)
    EVT_KEY_DOWN(wxCellView::onKeyDown)
    EVT_SIZE(wxCellView::onSize)
    EVT_ERASE_BACKGROUND(wxCellView::onEraseBackground)
    EVT_SET_FOCUS(wxCellView::onSetFocus)
    EVT_KILL_FOCUS(wxCellView::onKillFocus)
    EVT_SCROLLWIN(wxCellView::onScrollWin)
    EVT_SYS_COLOUR_CHANGED(wxCellView::onSysColourChanged)
wxEND_EVENT_TABLE()

namespace {

// The floor that autoSizeColumn starts from. setColumnWidth does not apply it and passes widths on
// as given.
constexpr std::int32_t kMinimumColumnWidth = 10;  // pixels

// The dotted, inverting focus rectangle: every other pixel of the outline
// inverted. The dots are filled pixel squares in difference mode with white,
// which inverts on every GTK context (a black pen there changes nothing) and
// keeps each dot on its pixel (a dotted 1-pixel pen lands half a pixel off
// and inverts only half-way).
void drawFocusFrame(wxDC& dc, const wxRect& frame) {
    const int left = frame.GetLeft();
    const int top = frame.GetTop();
    const int right = frame.GetRight();
    const int bottom = frame.GetBottom();
    // Dots fall where x + y has the same parity as the top-left corner, so that corner always gets
    // one and the pattern runs on around the other corners. For a corner at (0, 21) the parity is
    // 1 and the top edge has dots at x = 0, 2, 4.
    const int parity = (left + top) & 1;
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == parity) dc.DrawRectangle(x, y, 1, 1);
    };
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetLogicalFunction(wxINVERT);
    for (int x = left; x <= right; ++x) {
        dot(x, top);
        // Inverting a pixel twice restores it, so each outline pixel may be visited only once. A
        // frame one pixel high skips its bottom edge, one a pixel wide skips its right edge, and
        // the vertical loop leaves out the corners drawn here.
        if (bottom != top) dot(x, bottom);
    }
    for (int y = top + 1; y < bottom; ++y) {
        dot(left, y);
        if (right != left) dot(right, y);
    }
    // The context goes back to plain drawing, or whatever is drawn on it next would be inverted
    // too.
    dc.SetLogicalFunction(wxCOPY);
}

// Draws a text as wxDC::DrawText does. On a graphics-context DC (all of them
// on GTK) the text goes straight to the context, in the DC's font, colour,
// clipping and coordinates: the DC's own DrawText would measure the text a
// second time for its bounding box, which the grid never reads.
void drawText(wxDC& dc, const wxString& text, int x, int y) {
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) {
        gc->DrawText(text, x, y);
    } else {
        dc.DrawText(text, x, y);
    }
}

}  // namespace

// The dynamic class macro creates objects through this constructor. It makes no window and no
// header, so header stays null, which onSize allows for.
wxCellView::wxCellView() { init(); }

wxCellView::wxCellView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, std::int32_t style)
    : wxScrolledWindow(parent, id, position, size, wxHSCROLL | wxVSCROLL | wxBORDER_SUNKEN | wxTAB_TRAVERSAL, "panel") {
    // init zeroes styleFlags, so it has to run before the style is stored.
    init();
    styleFlags = style;
    // wxAutoBufferedPaintDC in onPaint requires this background style; it tells the toolkit that
    // the paint handler covers the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(qv::opaqueSystemColour(wxSYS_COLOUR_WINDOW));
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Measured after SetFont, because the height follows the grid's font: an empty text gives the
    // character height + 4, so 16 gives 20 and a header window 21 pixels high.
    headerHeight = measureTextHeight(wxString(), GetFont(), this);
    // The header is a child window, which wxWidgets destroys together with its parent, so the
    // destructor has nothing to delete.
    header = new wxCellViewHeader(this, wxID_ANY, wxPoint(0, 0), wxSize(GetClientSize().x, headerHeight + 1), 0,
                                  "wxcellviewheader");
    EnableScrolling(true, true);
}

wxCellView::~wxCellView() = default;

void wxCellView::init() {
    dataSource = nullptr;
    selectedRow = -1;
    currentColumn = -1;
    selectedKey.clear();
    hasFocus = false;
    styleFlags = 0;
    header = nullptr;
    // Stands until the other constructor measures the font.
    headerHeight = 16;
    rowSelect = 0;
    hoverRow = -1;
    hoverColour = wxColour();
}

// Attaches the source that supplies all content, or detaches it with null. The view keeps a plain
// pointer and never deletes the source, which must therefore outlive its use here.
void wxCellView::setDataSource(wxCellViewDataSource* source) {
    dataSource = source;
    if (dataSource != nullptr) dataSource->setOwner(this);
    recalcScrollbars();
    Refresh(true);
}

wxCellViewDataSource* wxCellView::getDataSource() const { return dataSource; }

// This and the forwarders below give a neutral value when no source is attached: zero, an empty
// text, left alignment, white, black or a null bitmap. Row and column indexes are passed on
// unchecked.
std::uint32_t wxCellView::getColumnCount() const { return dataSource != nullptr ? dataSource->getColumnCount() : 0; }

wxString wxCellView::getColumnTitle(std::uint32_t column) const {
    return dataSource != nullptr ? dataSource->getColumnTitle(column) : wxString();
}

std::int32_t wxCellView::getColumnWidth(std::uint32_t column) const {
    return dataSource != nullptr ? dataSource->getColumnWidth(column) : 0;
}

std::int32_t wxCellView::getColumnAlignment(std::uint32_t column) const {
    return dataSource != nullptr ? dataSource->getColumnAlignment(column) : qv::AlignLeft;
}

std::int32_t wxCellView::getTotalWidth() const { return dataSource != nullptr ? dataSource->getTotalWidth() : 0; }

std::uint32_t wxCellView::getRowCount() const { return dataSource != nullptr ? dataSource->getRowCount() : 0; }

std::int32_t wxCellView::getRowHeight(std::uint32_t row) const {
    return dataSource != nullptr ? dataSource->getRowHeight(row) : 0;
}

wxString wxCellView::getCellText(std::uint32_t row, std::uint32_t column) const {
    return dataSource != nullptr ? dataSource->getCellText(row, column) : wxString();
}

wxColour wxCellView::getCellBackground(std::uint32_t row, std::uint32_t column) const {
    return dataSource != nullptr ? dataSource->getCellBackground(row, column) : *wxWHITE;
}

wxColour wxCellView::getCellTextColour(std::uint32_t row, std::uint32_t column) const {
    return dataSource != nullptr ? dataSource->getCellTextColour(row, column) : *wxBLACK;
}

wxBitmap wxCellView::getCellBitmap(std::uint32_t row, std::uint32_t column) const {
    return dataSource != nullptr ? dataSource->getCellBitmap(row, column) : wxNullBitmap;
}

// Hands the width to the source, which holds it. Nothing is repainted or recalculated here.
bool wxCellView::setColumnWidth(std::uint32_t column, std::uint32_t width) {
    if (dataSource == nullptr) return false;
    dataSource->setColumnWidth(column, width);
    return true;
}

// Sets the column to its widest need: the title in the grid's font or any cell text in the cell's
// own font, each plus 10 pixels. Every row is measured, so the cost grows with the row count. With
// a title need of 64 and a widest cell text of 70, the column becomes 80 wide.
bool wxCellView::autoSizeColumn(std::uint32_t column) {
    if (dataSource == nullptr || column >= dataSource->getColumnCount()) return false;
    wxClientDC dc(this);
    const wxFont gridFont = GetFont();
    dc.SetFont(gridFont);
    int best = kMinimumColumnWidth;
    int titleNeed = qv::textWidth(dc, dataSource->getColumnTitle(column)) + 10;
    // A sortable column needs extra room in its title, scaled to the display's resolution.
    if (dataSource->isColumnSortable(column)) titleNeed += FromDIP(14);
    best = std::max(best, std::max(titleNeed, 0));
    const std::uint32_t rows = dataSource->getRowCount();
    for (std::uint32_t row = 0; row < rows; ++row) {
        wxFont font = dataSource->getCellFont(row, column);
        // A source may give an invalid font for a cell; the grid's own font is measured instead.
        if (!font.IsOk()) font = gridFont;
        dc.SetFont(font);
        best = std::max(best, static_cast<int>(qv::textWidth(dc, dataSource->getCellText(row, column))) + 10);
    }
    setColumnWidth(column, static_cast<std::uint32_t>(best));
    return true;
}

// Recomputes the scroll range from the current rows and column widths, keeping the scroll
// position. It has to run again when rows, heights or widths change.
void wxCellView::recalcScrollbars() {
    if (dataSource == nullptr) return;
    const std::uint32_t rows = dataSource->getRowCount();
    if (rows == 0) return;
    std::int64_t total = headerHeight;
    for (std::uint32_t row = 0; row < rows; ++row) total += dataSource->getRowHeight(row);
    // One vertical scroll unit is the average row height with the header's share added, and the
    // range is one unit longer than the row count. With a header of 20 and ten rows of 18, total
    // is 200, a unit is 20 pixels and the virtual height is 220. The return above for zero rows
    // also keeps this division valid.
    const auto unitHeight = static_cast<int>(static_cast<std::uint32_t>(total) / rows);
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    // The last argument suppresses the repaint, which callers request themselves.
    SetScrollbars(1, unitHeight, dataSource->getTotalWidth(), static_cast<int>(rows) + 1, x, y, true);
}

void wxCellView::setRowSelect(std::int32_t mode) {
    rowSelect = mode;
    Refresh(true);
}

std::int32_t wxCellView::getRowSelect() const { return rowSelect; }

std::int32_t wxCellView::getSelectedRow() const { return selectedRow; }

std::int32_t wxCellView::getCurrentColumn() const { return currentColumn; }

wxString wxCellView::getSelectedKey() const { return selectedKey; }

// Selects the row that has this key; an empty key clears the selection and counts as success. An
// unknown key or a missing source returns false and leaves the selection as it was. The current
// column is not touched.
bool wxCellView::selectRowByKey(const wxString& key) {
    if (key.empty()) {
        const bool changed = selectedRow != -1;
        selectedRow = -1;
        selectedKey.clear();
        Refresh(true);
        if (changed) fireSelectionChanged();
        return true;
    }
    if (dataSource == nullptr) return false;
    const std::int32_t row = dataSource->findRow(key);
    if (row < 0) return false;
    // Change is judged by row index, not by key. If the rows were reordered and the selected key
    // moved from row 3 to row 7, selecting it again sends an event.
    const bool changed = row != selectedRow;
    selectedRow = row;
    selectedKey = key;
    Refresh(true);
    if (changed) fireSelectionChanged();
    return true;
}

// An invalid colour turns the hover effect off, since paintCell tests it with IsOk.
void wxCellView::setHoverColour(const wxColour& colour) {
    if (colour == hoverColour) return;
    hoverColour = colour;
    if (hoverRow != -1) refreshRow(hoverRow);
}

wxColour wxCellView::getHoverColour() const { return hoverColour; }

std::int32_t wxCellView::getHoverRow() const { return hoverRow; }

// Moves the hover to a row, or to none with -1. The early return matters because onMouse calls
// this for every mouse movement: a repaint and an event follow only when the pointer reaches
// another row.
void wxCellView::setHoverRow(std::int32_t row) {
    if (row == hoverRow) return;
    const std::int32_t old = hoverRow;
    hoverRow = row;
    if (old != -1) refreshRow(old);
    if (hoverRow != -1) refreshRow(hoverRow);
    sendEvent(wxEVT_CELLVIEW_HOVER_CHANGED, hoverRow);
}

void wxCellView::fireSelectionChanged() { sendEvent(wxEVT_CELLVIEW_SELECTION_CHANGED, selectedRow); }

// Finds the cell at a point in client coordinates. The outputs are written only on a hit, and
// either may be null when the caller does not need it.
bool wxCellView::hitTest(const wxPoint& point, std::int32_t* row, std::int32_t* column) const {
    if (dataSource == nullptr) return false;
    int ux = 0;
    int uy = 0;
    // The unscrolled position of the client origin is the scroll offset, which turns the point
    // into grid coordinates.
    CalcUnscrolledPosition(0, 0, &ux, &uy);

    std::int32_t hitColumn = -1;
    const std::uint32_t columns = dataSource->getColumnCount();
    // The hit is the first column whose right edge lies beyond the point. With widths 50 and 30, x
    // = 49 gives column 0, x = 50 gives column 1, and x = 80 lies past the last column.
    for (std::int64_t x = 0, i = 0; i < columns; ++i) {
        x += dataSource->getColumnWidth(static_cast<std::uint32_t>(i));
        if (x > point.x + ux) {
            hitColumn = static_cast<std::int32_t>(i);
            break;
        }
    }
    std::int32_t hitRow = -1;
    const std::uint32_t rows = dataSource->getRowCount();
    for (std::int64_t y = headerHeight, j = 0; j < rows; ++j) {
        y += dataSource->getRowHeight(static_cast<std::uint32_t>(j)) - 1;
        if (y > point.y + uy) {
            hitRow = static_cast<std::int32_t>(j);
            break;
        }
    }
    if (hitColumn < 0 || hitRow < 0) return false;
    if (row != nullptr) *row = hitRow;
    if (column != nullptr) *column = hitColumn;
    return true;
}

// The row's rectangle in client coordinates, across the full client width; it can lie outside the
// visible area. An index out of range, -1 included, gives an empty rectangle, which refreshRow
// ignores.
wxRect wxCellView::getRowRect(std::int32_t row) const {
    if (dataSource == nullptr || row < 0 || static_cast<std::uint32_t>(row) >= dataSource->getRowCount()) {
        return wxRect(0, 0, 0, 0);
    }
    int y = headerHeight + 1;
    // With a header of 20 and rows of 18, row 0 starts at 21, row 1 at 38 and row 2 at 55.
    for (std::int32_t k = 0; k < row; ++k) y += dataSource->getRowHeight(static_cast<std::uint32_t>(k)) - 1;
    int cx = 0;
    int cy = 0;
    CalcScrolledPosition(0, y, &cx, &cy);
    return wxRect(0, cy, GetClientSize().x, dataSource->getRowHeight(static_cast<std::uint32_t>(row)));
}

void wxCellView::refreshRow(std::int32_t row) {
    const wxRect rect = getRowRect(row);
    if (!rect.IsEmpty()) Refresh(true, &rect);
}

// Requests a repaint of the given rows, which may come in any order and repeat. The list is taken
// by value because it is sorted here, so that one walk down the grid can match it. Indexes past
// the last row are never reached and have no effect.
void wxCellView::refreshRows(std::vector<std::uint32_t> rows) {
    if (dataSource == nullptr || rows.empty()) return;
    std::sort(rows.begin(), rows.end());
    int ux = 0;
    int uy = 0;
    CalcUnscrolledPosition(0, 0, &ux, &uy);
    const wxSize client = GetClientSize();
    const int bottom = uy + client.y;
    const std::uint32_t count = dataSource->getRowCount();
    // The rows' tops as paintContents lays them out, in unscrolled pixels.
    int y = headerHeight + 1;
    // One rectangle from the first marked row in view to the last: a paint
    // clipped to many small pieces costs more than painting the rows between.
    wxRect band;
    auto next = rows.begin();
    // The walk ends at the last marked row or at the bottom of the client area, whichever comes
    // first.
    for (std::uint32_t row = 0; row < count && next != rows.end() && y < bottom; ++row) {
        const int height = dataSource->getRowHeight(row);
        if (*next == row) {
            // Rows that end above the view are left out. Unscrolled, with a header of 20 and rows
            // of 18, marking rows 1 and 3 gives a band from 38 up to 90, which takes in row 2 as
            // well.
            if (y + height > uy) band.Union(wxRect(0, y - uy, client.x, height));
            while (next != rows.end() && *next == row) ++next;
        }
        y += height - 1;
    }
    if (!band.IsEmpty()) Refresh(true, &band);
}

// Only stores the value: the scroll range takes it up at the next recalcScrollbars, the header
// window at the next onSize.
void wxCellView::setHeaderHeight(std::int32_t height) { headerHeight = height; }

std::int32_t wxCellView::getHeaderHeight() const { return headerHeight; }

void wxCellView::setStyleFlag(std::int32_t flags, bool on) {
    if (on) {
        styleFlags |= flags;
    } else {
        styleFlags &= ~flags;
    }
}

// Turns a scroll event into a signed number of scroll units, limited so that the position stays
// between 0 and the last full page. A result of 0 means that there is nowhere to go.
int wxCellView::calcScrollIncrement(const wxScrollWinEvent& event) const {
    const int orientation = event.GetOrientation();
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    const int pos = orientation == wxHORIZONTAL ? x : y;
    const int lines = GetScrollLines(orientation);
    const int page = GetScrollPageSize(orientation);

    int increment = 0;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP) {
        increment = -pos;
    } else if (type == wxEVT_SCROLLWIN_BOTTOM) {
        // This overshoots by a page; the limit at the end brings it back to the last position.
        increment = lines - pos;
    } else if (type == wxEVT_SCROLLWIN_LINEUP) {
        increment = -1;
    } else if (type == wxEVT_SCROLLWIN_LINEDOWN) {
        increment = 1;
    } else if (type == wxEVT_SCROLLWIN_PAGEUP) {
        increment = -page;
    } else if (type == wxEVT_SCROLLWIN_PAGEDOWN) {
        increment = page;
    } else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE) {
        // The thumb events carry an absolute position, so the current one is taken off.
        increment = event.GetPosition() - pos;
    }

    // When everything fits (fewer lines than a page) the last position is 0,
    // never a negative one.
    const int last = std::max(lines - page, 0);
    // With 101 lines, a page of 20 and position 75, the last position is 81, so a page down is cut
    // from 20 units to 6.
    if (pos + increment < 0) {
        increment = -pos;
    } else if (pos + increment > last) {
        increment = last - pos;
    }
    return increment;
}

// Fills the visible area, given in unscrolled coordinates, from below the header's height down. It
// sets the brush and pen directly, so it has to run before the first cell is painted.
void wxCellView::paintBackground(wxDC& dc, const wxRect& visible) {
    wxRect area = visible;
    if (area.y < headerHeight) area.y = headerHeight;
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(GetBackgroundColour(), 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(area);
}

// What one paint carries from cell to cell: the context, the colours every
// cell shares, the column widths, the selection frame once found, and the
// brush, font and text colour last set. Each is set only when it changes:
// every setting makes a new drawing object on a graphics context.
struct wxCellView::PaintPass {
    PaintPass(wxDC& dc, const wxColour& gridColour, const wxColour& highlight)
        : dc(dc), gridColour(gridColour), highlight(highlight) {}

    wxDC& dc;
    wxColour gridColour;  // the outline of every cell
    wxColour highlight;   // the background of highlighted cells
    std::vector<int> widths;
    int rowWidth = 0;
    wxRect frame;
    bool frameFound = false;
    wxColour lastBrush;
    wxColour lastText;
    wxFont lastFont;
    bool fontSet = false;

    // While rows are painted, brushes have to be set through here. Setting one directly on the
    // context would leave lastBrush out of date, and a later cell of the remembered colour would
    // be filled with the wrong one.
    void useBrush(const wxColour& colour) {
        if (!lastBrush.IsOk() || !(colour == lastBrush)) {
            dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
            lastBrush = colour;
        }
    }
    void useFont(const wxFont& font) {
        // The flag makes the first call set the font in any case, as there is nothing yet to
        // compare with.
        if (!fontSet || !(font == lastFont)) {
            dc.SetFont(font);
            lastFont = font;
            fontSet = true;
        }
    }
    void useTextColour(const wxColour& colour) {
        if (!(colour == lastText) || !lastText.IsOk()) {
            dc.SetTextForeground(colour);
            lastText = colour;
        }
    }
};

// Draws the part of the grid that is in view, in unscrolled coordinates; onPaint has already
// shifted the context's origin to match.
void wxCellView::paintContents(wxDC& dc) {
    int ux = 0;
    int uy = 0;
    CalcUnscrolledPosition(0, 0, &ux, &uy);
    const wxSize client = GetClientSize();
    const wxRect visible(ux, uy, client.x, client.y);
    if (dataSource == nullptr) {
        // Nothing to draw, but the buffer must not show stale pixels.
        paintBackground(dc, visible);
        return;
    }

    // Every cell is outlined in the grid colour (the button face), sharing
    // its left edge with the cell before it and its top and bottom lines with
    // the rows around it.
    PaintPass pass(dc, qv::opaqueSystemColour(wxSYS_COLOUR_BTNFACE),
                   qv::opaqueSystemColour(hasFocus ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_GRAYTEXT));
    paintBackground(dc, visible);

    const std::uint32_t rows = dataSource->getRowCount();
    const std::uint32_t columns = dataSource->getColumnCount();
    int y = headerHeight + 1;
    std::uint32_t first = 0;
    // Skips the rows that end above the view but still adds up their heights. With a header of 20,
    // rows of 18 and a scroll offset of 100, rows 0 to 3 are passed over and painting starts with
    // row 4 at y = 89.
    for (; first < rows; ++first) {
        const int height = dataSource->getRowHeight(first);
        if (y + height > visible.y) break;
        y += height - 1;
    }

    const int visibleBottom = visible.y + visible.height - 1;
    // Without a pen, DrawRectangle fills exactly the given size, which the one-pixel grid lines
    // depend on.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    pass.widths.resize(columns);
    for (std::uint32_t c = 0; c < columns; ++c) {
        pass.widths[c] = dataSource->getColumnWidth(c);
        pass.rowWidth += pass.widths[c];
    }

    // Rows outside the area being repainted would draw nothing inside it.
    const wxRegion& update = GetUpdateRegion();
    // The update region is in client coordinates, hence the subtraction of visible.y below. When
    // it is empty, every row in view is painted.
    const bool partial = !update.IsEmpty();
    for (std::uint32_t r = first; r < rows && y <= visibleBottom; ++r) {
        const int height = dataSource->getRowHeight(r);
        if (!partial || update.Contains(wxRect(0, y - visible.y, client.x, height)) != wxOutRegion) {
            paintRow(pass, r, y, height);
        }
        y += height - 1;
    }

    const wxRect& frame = pass.frame;
    // Drawn after all rows, because it inverts what is already there and a row painted later would
    // cover it.
    if (hasFocus && pass.frameFound && frame.width > 0 && frame.height > 0) drawFocusFrame(dc, frame);
}

void wxCellView::paintRow(PaintPass& pass, std::uint32_t row, int y, int height) {
    // A selectedRow of -1 matches no row, since a row index converted to signed is compared with
    // it.
    const bool selected = static_cast<std::int32_t>(row) == selectedRow;
    // Outlines are filled, not stroked (a stroke costs several fills): the
    // whole row in the grid colour, then each cell's inside. A cell whose
    // content was clipped may have drawn onto its right edge, which the next
    // cell's outline covers again.
    if (!pass.widths.empty()) {
        pass.useBrush(pass.gridColour);
        // Starts at -1 so that the first column's left line falls just outside the grid. With
        // widths 50 and 30 this fills -1 to 79; the insides then cover 0 to 48 and 50 to 78,
        // leaving lines at 49 and 79.
        pass.dc.DrawRectangle(-1, y, pass.rowWidth + 1, height);
    }
    bool previousClipped = false;
    int x = 0;
    for (std::uint32_t c = 0; c < pass.widths.size(); ++c) {
        const wxRect cell(x, y, pass.widths[c], height);
        const bool highlighted =
            selected && (rowSelect == 1 || (rowSelect == 0 && static_cast<std::int32_t>(c) == currentColumn));
        // The first highlighted cell settles the focus frame: the whole row when rowSelect is 1,
        // this cell alone when it is 0. With any other mode no cell is highlighted and no frame is
        // drawn.
        if (highlighted && !pass.frameFound) {
            pass.frame = rowSelect == 1 ? wxRect(0, y, dataSource->getTotalWidth(), height) : cell;
            pass.frameFound = true;
        }
        if (previousClipped) {
            pass.useBrush(pass.gridColour);
            pass.dc.DrawRectangle(x - 1, y, 1, height);
        }
        previousClipped = paintCell(pass, row, c, cell, highlighted);
        x += cell.width;
    }
}

// Paints the inside of one cell, then its picture and text. Returns true when the content had to
// be clipped, which tells paintRow to draw the line at the cell's right edge again.
bool wxCellView::paintCell(PaintPass& pass, std::uint32_t row, std::uint32_t column, const wxRect& cell,
                           bool highlighted) {
    wxDC& dc = pass.dc;
    wxColour brushColour;
    wxColour textColour;
    if (highlighted) {
        // Selection wins over hover, and hover over the cell's own background. Hover leaves the
        // text colour to the source, whereas a highlighted cell always has white text.
        brushColour = pass.highlight;
        textColour = *wxWHITE;
    } else if (hoverColour.IsOk() && static_cast<std::int32_t>(row) == hoverRow) {
        brushColour = hoverColour;
        textColour = dataSource->getCellTextColour(row, column);
    } else {
        brushColour = dataSource->getCellBackground(row, column);
        textColour = dataSource->getCellTextColour(row, column);
    }
    if (cell.width > 1 && cell.height > 2) {
        pass.useBrush(brushColour);
        // Leaves out the top and bottom lines and the right one, so the grid colour filled by
        // paintRow shows there.
        dc.DrawRectangle(cell.x, cell.y + 1, cell.width - 1, cell.height - 2);
    }
    pass.useFont(dataSource->getCellFont(row, column));

    const wxString text = dataSource->getCellText(row, column);
    const wxBitmap bitmap = dataSource->getCellBitmap(row, column);
    if (!bitmap.IsOk() && text.empty()) return false;

    // lastFont is the font useFont has just set, so the measured size belongs to the font that
    // draws the text.
    const wxSize extent = text.empty() ? wxSize(0, 0) : textExtents.extent(dc, text, pass.lastFont);
    const wxSize picture = bitmap.IsOk() ? wxSize(bitmap.GetWidth(), bitmap.GetHeight()) : wxSize(0, 0);
    // The distance from the picture's left edge to the text: its width, plus 4 pixels when there
    // is a text too. A 16-pixel picture puts the text 20 pixels further right.
    const int gap = picture.x + (picture.x > 0 && !text.empty() ? 4 : 0);
    const int content = extent.x + gap;
    int dx = 4;
    switch (dataSource->getColumnAlignment(column)) {
        // For a cell 100 wide and a content of 60, right alignment gives 36, centring 21 and left
        // alignment 4. Content wider than the cell makes dx negative when right-aligned, and the
        // clip below then cuts it off.
        case qv::AlignRight: dx = cell.width - content - 4; break;
        case qv::AlignCentre: dx = (cell.width - content) / 2 + 1; break;
        default: break;
    }
    const int dy = (cell.height - extent.y) / 2 - 1;

    // Clipped to the cell; content that lies inside needs no clip.
    const wxRect textRect(cell.x + dx + gap, cell.y + dy, extent.x, extent.y);
    const wxRect bitmapRect(cell.x + dx, cell.y + (cell.height - picture.y) / 2, picture.x, picture.y);
    const bool clip = (!text.empty() && !cell.Contains(textRect)) || (bitmap.IsOk() && !cell.Contains(bitmapRect));
    if (clip) dc.SetClippingRegion(cell);
    if (bitmap.IsOk()) dc.DrawBitmap(bitmap, bitmapRect.x, bitmapRect.y, true);
    if (!text.empty()) {
        pass.useTextColour(textColour);
        drawText(dc, text, textRect.x, textRect.y);
    }
    // The clip has to go before the next cell, which lies outside it.
    if (clip) dc.DestroyClippingRegion();
    return clip;
}

void wxCellView::ScrollWindow(int, int, const wxRect*) {
    // Everything is drawn at the scroll position, so a repaint shows the
    // scrolled rows; shifting the window would take the header along.
    Refresh(true);
}

void wxCellView::onPaint(wxPaintEvent&) {
    // Double-buffered over the client area: by the toolkit where it buffers
    // windows itself (GTK 3), else through a buffer bitmap.
    wxAutoBufferedPaintDC dc(this);
    // Moves the origin by the scroll offset, so that paintContents can draw in unscrolled
    // coordinates.
    PrepareDC(dc);
    paintContents(dc);
}

// Makes the cell under a client point the current one. A point outside the cells leaves the
// selection alone. A hit also proves that a data source is attached, which the key lookup relies
// on.
void wxCellView::selectAt(const wxPoint& point) {
    std::int32_t row = -1;
    std::int32_t column = -1;
    if (!hitTest(point, &row, &column)) return;
    const bool changed = row != selectedRow;
    currentColumn = column;
    selectedRow = row;
    selectedKey = dataSource->getRowKey(static_cast<std::uint32_t>(row));
    // Repainted even when the row stays the same, as the current column may have changed; the
    // event reports changes of row only.
    Refresh(true);
    if (changed) fireSelectionChanged();
}

void wxCellView::onMouse(wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOUSEWHEEL) {
        // Passed on so that the scrolled window's own wheel handling takes place.
        event.Skip();
        return;
    }
    if (dataSource == nullptr) {
        if (type == wxEVT_LEFT_DOWN) SetFocus();
        return;
    }
    if (type == wxEVT_LEFT_DCLICK) {
        // The first press of the double click has already selected the row through selectAt, so
        // the selected row is the one activated. If that press hit no cell, it is the earlier
        // selection.
        if (selectedRow >= 0) sendEvent(wxEVT_CELLVIEW_ROW_ACTIVATED, selectedRow);
    } else if (type == wxEVT_MOTION) {
        std::int32_t row = -1;
        // Past the last row or column the hover is cleared.
        if (!hitTest(event.GetPosition(), &row, nullptr)) row = -1;
        setHoverRow(row);
    } else if (type == wxEVT_LEAVE_WINDOW) {
        setHoverRow(-1);
    } else if (type == wxEVT_LEFT_DOWN) {
        // Selected before the focus is taken: onSetFocus picks the first cell when nothing is
        // selected, which would otherwise come ahead of the cell clicked.
        selectAt(event.GetPosition());
        SetFocus();
    } else if (type == wxEVT_RIGHT_UP) {
        // The row is selected first, so a handler of the menu event finds the clicked row in
        // getSelectedRow. The menu event goes out even when no cell was hit, with its position in
        // screen coordinates.
        selectAt(event.GetPosition());
        wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, GetId(), ClientToScreen(event.GetPosition()));
        menu.SetEventObject(this);
        GetEventHandler()->ProcessEvent(menu);
    }
    // Every other mouse event (a right press included, which GTK would
    // otherwise turn into a native context menu) is consumed.
}

// Moves the position by scroll units without checking the range or repainting; onKeyDown does both
// around the call.
void wxCellView::moveVerticalPosition(int units) {
    m_yScrollPosition += units;
    SetScrollPos(wxVERTICAL, m_yScrollPosition, true);
}

// Moves the current cell with the arrow keys, scrolls to follow it, and reports a change of row.
// Arrow keys that cannot move are consumed, while other keys are passed on.
void wxCellView::onKeyDown(wxKeyEvent& event) {
    if (dataSource == nullptr) {
        event.Skip();
        return;
    }
    const std::int32_t old = selectedRow;
    const std::uint32_t n = dataSource->getRowCount();
    const std::uint32_t m = dataSource->getColumnCount();
    // Compared unsigned: a negative index is never below a count.
    const auto row = static_cast<std::uint32_t>(selectedRow);
    const auto column = static_cast<std::uint32_t>(currentColumn);
    bool moved = false;

    switch (event.GetKeyCode()) {
        case WXK_LEFT:
            if (rowSelect == 1) return;
            // Left from column 0 goes to the last column of the row above: with five columns, row
            // 3 column 0 leads to row 2 column 4.
            if (currentColumn > 0) {
                --currentColumn;
                moved = true;
            } else if (selectedRow > 0 && m > 0) {
                --selectedRow;
                currentColumn = static_cast<std::int32_t>(m - 1);
                moved = true;
            }
            break;
        case WXK_RIGHT:
            if (rowSelect == 1) return;
            // The tests for zero come first because m - 1 and n - 1 are unsigned and would wrap to
            // the largest value. Right from the last column goes to column 0 of the next row.
            if (m > 0 && column < m - 1) {
                ++currentColumn;
                moved = true;
            } else if (n > 0 && row < n - 1) {
                ++selectedRow;
                currentColumn = 0;
                moved = true;
            }
            break;
        case WXK_UP:
            if (selectedRow > 0) {
                --selectedRow;
                moved = true;
            }
            break;
        case WXK_DOWN:
            if (n > 0 && row < n - 1) {
                ++selectedRow;
                moved = true;
            }
            break;
        default: event.Skip(); return;
    }
    if (!moved) return;

    // The row can still lie past the end, for instance when the source has lost rows since it was
    // selected; the key then keeps its old value.
    if (selectedRow >= 0 && static_cast<std::uint32_t>(selectedRow) < n) {
        selectedKey = dataSource->getRowKey(static_cast<std::uint32_t>(selectedRow));
    }

    // Keep the row in view, one scroll unit at most per key press.
    int ux = 0;
    int uy = 0;
    CalcUnscrolledPosition(0, 0, &ux, &uy);
    const wxSize client = GetClientSize();
    // k counts the rows needed to fill the scrolled-off height. With an offset of 100 and rows of
    // 18, k is 6, so moving up to row 5 or higher scrolls back one unit. At offset 0, k stays 0
    // and the position cannot become negative.
    if (selectedRow < old) {
        std::int64_t sum = 0;
        std::uint32_t k = 0;
        while (sum < uy && k < n) sum += dataSource->getRowHeight(k++);
        if (selectedRow < static_cast<std::int64_t>(k)) moveVerticalPosition(-1);
    } else if (selectedRow > old) {
        // Counted in client coordinates, where row 0 starts at the header's
        // height less the scroll offset: k is the first row that starts
        // below the client area.
        std::int64_t y = headerHeight - uy;
        std::uint32_t k = 0;
        while (y < client.y && k < n) y += dataSource->getRowHeight(k++);
        // Scrolls only while part of the grid lies below the view. With a header of 20, no offset,
        // a client height of 200 and rows of 18, k is 10 and moving down to row 9 scrolls one
        // unit.
        if (uy + client.y < GetVirtualSize().y && k >= 2 && selectedRow > static_cast<std::int64_t>(k) - 2) {
            moveVerticalPosition(1);
        }
    }
    Refresh(true);
    // Sent last, when row, key and scroll position already agree. Moving between columns of one
    // row sends nothing.
    if (selectedRow != old) fireSelectionChanged();
}

void wxCellView::onSize(wxSizeEvent&) {
    // The scrollbars come first, since showing or hiding one changes the client width that the
    // header is given below.
    recalcScrollbars();
    if (header != nullptr) {
        header->SetSize(GetClientSize().x + 1, headerHeight + 1);
        header->setNeedsRefresh(true);
        header->Refresh(true);
    }
    Refresh(true);
}

// Left empty on purpose: onPaint covers the whole client area, and erasing before it would only
// cause flicker.
void wxCellView::onEraseBackground(wxEraseEvent&) {}

void wxCellView::onSetFocus(wxFocusEvent& event) {
    hasFocus = true;
    // Gives the arrow keys a place to start from, as none of them moves while both row and column
    // are -1.
    if (currentColumn < 0 && selectedRow < 0) {
        currentColumn = 0;
        selectedRow = 0;
    }
    // The selection turns from grey to the highlight and gets its focus
    // frame: the whole row, not only what was uncovered when the focus came
    // back from a window that lay over it.
    refreshRow(selectedRow);
    event.Skip();
}

// Without the focus the selection is drawn in grey and has no frame.
void wxCellView::onKillFocus(wxFocusEvent& event) {
    hasFocus = false;
    Refresh(true);
    event.Skip();
}

void wxCellView::onScrollWin(wxScrollWinEvent& event) {
    const int increment = calcScrollIncrement(event);
    // With no movement left the event goes on to the default handling. Otherwise it is consumed
    // here, so that the base class does not scroll a second time.
    if (increment == 0) {
        event.Skip();
        return;
    }
    if (event.GetOrientation() == wxHORIZONTAL) {
        m_xScrollPosition += increment;
        SetScrollPos(wxHORIZONTAL, m_xScrollPosition, true);
    } else {
        m_yScrollPosition += increment;
        SetScrollPos(wxVERTICAL, m_yScrollPosition, true);
    }
    Refresh(true);
}

// Only the background is stored and needs setting again; the grid and highlight colours are
// fetched at every paint.
void wxCellView::onSysColourChanged(wxSysColourChangedEvent& event) {
    SetBackgroundColour(qv::opaqueSystemColour(wxSYS_COLOUR_WINDOW));
    Refresh(true);
    event.Skip();
}

// Handlers run inside this call, before it returns, so callers have to bring the view's state up
// to date first.
void wxCellView::sendEvent(wxEventType type, std::int32_t value) {
    wxCommandEvent event(type, GetId());
    event.SetEventObject(this);
    event.SetInt(value);
    GetEventHandler()->ProcessEvent(event);
}
