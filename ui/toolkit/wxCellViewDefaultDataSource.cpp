/*
 * Stores the grid's columns and rows in memory, answers its reads from them, and measures texts
 * and pictures to fit row heights and column widths. Setters change the stored state first, keep
 * the running total width in step, and then notify the grid, which reads everything again.
 * Measured sizes are cached per text and font and per item, and both caches depend on the owner
 * window. A full fit also records how many cells need which width in each column. Later content
 * changes only mark their rows, so that refit can measure those rows alone; adding or removing
 * rows or columns discards the record, and the next refit measures everything.
 */
#include "ui/toolkit/wxCellViewDefaultDataSource.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/window.h>

#include "ui/toolkit/text_measure.h"

namespace {

constexpr std::int32_t kMinimumColumnWidth = 10;  // pixels
constexpr std::int32_t kMissingRowHeight = 16;    // pixels

wxFont defaultGuiFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

// The leading integer of a text as the numeric sort sees it: leading blanks
// and a sign are allowed and anything may follow; no integer, or one that
// does not fit in 32 bits, counts as 0 (whatever the width of long).
long numericSortValue(const wxString& text) {
    // Starting at 0 covers texts that store no number at all. "12 MB" gives 12 and "1.5" gives 1,
    // while "n/a" gives 0 and so sorts as equal to "0".
    long value = 0;
    // ToLong reports false when characters follow the number, but it has
    // stored the number by then; that is the value wanted here.
    text.ToLong(&value, 10);
    // long has 64 bits on some platforms and 32 on others. Without this check "3000000000" would
    // sort by its value on the first kind and as 0 on the second.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return value;
}

}  // namespace

// A measuring context made only when a text is not known yet, with the font
// last set on it remembered.
struct wxCellViewDefaultDataSource::Measuring {
    // Cheap to construct, so callers make one per operation; when every extent is already cached,
    // no device context is created.
    explicit Measuring(wxWindow* window) : owner(window) {}
    wxDC& dc(const wxFont& font) {
        if (!context) context = qv::makeMeasuringDC(owner);
        // Fonts are compared by the address of their shared data, which is quicker than comparing
        // their attributes. Equal fonts with separate data only cost an extra SetFont. A newly
        // made context meets a null fontData, so the first valid font is always set.
        if (font.GetRefData() != fontData) {
            context->SetFont(font);
            // Holding a copy keeps the font's shared data alive. Otherwise it could be freed and a
            // different font could get the same address, which the comparison above would take for
            // the font already set.
            lastFont = font;
            fontData = font.GetRefData();
        }
        return *context;
    }
    wxWindow* owner;
    std::unique_ptr<wxDC> context;
    wxFont lastFont;
    const void* fontData = nullptr;
};

wxCellViewDefaultDataSource::wxCellViewDefaultDataSource() = default;

wxCellViewDefaultDataSource::~wxCellViewDefaultDataSource() {
    rows.clear();
    columns.clear();
}

std::uint32_t wxCellViewDefaultDataSource::getColumnCount() const { return static_cast<std::uint32_t>(columns.size()); }

wxString wxCellViewDefaultDataSource::getColumnTitle(std::uint32_t column) const {
    return column < columns.size() ? columns[column].getTitle() : wxString();
}

std::int32_t wxCellViewDefaultDataSource::getColumnWidth(std::uint32_t column) const {
    return column < columns.size() ? columns[column].getWidth() : 0;
}

void wxCellViewDefaultDataSource::setColumnWidth(std::uint32_t column, std::uint32_t width) {
    if (column >= columns.size()) return;
    if (width < static_cast<std::uint32_t>(kMinimumColumnWidth)) width = kMinimumColumnWidth;
    const auto newWidth = static_cast<std::int32_t>(width);
    // The total is adjusted by the difference and must be computed while the column still has its
    // old width. Asking for 4 on a column of 50 stores 10 and lowers the total by 40.
    totalWidth += newWidth - columns[column].getWidth();
    columns[column].setWidth(newWidth);
    notifyChanged();
}

void wxCellViewDefaultDataSource::resizeColumn(std::uint32_t column, std::uint32_t width) {
    // The qualified call bypasses virtual dispatch, so a derived class that overrides
    // setColumnWidth does not change what resizeColumn does.
    wxCellViewDefaultDataSource::setColumnWidth(column, width);
}

