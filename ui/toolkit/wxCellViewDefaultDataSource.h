#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include <wx/arrstr.h>
#include <wx/font.h>

#include "ui/toolkit/TextExtentCache.h"
#include "ui/toolkit/wxCellViewDataSource.h"
#include "ui/toolkit/wxColumn.h"
#include "ui/toolkit/wxRow.h"

// The in-memory data source of every grid in the program: it keeps its own
// copies of the columns and rows it is given, in display order, and tells its
// grid after each change (unless the table below says otherwise, each
// mutator notifies once at its end). Out-of-range indexes are ignored by the
// mutators (some return false) and answered with defaults by the readers.
class wxCellViewDefaultDataSource : public wxCellViewDataSource {
public:
    wxCellViewDefaultDataSource();
    wxCellViewDefaultDataSource(const wxCellViewDefaultDataSource&) = delete;
    wxCellViewDefaultDataSource& operator=(const wxCellViewDefaultDataSource&) = delete;
    // Deletes all rows, then all columns.
    ~wxCellViewDefaultDataSource() override;

    std::uint32_t getColumnCount() const override;
    wxString getColumnTitle(std::uint32_t column) const override;
    std::int32_t getColumnWidth(std::uint32_t column) const override;
    void setColumnWidth(std::uint32_t column, std::uint32_t width) override;
    void resizeColumn(std::uint32_t column, std::uint32_t width) override;
    std::int32_t getTotalWidth() const override;
    std::int32_t getColumnAlignment(std::uint32_t column) const override;
    bool isColumnSortable(std::uint32_t column) const override;
    std::uint32_t getRowCount() const override;
    std::int32_t getRowHeight(std::uint32_t row) const override;
    wxString getRowKey(std::uint32_t row) const override;
    wxString getCellText(std::uint32_t row, std::uint32_t column) const override;
    wxColour getCellBackground(std::uint32_t row, std::uint32_t column) const override;
    wxColour getCellTextColour(std::uint32_t row, std::uint32_t column) const override;
    wxFont getCellFont(std::uint32_t row, std::uint32_t column) const override;
    wxBitmap getCellBitmap(std::uint32_t row, std::uint32_t column) const override;
    // Stores the request and, for order 1 or 2, reorders the rows; notifies
    // (also for order 0, which leaves the rows in place).
    void sort(std::uint32_t column, std::int32_t order) override;
    std::int32_t getSortColumn() const override;
    std::int32_t getSortOrder() const override;
    std::int32_t findRow(const wxString& key) const override;
    void setOwner(wxWindow* owner) override;
    wxWindow* getOwner() const override;

