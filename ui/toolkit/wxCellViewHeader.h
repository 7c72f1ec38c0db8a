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
    void init();
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);
    void onEraseBackground(wxEraseEvent& event);

    int scrollOffsetX() const;
    void sortByPressedColumn();

    wxCellView* owner = nullptr;
    bool needsRefresh = false;
    std::int32_t hotColumn = -1;
    std::int32_t pressedColumn = -1;
    std::int32_t resizingColumn = -1;
    wxCursor* resizeCursor = nullptr;
    const wxCursor* currentCursor = nullptr;
    bool columnsOverflow = false;

    wxDECLARE_DYNAMIC_CLASS(wxCellViewHeader);
    wxDECLARE_EVENT_TABLE();
};