std::int32_t wxCellViewDefaultDataSource::getTotalWidth() const { return totalWidth; }

std::int32_t wxCellViewDefaultDataSource::getColumnAlignment(std::uint32_t column) const {
    return column < columns.size() ? columns[column].getAlignment() : qv::AlignLeft;
}

bool wxCellViewDefaultDataSource::isColumnSortable(std::uint32_t column) const {
    return column < columns.size() && columns[column].isSortable();
}

std::uint32_t wxCellViewDefaultDataSource::getRowCount() const { return static_cast<std::uint32_t>(rows.size()); }

std::int32_t wxCellViewDefaultDataSource::getRowHeight(std::uint32_t row) const {
    const wxRow* r = rowAt(row);
    return r != nullptr ? r->getHeight() : kMissingRowHeight;
}

wxString wxCellViewDefaultDataSource::getRowKey(std::uint32_t row) const {
    const wxRow* r = rowAt(row);
    return r != nullptr ? r->getKey() : wxString();
}

// Only the row index is checked here; a column beyond the row's items is left to the row to
// answer. The other cell getters work the same way.
wxString wxCellViewDefaultDataSource::getCellText(std::uint32_t row, std::uint32_t column) const {
    const wxRow* r = rowAt(row);
    return r != nullptr ? r->getItemText(column) : wxString();
}

wxColour wxCellViewDefaultDataSource::getCellBackground(std::uint32_t row, std::uint32_t column) const {
    const wxRow* r = rowAt(row);
    return r != nullptr ? r->getItemBackground(column) : *wxWHITE;
}

wxColour wxCellViewDefaultDataSource::getCellTextColour(std::uint32_t row, std::uint32_t column) const {
    const wxRow* r = rowAt(row);
    return r != nullptr ? r->getItemTextColour(column) : *wxBLACK;
}

wxFont wxCellViewDefaultDataSource::getCellFont(std::uint32_t row, std::uint32_t column) const {
    const wxRow* r = rowAt(row);
    return r != nullptr ? r->getItemFont(column) : defaultGuiFont();
}

wxBitmap wxCellViewDefaultDataSource::getCellBitmap(std::uint32_t row, std::uint32_t column) const {
    const wxRow* r = rowAt(row);
    return r != nullptr ? r->getItemBitmap(column) : wxNullBitmap;
}

void wxCellViewDefaultDataSource::sort(std::uint32_t column, std::int32_t order) {
    if (column >= columns.size() || !columns[column].isSortable()) return;
    sortColumn = static_cast<std::int32_t>(column);
    sortOrder = order;
    // With no sort order the rows stay where they are, since their order before earlier sorts is
    // not kept. Only the recorded column and order change.
    if (order != qv::SortNone) sortRows();
    notifyChanged();
}

std::int32_t wxCellViewDefaultDataSource::getSortColumn() const { return sortColumn; }

std::int32_t wxCellViewDefaultDataSource::getSortOrder() const { return sortOrder; }

std::int32_t wxCellViewDefaultDataSource::findRow(const wxString& key) const {
    // Scans from the top, so the cost grows with the row count. An empty key matches the first row
    // whose own key is empty.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->getKey() == key) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void wxCellViewDefaultDataSource::setOwner(wxWindow* grid) {
    if (grid != owner) {
        // Extents measured with another window are measured again.
        extents.clear();
        // Items carry their own copy of their extents, so clearing the shared cache alone would
        // leave sizes from the previous window in use. Row heights are not recomputed here; they
        // stay until the rows are next measured.
        for (const auto& row : rows) row->invalidateItemExtents();
        forgetFit();
    }
    owner = grid;
}

wxWindow* wxCellViewDefaultDataSource::getOwner() const { return owner; }

void wxCellViewDefaultDataSource::addColumn(const wxColumn& column) {
    forgetFit();
    columns.push_back(column);
    totalWidth += column.getWidth();
    notifyChanged();
}

void wxCellViewDefaultDataSource::addColumn(const wxString& title) {
    // The width of 0 is passed on as it is. This class raises widths to the minimum in
    // setColumnWidth and when fitting, not when a column is added.
    addColumn(wxColumn(title, 0, qv::AlignLeft, false));
}

