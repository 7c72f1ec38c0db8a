#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

#include "ui/toolkit/cell_grid_enums.h"

class wxWindow;

// What a grid (wxCellView) shows: its columns and rows, read at paint time.
// Indexes are unsigned; an index not below the count (a negative one
// included) is out of range and answered with a fixed default.
//
// The data source tells its grid about every change itself (notifyChanged:
// the grid recomputes its scroll bars and repaints). beginUpdate/endUpdate
// nest and hold the notifications back, delivering one at the end.
//
// Ownership: the window that creates a data source deletes it; the grid
// never does. The owner pointer set by the grid is not owned and never
// cleared. GUI thread only.
class wxCellViewDataSource {
public:
    virtual ~wxCellViewDataSource();

    virtual std::uint32_t getColumnCount() const = 0;
    virtual wxString getColumnTitle(std::uint32_t column) const = 0;
    virtual std::int32_t getColumnWidth(std::uint32_t column) const = 0;
    // Widths below 10 become 10.
    virtual void setColumnWidth(std::uint32_t column, std::uint32_t width) = 0;
    virtual void resizeColumn(std::uint32_t column, std::uint32_t width) = 0;
    virtual std::int32_t getTotalWidth() const = 0;
    // A qv::ColumnAlignment: 0 left, 1 right, 2 centre.
    virtual std::int32_t getColumnAlignment(std::uint32_t column) const = 0;
    virtual bool isColumnSortable(std::uint32_t column) const = 0;
    virtual std::uint32_t getRowCount() const = 0;
    virtual std::int32_t getRowHeight(std::uint32_t row) const = 0;
    virtual wxString getRowKey(std::uint32_t row) const = 0;
    virtual wxString getCellText(std::uint32_t row, std::uint32_t column) const = 0;
    virtual wxColour getCellBackground(std::uint32_t row, std::uint32_t column) const = 0;
    virtual wxColour getCellTextColour(std::uint32_t row, std::uint32_t column) const = 0;
    virtual wxFont getCellFont(std::uint32_t row, std::uint32_t column) const = 0;
    // The base answers the null bitmap.
    virtual wxBitmap getCellBitmap(std::uint32_t row, std::uint32_t column) const;
    // order: a qv::SortOrder (0 none, 1 ascending, 2 descending).
    // Out-of-range or unsortable columns are ignored.
    virtual void sort(std::uint32_t column, std::int32_t order) = 0;
    virtual std::int32_t getSortColumn() const = 0;
    virtual std::int32_t getSortOrder() const = 0;
    // Index of the first row with exactly this key; -1 when none.
    virtual std::int32_t findRow(const wxString& key) const = 0;
    // The grid to notify; must be a wxCellView.
    virtual void setOwner(wxWindow* owner) = 0;
    virtual wxWindow* getOwner() const = 0;

    void beginUpdate();
    // Ends one beginUpdate; the last one delivers a held-back notification.
    void endUpdate();
    // Recomputes the owning grid's scroll bars and repaints it, or only marks
    // the change while an update is open.
    void notifyChanged();
    void rowsInserted(std::uint32_t firstRow, std::uint32_t count);
    void rowsRemoved(std::uint32_t firstRow, std::uint32_t count);

private:
    std::uint32_t updateLock = 0;
    bool dirty = false;
};
