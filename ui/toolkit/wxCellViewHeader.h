#pragma once

#include <cstdint>

#include <wx/cursor.h>
#include <wx/window.h>

class wxCellView;

// The strip of column headings at the top of a wxCellView: one raised button
// per column with its title and, on the sort column, a triangle up
// (ascending) or down (descending). Dragging a column's right border resizes
// the column, double-clicking a border fits it to its content, and clicking
// a sortable heading sorts by it (ascending first, then alternating), keeping
// the selected row and posting wxEVT_CELLVIEW_COLUMN_SORTED to the grid.
//
// The grid creates, sizes and destroys its header; the header stays at the
// top left of the grid's client area and follows its horizontal scrolling by
// shifting its drawing. It reads everything through the grid and never takes
// the keyboard focus from it. GUI thread only.
class wxCellViewHeader : public wxWindow {
public:
    // Only for creation by class name: no grid, no cursors, no window.
    wxCellViewHeader();
    wxCellViewHeader(wxCellView* grid, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                     const wxString& name);
    ~wxCellViewHeader() override;

    // Marks the header to be repainted at the end of the current mouse event.
    void setNeedsRefresh(bool value);
    bool getNeedsRefresh() const;
    // Shifts the context's device origin left by the grid's horizontal scroll
    // offset in pixels.
    void alignToGrid(wxDC& dc);

    // Clicking the header focuses the grid; the header itself never takes
    // the focus (GTK would otherwise hand the grid's focus on to it).
    bool AcceptsFocus() const override { return false; }

    // Draws the strip as a paint shows it.
    void paintContents(wxDC& dc);

private:
    struct ButtonLook;

    // Where an x position (the grid's unscrolled pixels) lies among the
    // columns, found in one walk from the left. A border is a column's right
    // edge; it is near x within 5 pixels either side.
    struct ColumnHit {
        std::int32_t column = -1;       // the first column whose right edge lies right of x
        std::int32_t border = -1;       // the last column up to that one (or up to the last) with a near border
        std::int32_t firstBorder = -1;  // the first column of all with a near border
        bool pastColumns = false;       // no such column: x lies right of every right edge
    };

    void init();
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);
    void onEraseBackground(wxEraseEvent& event);

    // The steps of a paint and of a mouse event.
    void paintHeading(wxDC& dc, const ButtonLook& look, std::uint32_t index, int x, int h);
    void trackPointer(int mx);
    void pressAt(int mx);
    void resizeColumnTo(int mx);
    void fitColumnAt(int mx);

    ColumnHit hitColumns(int mx) const;
    int columnLeft(std::uint32_t column) const;
    int scrollOffsetX() const;
    void sortByPressedColumn();

    wxCellView* owner = nullptr;
    bool needsRefresh = false;
    std::int32_t hotColumn = -1;
    std::int32_t pressedColumn = -1;
    std::int32_t resizingColumn = -1;
    wxCursor resizeCursor;
    const wxCursor* currentCursor = nullptr;  // &resizeCursor or the stock standard cursor
    bool columnsOverflow = false;

    wxDECLARE_DYNAMIC_CLASS(wxCellViewHeader);
    wxDECLARE_EVENT_TABLE();
};