void wxCellViewDefaultDataSource::insertColumn(const wxColumn& column, std::uint32_t index) {
    // An index equal to the column count is allowed and appends. The rows are not touched: column
    // n reads item n of each row before and after the insertion.
    if (index > columns.size()) return;
    forgetFit();
    columns.insert(columns.begin() + index, column);
    totalWidth += column.getWidth();
    notifyChanged();
}

void wxCellViewDefaultDataSource::insertColumn(const wxString& title, std::uint32_t index) {
    insertColumn(wxColumn(title, 0, qv::AlignLeft, false), index);
}

void wxCellViewDefaultDataSource::removeColumn(std::uint32_t index) {
    if (index >= columns.size()) return;
    forgetFit();
    // The width has to be taken off the total before the column is erased, as it can't be read
    // afterwards.
    totalWidth -= columns[index].getWidth();
    columns.erase(columns.begin() + index);
    notifyChanged();
}

bool wxCellViewDefaultDataSource::setColumn(std::uint32_t index, const wxColumn& column) {
    if (index >= columns.size()) return false;
    forgetFit();
    // The old width leaves the total before the assignment overwrites it, and the new one is added
    // after.
    totalWidth -= columns[index].getWidth();
    columns[index] = column;
    totalWidth += column.getWidth();
    notifyChanged();
    return true;
}

bool wxCellViewDefaultDataSource::getColumn(std::uint32_t index, wxColumn& out) const {
    if (index >= columns.size()) return false;
    out = columns[index];
    return true;
}

bool wxCellViewDefaultDataSource::setColumnAlignment(std::uint32_t index, std::int32_t alignment) {
    if (index >= columns.size()) return false;
    columns[index].setAlignment(alignment);
    notifyChanged();
    return true;
}

bool wxCellViewDefaultDataSource::setColumnSortable(std::uint32_t index, bool sortable) {
    if (index >= columns.size()) return false;
    columns[index].setSortable(sortable);
    return true;
}

void wxCellViewDefaultDataSource::addRow(const wxRow& row) {
    forgetFit();
    // The caller's row is copied, and later changes to it have no effect here. Each row has its
    // own allocation, so pointers and references to it survive growth of the vector and sorting,
    // and end only when the row is removed.
    rows.push_back(std::make_unique<wxRow>(row));
    // The copy's extents may come from another window's measuring.
    rows.back()->invalidateItemExtents();
    Measuring measuring(owner);
    // Measuring replaces whatever height the passed row had; a fixed height has to be set with
    // setRowHeight after the row is added.
    measureRow(*rows.back(), measuring);
    rowsInserted(static_cast<std::uint32_t>(rows.size() - 1), 1);
}

void wxCellViewDefaultDataSource::addRow(const wxArrayString& texts) {
    forgetFit();
    // The row that wxRow(texts) makes, without measuring it there first: it
    // is measured once, with the owner, as it is added.
    auto row = std::make_unique<wxRow>();
    row->reserveItems(static_cast<std::uint32_t>(texts.size()));
    for (const wxString& text : texts) row->addItem(text, false);
    Measuring measuring(owner);
    measureRow(*row, measuring);
    rows.push_back(std::move(row));
    rowsInserted(static_cast<std::uint32_t>(rows.size() - 1), 1);
}

void wxCellViewDefaultDataSource::insertRow(const wxRow& row, std::uint32_t index) {
    if (index > rows.size()) return;
    // The record of the last fit has no count for the new row's cells, so it cannot be updated
    // from the marked rows and is dropped.
    forgetFit();
    auto copy = std::make_unique<wxRow>(row);
    copy->invalidateItemExtents();
    Measuring measuring(owner);
    measureRow(*copy, measuring);
    rows.insert(rows.begin() + index, std::move(copy));
    rowsInserted(index, 1);
}

void wxCellViewDefaultDataSource::removeRow(std::uint32_t index) {
    if (index >= rows.size()) return;
    // touchedRows holds plain pointers to rows. Emptying it whenever a row is deleted keeps a
    // later refit from following a pointer to a row that is gone.
    forgetFit();
    rows.erase(rows.begin() + index);
    rowsRemoved(index, 1);
}