    void addColumn(const wxColumn& column);
    // Appends wxColumn(title, 0, 0, false).
    void addColumn(const wxString& title);
    // An index above the column count changes nothing.
    void insertColumn(const wxColumn& column, std::uint32_t index);
    void insertColumn(const wxString& title, std::uint32_t index);
    // The rows keep all their items, so later columns show the items of the
    // columns before them.
    void removeColumn(std::uint32_t index);
    bool setColumn(std::uint32_t index, const wxColumn& column);
    bool getColumn(std::uint32_t index, wxColumn& out) const;
    bool setColumnAlignment(std::uint32_t index, std::int32_t alignment);
    // Does not notify.
    bool setColumnSortable(std::uint32_t index, bool sortable);
    // Appends a copy, measured with the owner.
    void addRow(const wxRow& row);
    // Appends wxRow(texts), which gets a fresh key.
    void addRow(const wxArrayString& texts);
    // An index above the row count changes nothing; equal appends.
    void insertRow(const wxRow& row, std::uint32_t index);
    void removeRow(std::uint32_t index);
    void clearRows();
    void setRowHeight(std::uint32_t row, std::int32_t height);
    // The stored row itself; the data source keeps each item's extent as its
    // own measure (wxRowItem::setExtent). An index out of range yields an empty row that
    // belongs to no index (changing it changes no row of the grid). A row
    // handed out counts as changed for the next refit.
    wxRow& getRow(std::uint32_t index);
    void setCellText(const wxString& text, std::uint32_t row, std::uint32_t column);
    void setCellBackground(const wxColour& colour, std::uint32_t row, std::uint32_t column);
    // Stripes the rows: every cell of the columns in the even rows (0, 2, ...)
    // gets the background even, in the odd rows odd. Notifies once, unless
    // there is no row or no column.
    void setRowBackgrounds(const wxColour& even, const wxColour& odd);
    void setCellTextColour(const wxColour& colour, std::uint32_t row, std::uint32_t column);
    // Neither notifies nor remeasures: follow a batch of font changes with
    // recalcRowHeights.
    void setCellFont(const wxFont& font, std::uint32_t row, std::uint32_t column);
    // Remeasures the row with the owner.
    void setCellBitmap(const wxBitmap& bitmap, std::uint32_t row, std::uint32_t column);
    // Remeasures every row with the owner.
    void recalcRowHeights();
    // Fits the column to its title (with room for the sort arrow when it is
    // sortable) and to every cell text and picture; at least 10 pixels. Does
    // not notify.
    void autoSizeColumn(std::uint32_t column);
    // Every column in order; notifies once.
    void autoSizeColumns();
    // recalcRowHeights then autoSizeColumns, notifying only when a row height
    // or a column width changed; true when one did. After a fit of all
    // columns, and while no row or column came or went, only the rows
    // changed since (through getRow and the cell setters) are measured
    // again: the answer is the same as measuring them all.
    bool refit();
    // Whether the columns were fitted since rows or columns last came or
    // went; a data source being filled anew is fitted when it is full.
    bool isFitted() const { return fitValid; }
    // Reorders the rows by the stored sort column and order (1 ascending,
    // anything else descending); does not notify. Numeric columns (sort type
    // 1) compare the leading integer of each text, 0 when there is none or it
    // is outside 32 bits; other columns compare the texts without case.
    void sortRows();

private:
    struct Measuring;

    const wxRow* rowAt(std::uint32_t index) const;
    wxRow* rowAt(std::uint32_t index);
    // The row's height as wxRow::updateMetrics gives it, with the owner;
    // each distinct text is measured once per font and remembered.
    void measureRow(wxRow& row, Measuring& measuring);
    // The extent of the row's item in the font, with the owner. An item
    // measured in its own font keeps the extent until its text or font
    // changes, so measuring the rows again only looks up changed items.
    wxSize itemExtent(wxRow& row, std::uint32_t index, const wxFont& font, Measuring& measuring);
    // What autoSizeColumn fits a column to: its title, and each row's cell.
    int headerNeed(std::uint32_t column, const wxFont& baseFont, Measuring& measuring);
    int cellNeed(wxRow& row, std::uint32_t column, const wxFont& baseFont, Measuring& measuring);
    // Sets a fitted width, at least 10 pixels, keeping the total.
    void fitColumn(std::uint32_t column, int width);
    // Fits every column to its title and cells, and remembers each cell's
    // need for later refits; true when a width changed.
    bool fitAllColumns(const wxFont& baseFont, Measuring& measuring);
    // The full refit: every row's height, then every column.
    bool refitAll(const wxFont& baseFont, Measuring& measuring);
    // Rows or columns came or went: the next fit measures everything.
    void forgetFit();
    wxSize textExtent(const wxString& text, const wxFont& font, Measuring& measuring);

    std::int32_t sortColumn = -1;
    std::int32_t sortOrder = qv::SortNone;
    std::vector<wxColumn> columns;
    std::vector<std::unique_ptr<wxRow>> rows;
    std::int32_t totalWidth = 0;  // pixels
    wxWindow* owner = nullptr;
    // What getRow answers for an index out of range; made on first need.
    std::unique_ptr<wxRow> detachedRow;
    // Text extents measured with the owner, for row heights and column
    // widths; forgotten when the owner changes.
    qv::TextExtentCache extents{1u << 16};
    // What the columns were last fitted to: per column, how many cells need
    // each width (the title apart), with each cell's own need kept in its
    // item; valid from a fit of all columns until rows or columns come or
    // go or the owner changes.
    std::vector<std::map<int, std::uint32_t>> fittedNeeds;
    bool fitValid = false;
    wxFont fittedBaseFont;
    // Rows that may have changed since that fit.
    std::unordered_set<const wxRow*> touchedRows;
};
