#pragma once

#include <cstdint>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/event.h>
#include <wx/scrolwin.h>
#include <wx/string.h>

#include "ui/toolkit/TextExtentCache.h"

class wxCellViewDataSource;
class wxCellViewHeader;

// The grid's four events, each a wxCommandEvent with the grid's id, the grid
// as event object and an index as its integer (GetInt):
// - selection changed: the selected row after the change (-1 when cleared);
//   sent at once when a click, an arrow key or selectRowByKey changes the row
//   (not when only the column changes);
// - row activated: the selected row, sent at once on a left double click;
// - hover changed: the row under the pointer (-1 none), sent at once;
// - column sorted: the column, posted by the header after a click sorted it.
wxDECLARE_EVENT(wxEVT_CELLVIEW_SELECTION_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_CELLVIEW_ROW_ACTIVATED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_CELLVIEW_HOVER_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_CELLVIEW_COLUMN_SORTED, wxCommandEvent);

// The program's grid: draws the columns and rows of a data source below a
// header strip, selects a row or a cell by mouse and arrow keys, highlights
// the row under the pointer and reports through the four events above.
//
// The grid holds no cell data and never owns its data source: the window
// that creates both deletes the data source in its own destructor. Rows lie
// in the scrolled coordinate space below the header; adjacent rows share one
// pixel line and adjacent columns one pixel column. Sizes are pixels.
// GUI thread only.
class wxCellView : public wxScrolledWindow {
public:
    // Only for creation by class name: no window, no header.
    wxCellView();
    // style only goes into the style flags (callers pass 1).
    wxCellView(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, std::int32_t style = 1);
    ~wxCellView() override;

    // Attaches a data source (or none), makes this grid its owner, and
    // recomputes the scroll bars and repaints.
    void setDataSource(wxCellViewDataSource* source);
    wxCellViewDataSource* getDataSource() const;

    // The data source's answers; without one 0, "", white, black or nothing.
    std::uint32_t getColumnCount() const;
    wxString getColumnTitle(std::uint32_t column) const;
    std::int32_t getColumnWidth(std::uint32_t column) const;
    std::int32_t getColumnAlignment(std::uint32_t column) const;
    std::int32_t getTotalWidth() const;
    std::uint32_t getRowCount() const;
    std::int32_t getRowHeight(std::uint32_t row) const;
    wxString getCellText(std::uint32_t row, std::uint32_t column) const;
    wxColour getCellBackground(std::uint32_t row, std::uint32_t column) const;
    wxColour getCellTextColour(std::uint32_t row, std::uint32_t column) const;
    wxBitmap getCellBitmap(std::uint32_t row, std::uint32_t column) const;
    // False without a data source.
    bool setColumnWidth(std::uint32_t column, std::uint32_t width);
    // Fits a column to its title and cell texts in the grid's fonts (pictures
    // not counted); false without a data source or such a column.
    bool autoSizeColumn(std::uint32_t column);

    // Scroll units: 1 pixel across; down, the average row height (header
    // included), one unit more than there are rows. Keeps the positions and
    // the settings when there are no rows.
    void recalcScrollbars();
    // 1 selects whole rows, 0 single cells.
    void setRowSelect(std::int32_t mode);
    std::int32_t getRowSelect() const;
    std::int32_t getSelectedRow() const;
    std::int32_t getCurrentColumn() const;
    wxString getSelectedKey() const;
    // Selects the row with this key (an empty key clears the selection),
    // reporting a changed row; false when no row has the key.
    bool selectRowByKey(const wxString& key);
    // Background of the hovered row; an invalid colour draws it normally.
    void setHoverColour(const wxColour& colour);
    wxColour getHoverColour() const;
    std::int32_t getHoverRow() const;
    void setHoverRow(std::int32_t row);
    void fireSelectionChanged();
    // The cell under a client point; false (outputs untouched) when there is
    // none. A row's last painted pixel line already belongs to the next row.
    bool hitTest(const wxPoint& point, std::int32_t* row, std::int32_t* column) const;
    // The painted area of a row in client coordinates, across the client
    // width; empty for a row that does not exist.
    wxRect getRowRect(std::int32_t row) const;
    void refreshRow(std::int32_t row);
    // Marks the painted areas of the given rows that lie in view, and the
    // rows between them, for the next repaint (one for all of them); rows out
    // of view or range are skipped. Any order, repeats allowed.
    void refreshRows(std::vector<std::uint32_t> rows);
    // Does not resize the header window.
    void setHeaderHeight(std::int32_t height);
    std::int32_t getHeaderHeight() const;
    void setStyleFlag(std::int32_t flags, bool on);

    // Scroll units an event asks for, clamped to the scroll range.
    int calcScrollIncrement(const wxScrollWinEvent& event) const;
    void paintBackground(wxDC& dc, const wxRect& visible);
    // Draws the visible rows on a context prepared for the scroll position
    // (PrepareDC), the size of the client area; what a paint shows.
    void paintContents(wxDC& dc);

    // The toolkit scrolls by shifting the window's pixels and its child
    // windows (GTK shifts the header too); the grid repaints instead, so the
    // header never moves.
    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

private:
    struct PaintPass;

    void init();
    // The steps of paintContents: one row, one cell of it. A cell answers
    // whether its content was clipped (and may have drawn onto its right edge).
    void paintRow(PaintPass& pass, std::uint32_t row, int y, int height);
    bool paintCell(PaintPass& pass, std::uint32_t row, std::uint32_t column, const wxRect& cell, bool highlighted);
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onSize(wxSizeEvent& event);
    void onEraseBackground(wxEraseEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onKillFocus(wxFocusEvent& event);
    void onScrollWin(wxScrollWinEvent& event);
    void onSysColourChanged(wxSysColourChangedEvent& event);

    // Moves the stored vertical position and the scroll bar by whole units,
    // without scrolling the window (the header stays in place).
    void moveVerticalPosition(int units);
    void selectAt(const wxPoint& point);
    void sendEvent(wxEventType type, std::int32_t value);

    wxCellViewDataSource* dataSource = nullptr;
    std::int32_t selectedRow = -1;
    std::int32_t currentColumn = -1;
    wxString selectedKey;
    bool hasFocus = false;
    std::int32_t styleFlags = 0;
    wxCellViewHeader* header = nullptr;
    std::int32_t headerHeight = 16;  // pixels; the header window is one taller
    std::int32_t rowSelect = 0;
    std::int32_t hoverRow = -1;
    wxColour hoverColour;
    // Extents of the cell texts painted so far (painting only).
    qv::TextExtentCache textExtents;

    wxDECLARE_DYNAMIC_CLASS(wxCellView);
    wxDECLARE_EVENT_TABLE();
};