void wxCellViewDefaultDataSource::clearRows() {
    forgetFit();
    rows.clear();
    notifyChanged();
}

void wxCellViewDefaultDataSource::setRowHeight(std::uint32_t row, std::int32_t height) {
    wxRow* r = rowAt(row);
    if (r == nullptr) return;
    // A height set by hand lasts until the row is next measured. Marking the row makes an
    // incremental refit replace that height just as a full one would, so the result does not
    // depend on which way refit takes.
    if (fitValid) touchedRows.insert(r);
    r->setHeight(height);
    notifyChanged();
}

wxRow& wxCellViewDefaultDataSource::getRow(std::uint32_t index) {
    if (wxRow* r = rowAt(index)) {
        // The caller can change anything through the reference, so the row is marked as soon as it
        // is handed out. After a refit the mark is gone: ask for the row again before changing it,
        // or the next refit may pass over the change. No notification is sent for changes made
        // this way.
        if (fitValid) touchedRows.insert(r);
        return *r;
    }
    // Whatever an earlier caller did to it, the stand-in starts out empty.
    if (!detachedRow) detachedRow = std::make_unique<wxRow>();
    detachedRow->clearItems();
    detachedRow->setHeight(kMissingRowHeight);
    return *detachedRow;
}

void wxCellViewDefaultDataSource::setCellText(const wxString& text, std::uint32_t row, std::uint32_t column) {
    wxRow* r = rowAt(row);
    if (r == nullptr || column >= r->getItemCount()) return;
    // measureRow is not called here, so the row height and column widths follow at the next refit,
    // which finds the row through this mark. Without a valid fit no mark is needed, because refit
    // then measures every row.
    if (fitValid) touchedRows.insert(r);
    r->setItemText(text, column, false);
    notifyChanged();
}

void wxCellViewDefaultDataSource::setCellBackground(const wxColour& colour, std::uint32_t row, std::uint32_t column) {
    wxRow* r = rowAt(row);
    if (r == nullptr || column >= r->getItemCount()) return;
    // Colours do not affect any size, so the row is not marked for refit. The same holds for the
    // text colour.
    r->setItemBackground(colour, column);
    notifyChanged();
}

void wxCellViewDefaultDataSource::setRowBackgrounds(const wxColour& even, const wxColour& odd) {
    if (rows.empty() || columns.empty()) return;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::uint32_t column = 0; column < columns.size(); ++column) {
            // The colour is stored in the cells, not derived from the position when painting.
            // After a sort the colours move with their rows, and rows added later do not get them,
            // so the stripes have to be set again.
            rows[row]->setItemBackground(row % 2 == 0 ? even : odd, column);
        }
    }
    notifyChanged();
}

void wxCellViewDefaultDataSource::setCellTextColour(const wxColour& colour, std::uint32_t row, std::uint32_t column) {
    wxRow* r = rowAt(row);
    if (r == nullptr || column >= r->getItemCount()) return;
    r->setItemTextColour(colour, column);
    notifyChanged();
}

void wxCellViewDefaultDataSource::setCellFont(const wxFont& font, std::uint32_t row, std::uint32_t column) {
    wxRow* r = rowAt(row);
    if (r == nullptr || column >= r->getItemCount()) return;
    if (fitValid) touchedRows.insert(r);
    r->setItemFont(font, column);
}

void wxCellViewDefaultDataSource::setCellBitmap(const wxBitmap& bitmap, std::uint32_t row, std::uint32_t column) {
    wxRow* r = rowAt(row);
    if (r == nullptr || column >= r->getItemCount()) return;
    if (fitValid) touchedRows.insert(r);
    r->setItemBitmap(bitmap, column, false);
    Measuring measuring(owner);
    // A picture can make the row taller, so the height is brought up to date at once. The column
    // width is not; the mark set above leaves that to the next refit.
    measureRow(*r, measuring);
    notifyChanged();
}

void wxCellViewDefaultDataSource::recalcRowHeights() {
    Measuring measuring(owner);
    // Replaces every row height, including those set with setRowHeight; column widths stay as they
    // are.
    for (const auto& row : rows) measureRow(*row, measuring);
    notifyChanged();
}

wxSize wxCellViewDefaultDataSource::textExtent(const wxString& text, const wxFont& font, Measuring& measuring) {
    wxSize size;
    // Looked up by text and font together, so a text repeated in many cells is measured once per
    // font. Only a miss reaches the device context.
    if (extents.find(text, font, size)) return size;
    size = measuring.dc(font).GetTextExtent(text);
    extents.remember(text, font, size);
    return size;
}

wxSize wxCellViewDefaultDataSource::itemExtent(wxRow& row, std::uint32_t index, const wxFont& font,
                                               Measuring& measuring) {
    // The item must exist. measureRow keeps its index below the item count, and cellNeed handles a
    // missing item before calling this.
    const wxRowItem& item = *row.getItem(index);
    // Only an item measured in its own font keeps the extent: one without a
    // valid font is measured in whatever font the caller stands in with.
    const bool ownFont = item.getFont().IsOk() && font.GetRefData() == item.getFont().GetRefData();
    // The item's own extent is tried first, then the shared cache inside textExtent, and the
    // device context last.
    if (ownFont && item.isExtentValid()) {
        int width = 0;
        int height = 0;
        item.getExtent(width, height);
        return wxSize(width, height);
    }
    const wxSize size = textExtent(item.getText(), font, measuring);
    if (ownFont) row.setItemExtent(index, size.x, size.y);
    return size;
}

void wxCellViewDefaultDataSource::measureRow(wxRow& row, Measuring& measuring) {
    // The row gets the height of its tallest item plus 4. With texts 13 high and a picture 16 high
    // that is 20; an empty text in a font with character height 13 counts as 17 and gives 21. A
    // row without items gets 4.
    int tallest = 0;
    const std::uint32_t count = row.getItemCount();
    for (std::uint32_t index = 0; index < count; ++index) {
        const wxRowItem& item = *row.getItem(index);
        const wxFont& font = item.getFont();
        int itemHeight = 0;
        if (item.getText().empty()) {
            // As measureTextHeight: the font's character height + 4.
            int charHeight = extents.charHeight(font);
            if (charHeight < 0) {
                charHeight = measuring.dc(font).GetCharHeight();
                extents.rememberCharHeight(font, charHeight);
            }
            itemHeight = charHeight + 4;
        } else {
            itemHeight = itemExtent(row, index, font, measuring).y;
        }
        if (item.hasBitmap()) itemHeight = std::max(itemHeight, item.getBitmap().GetHeight());
        tallest = std::max(tallest, itemHeight);
    }
    row.setHeight(tallest + 4);
}

int wxCellViewDefaultDataSource::headerNeed(std::uint32_t column, const wxFont& baseFont, Measuring& measuring) {
    const int arrowRoom = owner != nullptr ? owner->FromDIP(14) : 14;
    // A title 40 wide needs 50, or 64 in a sortable column when 14 DIPs are 14 pixels, leaving
    // room for the sort arrow. An empty title in a column that is not sortable needs just the
    // minimum of 10.
    int need = std::max(0, textExtent(columns[column].getTitle(), baseFont, measuring).x) + 10;
    if (columns[column].isSortable()) need += arrowRoom;
    return std::max(kMinimumColumnWidth, need);
}

int wxCellViewDefaultDataSource::cellNeed(wxRow& row, std::uint32_t column, const wxFont& baseFont,
                                          Measuring& measuring) {
    const wxRowItem* item = row.getItem(column);
    // A row without this item measures as an empty text.
    if (item == nullptr) return textExtent(wxString(), baseFont, measuring).x + 10;
    const wxFont& font = item->getFont().IsOk() ? item->getFont() : baseFont;
    // A text 30 wide needs 40; a picture 16 wide beside it raises that to 60.
    int need = itemExtent(row, column, font, measuring).x + 10;
    if (item->hasBitmap()) need += item->getBitmap().GetWidth() + 4;
    return need;
}

void wxCellViewDefaultDataSource::fitColumn(std::uint32_t column, int width) {
    // The caller must pass an existing column. No notification is sent from here, so
    // autoSizeColumns and refit can fit all columns and notify once.
    width = std::max(width, kMinimumColumnWidth);
    totalWidth += width - columns[column].getWidth();
    columns[column].setWidth(width);
}

void wxCellViewDefaultDataSource::autoSizeColumn(std::uint32_t column) {
    if (column >= columns.size()) return;
    // Titles and cells without a valid font of their own are measured in the owner's font, so a
    // change of that font makes earlier fits unusable. fittedBaseFont exists to detect this.
    const wxFont baseFont = owner != nullptr ? owner->GetFont() : defaultGuiFont();
    Measuring measuring(owner);
    int best = headerNeed(column, baseFont, measuring);
    std::map<int, std::uint32_t> needs;
    for (const auto& row : rows) {
        const int need = cellNeed(*row, column, baseFont, measuring);
        // The need is stored with the cell as well as counted, because refit must know which count
        // to lower when the cell changes.
        row->setItemFittedNeed(column, need);
        ++needs[need];
        best = std::max(best, need);
    }
    fitColumn(column, best);
    // The other columns' counts still hold only while the rows measured
    // for them are the same ones in the same font.
    if (fitValid && baseFont == fittedBaseFont && touchedRows.empty()) {
        // Replacing this column's counts keeps them equal to the needs just stored in the rows, so
        // the whole record stays usable for an incremental refit.
        fittedNeeds[column] = std::move(needs);
    } else {
        forgetFit();
    }
}

void wxCellViewDefaultDataSource::autoSizeColumns() {
    const wxFont baseFont = owner != nullptr ? owner->GetFont() : defaultGuiFont();
    Measuring measuring(owner);
    fitAllColumns(baseFont, measuring);
    notifyChanged();
}

bool wxCellViewDefaultDataSource::fitAllColumns(const wxFont& baseFont, Measuring& measuring) {
    std::vector<int> best;
    best.reserve(columns.size());
    for (std::uint32_t column = 0; column < columns.size(); ++column) {
        // Each column starts from what its title needs, so a grid without rows is fitted to its
        // titles.
        best.push_back(headerNeed(column, baseFont, measuring));
    }
    fittedNeeds.assign(columns.size(), {});
    for (const auto& row : rows) {
        for (std::uint32_t column = 0; column < columns.size(); ++column) {
            const int need = cellNeed(*row, column, baseFont, measuring);
            row->setItemFittedNeed(column, need);
            // Counting the needs, rather than keeping just the largest, lets a column shrink again
            // when its widest cell gets shorter.
            ++fittedNeeds[column][need];
            best[column] = std::max(best[column], need);
        }
    }
    bool changed = false;
    for (std::uint32_t column = 0; column < columns.size(); ++column) {
        const std::int32_t before = columns[column].getWidth();
        fitColumn(column, best[column]);
        changed = changed || columns[column].getWidth() != before;
    }
    // From here on the setters mark the rows they change. Every row has just been measured, so
    // marks from before the fit are dropped.
    fitValid = true;
    fittedBaseFont = baseFont;
    touchedRows.clear();
    return changed;
}

bool wxCellViewDefaultDataSource::refitAll(const wxFont& baseFont, Measuring& measuring) {
    bool changed = false;
    for (const auto& row : rows) {
        const std::int32_t before = row->getHeight();
        measureRow(*row, measuring);
        changed = changed || row->getHeight() != before;
    }
    // The call has to stand to the left of the operator: with the operands swapped, a changed row
    // height would skip the column fit altogether.
    return fitAllColumns(baseFont, measuring) || changed;
}

bool wxCellViewDefaultDataSource::refit() {
    const wxFont baseFont = owner != nullptr ? owner->GetFont() : defaultGuiFont();
    Measuring measuring(owner);
    // Measuring the changed rows alone answers as measuring all of them
    // would: every other row and cell is as it was at the last fit. When
    // most rows changed, measuring all of them is as quick.
    const bool incremental = fitValid && baseFont == fittedBaseFont && touchedRows.size() <= rows.size() / 2 &&
                             std::all_of(touchedRows.begin(), touchedRows.end(),
                                         [&](const wxRow* row) { return row->getItemCount() >= columns.size(); });
    bool changed = false;
    if (!incremental) {
        changed = refitAll(baseFont, measuring);
    } else {
        for (const wxRow* touched : touchedRows) {
            // The set holds pointers to const, but the rows themselves are owned as non-const
            // objects, so writing through the cast is allowed.
            auto& row = const_cast<wxRow&>(*touched);
            const std::int32_t before = row.getHeight();
            measureRow(row, measuring);
            changed = changed || row.getHeight() != before;
            for (std::uint32_t column = 0; column < columns.size(); ++column) {
                const int was = row.getItemFittedNeed(column);
                const int need = cellNeed(row, column, baseFont, measuring);
                if (need == was) continue;
                std::map<int, std::uint32_t>& needs = fittedNeeds[column];
                // An entry whose count reaches 0 must be erased, because the largest key decides
                // the width. With one cell needing 60 and three needing 45, changing the first to
                // 50 leaves 45 three times and 50 once, so the column fits to 50; a leftover entry
                // would hold it at 60.
                if (const auto old = needs.find(was); old != needs.end() && --old->second == 0) needs.erase(old);
                ++needs[need];
                row.setItemFittedNeed(column, need);
            }
        }
        touchedRows.clear();
        // Runs over all columns even when no row was marked. Title needs are computed afresh, so a
        // changed sortable flag is taken into account, and a width set by hand is replaced by the
        // fitted one.
        for (std::uint32_t column = 0; column < columns.size(); ++column) {
            int best = headerNeed(column, baseFont, measuring);
            // The map is ordered by need, so its last key is the widest cell. Without rows it is
            // empty and the title alone decides.
            if (!fittedNeeds[column].empty()) best = std::max(best, fittedNeeds[column].rbegin()->first);
            const std::int32_t before = columns[column].getWidth();
            fitColumn(column, best);
            changed = changed || columns[column].getWidth() != before;
        }
    }
    // Notifies only when a height or width really changed.
    if (changed) notifyChanged();
    return changed;
}

void wxCellViewDefaultDataSource::forgetFit() {
    // Switching the flag off also stops the setters from marking rows. The needs stored in the
    // cells are left in place, since the next full fit overwrites them before they are read.
    fitValid = false;
    fittedNeeds.clear();
    touchedRows.clear();
}

void wxCellViewDefaultDataSource::sortRows() {
    if (sortColumn < 0 || static_cast<std::size_t>(sortColumn) >= columns.size()) return;
    const auto column = static_cast<std::uint32_t>(sortColumn);
    // Any order other than ascending sorts downwards here; sort does not call this for no order.
    const bool ascending = sortOrder == qv::SortAscending;
    const bool numeric = columns[column].getSortType() == qv::SortAsNumber;

    // Each row's sort key is read once; the comparison then only compares.
    std::vector<wxString> texts;
    std::vector<long> numbers;
    if (numeric) {
        numbers.reserve(rows.size());
        for (const auto& row : rows) numbers.push_back(numericSortValue(row->getItemText(column)));
    } else {
        texts.reserve(rows.size());
        for (const auto& row : rows) texts.push_back(row->getItemText(column));
    }

    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Row positions are sorted instead of rows: for the numbers 30, 5, 12 ascending, order becomes
    // 1, 2, 0. Rows with equal keys may end up in any order, because std::sort is not stable.
    // Texts compare without regard to case and character by character, so "10" comes before "9"
    // unless the column sorts as numbers.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        int c = 0;
        if (numeric) {
            c = numbers[a] < numbers[b] ? -1 : (numbers[a] > numbers[b] ? 1 : 0);
        } else {
            c = texts[a].CmpNoCase(texts[b]);
        }
        // Both directions use a strict comparison, so equal keys answer false either way, as
        // std::sort requires.
        return ascending ? c < 0 : c > 0;
    });

    // The rows themselves move to their new places, keys and all.
    std::vector<std::unique_ptr<wxRow>> sorted;
    sorted.reserve(rows.size());
    // Moving leaves null pointers behind in rows until the assignment below, so nothing may read
    // rows in between. The row objects keep their addresses and no width depends on their order,
    // so the fit record and the marked rows stay valid.
    for (std::size_t index : order) sorted.push_back(std::move(rows[index]));
    rows = std::move(sorted);
}

const wxRow* wxCellViewDefaultDataSource::rowAt(std::uint32_t index) const {
    return index < rows.size() ? rows[index].get() : nullptr;
}

wxRow* wxCellViewDefaultDataSource::rowAt(std::uint32_t index) {
    return index < rows.size() ? rows[index].get() : nullptr;
}
