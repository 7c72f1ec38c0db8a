/*
 * Writes a MonitorBoard into the grid's data source in layers: fill() puts in columns, rows and
 * texts, paintThemeColours() colours the whole grid, paintStatusColours() lays the status tones
 * and the uptime column over that, and applyFonts() sizes rows and columns. The order matters,
 * because the theme layer overwrites the colours it finds. Between rebuilds, paintChanges()
 * touches just the cells a batch changed. After a header sort, rowsBeforeSort() and arrangeRows()
 * use the row keys to bring grid and board back into step. Painting takes grid row n to be row n
 * of the board, so the two must agree first.
 */
#include "app/GridPainter.h"

#include <algorithm>
#include <limits>

#include <wx/settings.h>

#include "app/mix_colours.h"
#include "core/AppConfig.h"
#include "core/Translator.h"
#include "core/translate_format.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/cell_grid_enums.h"
#include "ui/toolkit/colour_functions.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"

namespace {

// Greyed towards the button face by this much while paused.
constexpr double kPausedDimming = 0.62;
// The place fill() gives the uptime column, after host name and address. When the board does not
// show that column, index 2 belongs to the first service, so check uptimeColumnShown() before
// using it.
constexpr std::uint32_t kUptimeColumn = 2;

const wxColour kColourUp(160, 230, 160);
const wxColour kColourWarning(255, 235, 140);
const wxColour kColourDown(255, 170, 170);
const wxColour kColourAlarm(255, 50, 50);

wxString tr(const char* key) { return Translator::instance().translateWx(key); }

// The cell colour of column j: the row colour with 2 x j taken off its red
// and green channels (never below 0), blue kept, opaque.
wxColour columnShade(const wxColour& row, std::uint32_t column) {
    // The cap keeps the doubling within an int and changes no colour: from column 128 on at least
    // 256 is taken off, which leaves both channels at 0 anyway. In column 3, a red of 240 becomes
    // 234.
    const int off = static_cast<int>(std::min<std::uint32_t>(column, 200)) * 2;
    return wxColour(static_cast<unsigned char>(std::max(0, row.Red() - off)),
                    static_cast<unsigned char>(std::max(0, row.Green() - off)), row.Blue(), wxALPHA_OPAQUE);
}

// A row past the end of the board is no header, so paintThemeColours() gives it the stripes of an
// enabled target.
bool isHeader(const MonitorBoard& board, std::uint32_t row) {
    const std::vector<std::int32_t>& rowTargets = board.rowTargets();
    return row < rowTargets.size() && rowTargets[row] == -1;
}

// The store index of a row's target, or -1 for a header, a row beyond the
// board or a target beyond the store.
std::int32_t targetOfRow(const MonitorBoard& board, const std::vector<Target>& targets, std::uint32_t row) {
    const std::int32_t index = board.targetIndexForRow(static_cast<std::int32_t>(row));
    return index >= 0 && static_cast<std::size_t>(index) < targets.size() ? index : -1;
}

}  // namespace

GridPainter::GridPainter(wxCellView* gridIn, wxCellViewDefaultDataSource* sourceIn,
                         std::shared_ptr<ThemeManager> themesIn, std::shared_ptr<AppConfig> configIn)
    : grid(gridIn), source(sourceIn), themes(std::move(themesIn)), config(std::move(configIn)) {}

wxString GridPainter::resultCellText(ProbeStatus status, std::int64_t latencyMs, const std::string& details) {
    // The brackets follow whatever the status is, and empty details add nothing, not even the
    // space.
    const wxString suffix = details.empty() ? wxString() : " [" + wxString::FromUTF8(details) + "]";
    switch (status) {
        case ProbeStatus::Available:
            // Only a negative latency counts as not measured; 0 is shown as a number.
            if (latencyMs < 0) return tr("probe.available") + suffix;
            return qv::translateFormatWx("probe.available_with_latency", latencyMs) + suffix;
        case ProbeStatus::Timeout: return tr("probe.timeout") + suffix;
        case ProbeStatus::Refused: return tr("probe.refused") + suffix;
        default: return tr("probe.error") + suffix;
    }
}

// The invalid colour is how a caller learns that the tone has no colour of its own. Test it with
// IsOk() before painting, or sort out CellTone::Theme beforehand.
wxColour GridPainter::toneColour(CellTone tone) {
    switch (tone) {
        case CellTone::Up: return kColourUp;
        case CellTone::Warning: return kColourWarning;
        case CellTone::Down: return kColourDown;
        case CellTone::Alarm: return kColourAlarm;
        case CellTone::Theme: break;
    }
    return wxColour();
}

wxColour GridPainter::dimWhenPaused(const wxColour& colour, bool paused) {
    if (!paused) return colour;
    // The button face is asked for at each call, so a repaint after a change of the system
    // appearance mixes with the new one.
    return mixColours(colour, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE), kPausedDimming);
}

// Adds a column per title but removes none itself: the caller takes the old columns off first, as
// MainWindow::refreshGrid() does.
void GridPainter::fill(const MonitorBoard& board, const std::vector<Target>& targets) {
    source->beginUpdate();
    source->clearRows();
    rowOfKey.clear();

    // The fixed titles, then each service name once. A service named like a
    // fixed title still gets its own column.
    wxArrayString titles;
    titles.Add(tr("main.col_host_name"));
    titles.Add(tr("main.col_ip_address"));
    if (board.uptimeColumnShown()) titles.Add(tr("main.col_uptime"));
    for (const std::string& name : board.serviceNames()) titles.Add(wxString::FromUTF8(name));
    for (std::size_t index = 0; index < titles.size(); ++index) {
        wxColumn column(titles[index], 100, qv::AlignLeft, index < 2);
        if (index >= 2) column.setAlignment(qv::AlignRight);
        source->addColumn(column);
    }

    const wxString notAvailable = tr("common.not_available");
    const wxString none = tr("common.none");
    const wxString disabledSuffix = wxString(" ") + tr("target.monitoring_disabled");
    const std::size_t services = board.serviceNames().size();
    rowOfKey.reserve(board.rows().size());
    wxArrayString cells;
    for (const MonitorBoard::Row& row : board.rows()) {
        cells.clear();
        if (row.target < 0) {
            cells.Add(row.group.empty() ? tr("target.group_ungrouped") : wxString::FromUTF8(row.group));
            // Empty texts fill the header up to the full number of columns, so it has as many
            // cells as a target row.
            for (std::size_t column = 1; column < titles.size(); ++column) cells.Add(wxString());
        } else {
            const auto index = static_cast<std::size_t>(row.target);
            // Neither this index nor the cell pointer below is checked. The board must have been
            // rebuilt from these same targets, as populateGrid() does just before the call.
            const Target& target = targets[index];
            wxString host = wxString::FromUTF8(target.hostname);
            if (!target.enabled) host += disabledSuffix;
            cells.Add(host);
            cells.Add(wxString::FromUTF8(target.ipAddress));
            // A placeholder until paintUptimeColumn() finds a figure for the host.
            if (board.uptimeColumnShown()) cells.Add(notAvailable);
            for (std::size_t service = 0; service < services; ++service) {
                const MonitorBoard::Cell& cell = *board.cell(index, service);
                // The order of the tests counts: a cell that is not held shows the "none" text
                // even if it carries a result, and only a held one can be waiting for its first
                // result.
                if (!cell.held) {
                    cells.Add(none);
                } else if (cell.hasResult) {
                    cells.Add(resultCellText(cell.status, cell.latencyMs, cell.details));
                } else {
                    cells.Add(notAvailable);
                }
            }
        }
        source->addRow(cells);
        // The key is read back from the source once the row is in, and the row just added is the
        // last one. rowsBeforeSort() later recognises the row by this key.
        const std::uint32_t added = source->getRowCount() - 1;
        rowOfKey.emplace(source->getRowKey(added), added);
    }
    source->endUpdate();
}

void GridPainter::paintThemeColours(const MonitorBoard& board, const std::vector<Target>& targets, bool paused) {
    Theme* theme = themes ? themes->currentTheme() : nullptr;
    // Without a theme everything keeps its colours, the hover colour included.
    if (theme == nullptr) return;
    grid->setHoverColour(dimWhenPaused(theme->getHoverRowBackground(), paused));

    // Per column, the dimmed background and its two text colours, for even
    // and odd target rows; the rows only pick from them.
    const std::uint32_t columns = source->getColumnCount();
    struct CellColours {
        wxColour background;
        wxColour text;
        wxColour disabledText;
    };
    std::vector<CellColours> stripe[2];
    const wxColour rowColours[2] = {theme->getRowBackground(), theme->getAlternateRowBackground()};
    for (int parity = 0; parity < 2; ++parity) {
        stripe[parity].reserve(columns);
        for (std::uint32_t column = 0; column < columns; ++column) {
            // Shaded first, then dimmed, and the text colours are derived last, so that they suit
            // the background that is really shown.
            const wxColour background = dimWhenPaused(columnShade(rowColours[parity], column), paused);
            stripe[parity].push_back({background, contrast(background), shade(background)});
        }
    }
    const wxColour headerBackground = dimWhenPaused(theme->getGroupRowBackground(), paused);
    const wxColour headerText = theme->getGroupRowText();

    source->beginUpdate();
    // Counts target rows only, so a header does not disturb the stripes: for header, target,
    // target, header, target the three targets get stripes 0, 1 and 0.
    std::uint32_t targetRows = 0;
    const std::uint32_t rows = source->getRowCount();
    for (std::uint32_t row = 0; row < rows; ++row) {
        wxRow& cells = source->getRow(row);
        if (isHeader(board, row)) {
            for (std::uint32_t column = 0; column < columns; ++column) {
                cells.setItemBackground(headerBackground, column);
                cells.setItemTextColour(headerText, column);
            }
            continue;
        }
        // A target the store does not hold counts as enabled.
        const std::int32_t index = targetOfRow(board, targets, row);
        const bool enabled = index < 0 || targets[static_cast<std::size_t>(index)].enabled;
        const std::vector<CellColours>& colours = stripe[targetRows % 2];
        ++targetRows;
        for (std::uint32_t column = 0; column < columns; ++column) {
            cells.setItemBackground(colours[column].background, column);
            cells.setItemTextColour(enabled ? colours[column].text : colours[column].disabledText, column);
        }
    }
    source->notifyChanged();
    source->endUpdate();
}

void GridPainter::paintStatusColours(const MonitorBoard& board, const std::vector<Target>& targets, bool paused) {
    source->beginUpdate();
    // With theme colours only, the tones are left out, but the uptime column below still gets its
    // texts.
    if (!config->getThemeColorsOnly()) {
        const std::size_t services = board.serviceNames().size();
        const std::uint32_t rows =
            std::min<std::uint32_t>(source->getRowCount(), static_cast<std::uint32_t>(board.rowTargets().size()));
        for (std::uint32_t row = 0; row < rows; ++row) {
            const std::int32_t index = targetOfRow(board, targets, row);
            if (index < 0) continue;
            wxRow& cells = source->getRow(row);
            for (std::size_t service = 0; service < services; ++service) {
                const MonitorBoard::Cell* cell = board.cell(static_cast<std::size_t>(index), service);
                // A cell with the theme's tone keeps the stripe that paintThemeColours() gave it,
                // which is why that method has to run first.
                if (cell == nullptr || cell->tone == CellTone::Theme) continue;
                // Must match the columns fill() made: service 0 stands at column 3 with the uptime
                // column shown and at column 2 without it.
                const auto column = static_cast<std::uint32_t>(board.firstServiceColumn() + service);
                const wxColour background = dimWhenPaused(toneColour(cell->tone), paused);
                cells.setItemBackground(background, column);
                cells.setItemTextColour(contrast(background), column);
            }
        }
    }
    source->notifyChanged();
    // Called inside this update, so that tones and uptime reach the screen together.
    paintUptimeColumn(board, targets, paused);
    source->endUpdate();
}

void GridPainter::paintUptimeColumn(const MonitorBoard& board, const std::vector<Target>& targets, bool paused) {
    const std::map<std::string, double>& uptime = board.uptimeByHost();
    // Before any uptime is loaded the texts from fill() stand.
    if (!board.uptimeColumnShown() || uptime.empty()) return;
    const bool themeColoursOnly = config->getThemeColorsOnly();
    const wxString notAvailable = tr("common.not_available");

    source->beginUpdate();
    bool textChanged = false;
    // Only a text that changed is written, so that only its row is measured
    // again.
    const auto writeText = [&](const wxString& text, std::uint32_t row) {
        if (source->getCellText(row, kUptimeColumn) == text) return;
        source->setCellText(text, row, kUptimeColumn);
        textChanged = true;
    };
    const std::uint32_t rows =
        std::min<std::uint32_t>(source->getRowCount(), static_cast<std::uint32_t>(board.rowTargets().size()));
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::int32_t index = targetOfRow(board, targets, row);
        if (index < 0) continue;
        // Looked up by host name, so targets that share a name show the same percentage. A host
        // the map does not hold keeps the text and colours it has.
        const auto found = uptime.find(targets[static_cast<std::size_t>(index)].hostname);
        if (found == uptime.end()) continue;
        const double value = found->second;
        // A negative value stands for no figure; it gets the text but no band colour.
        if (value < 0) {
            writeText(notAvailable, row);
            continue;
        }
        writeText(wxString::Format("%.1f%%", value), row);
        if (themeColoursOnly) continue;
        // The bands go by the unrounded value: 94.96 is shown as 95.0% and still gets the warning
        // colour, while exactly 95 is up and exactly 80 is a warning.
        const wxColour& band = value >= 95 ? kColourUp : (value >= 80 ? kColourWarning : kColourDown);
        const wxColour background = dimWhenPaused(band, paused);
        source->setCellBackground(background, row, kUptimeColumn);
        source->setCellTextColour(contrast(background), row, kUptimeColumn);
    }
    // A percentage can be wider than the text the column was fitted to (the
    // "not available" text at first, or a narrower percentage): the column
    // is fitted again to the rows whose text changed. A grid being rebuilt
    // has no fit yet; its fonts fit it once it is full.
    if (textChanged && source->isFitted()) source->refit();
    source->notifyChanged();
    source->endUpdate();
}

void GridPainter::applyFonts(const MonitorBoard& board) {
    wxFont base = grid->GetFont();
    // Enlarges a copy of the grid's own font, so repeated calls do not make the text grow step by
    // step.
    if (config->getLargeText()) base = base.Larger();
    const wxFont bold = base.Bold();

    source->beginUpdate();
    const std::uint32_t columns = source->getColumnCount();
    const std::uint32_t rows = source->getRowCount();
    for (std::uint32_t row = 0; row < rows; ++row) {
        const wxFont& font = isHeader(board, row) ? bold : base;
        for (std::uint32_t column = 0; column < columns; ++column) source->setCellFont(font, row, column);
    }
    // Measured only after the cells have their fonts, because bold or larger text needs more room.
    source->recalcRowHeights();
    source->autoSizeColumns();
    // The end of the update recomputes the scroll bars and repaints the
    // whole grid (once, when a rebuild holds an update of its own).
    source->notifyChanged();
    source->endUpdate();
}

// The row and column numbers in the changes come from the board, so they must be painted before
// the grid is rebuilt or sorted again. MainWindow::applyScanResults() does so right after the
// board made them.
void GridPainter::paintChanges(const MonitorBoard& board, const std::vector<MonitorBoard::CellChange>& changes,
                               bool paused) {
    const bool themeColoursOnly = config->getThemeColorsOnly();
    bool remeasure = false;
    std::vector<std::uint32_t> rows;
    rows.reserve(changes.size());

    source->beginUpdate();
    for (const MonitorBoard::CellChange& change : changes) {
        const MonitorBoard::Cell* cell = board.cell(change.target, change.service);
        wxRow& cells = source->getRow(change.row);
        const wxRowItem* item = cells.getItem(change.column);
        if (cell == nullptr || item == nullptr) continue;
        bool painted = false;
        if (change.text) {
            // A text no longer than before can still be wider (the letters
            // of another status, or of other details).
            const wxString text = resultCellText(cell->status, cell->latencyMs, cell->details);
            if (item->getText() != text) remeasure = true;
            cells.setItemText(text, change.column, false);
            painted = true;
        }
        const wxColour colour = toneColour(cell->tone);
        // The colour is invalid for CellTone::Theme, and then the cell's colours are left alone.
        // The text above is written whatever the colour settings say.
        if (change.tone && !themeColoursOnly && colour.IsOk()) {
            const wxColour background = dimWhenPaused(colour, paused);
            cells.setItemBackground(background, change.column);
            cells.setItemTextColour(contrast(background), change.column);
            painted = true;
        }
        // A row is added once per painted cell, so two changed services of one host list it twice.
        if (painted) rows.push_back(change.row);
    }
    // Only a changed text can move a row's or a column's edge, and only the
    // rows whose texts changed are measured again; when an edge moved, the
    // whole grid is laid out and repainted once.
    const bool relaid = remeasure && source->refit();
    source->endUpdate();
    if (!relaid && !rows.empty()) grid->refreshRows(std::move(rows));
}

// Builds the same text as fill(), so a row switched on or off in place reads as it would after a
// rebuild. Colours and fonts are left to the caller.
void GridPainter::writeHostCell(std::uint32_t row, const Target& target) {
    wxString hostText = wxString::FromUTF8(target.hostname);
    if (!target.enabled) hostText << " " << tr("target.monitoring_disabled");
    source->setCellText(hostText, row, 0);
}

std::vector<std::uint32_t> GridPainter::rowsBeforeSort() const {
    const std::uint32_t rows = source->getRowCount();
    // The largest number marks a row whose key is not known. If rows A, B and C were written at 0,
    // 1 and 2 and the header sorted them to C, A, B, the answer is 2, 0, 1.
    std::vector<std::uint32_t> before(rows, std::numeric_limits<std::uint32_t>::max());
    for (std::uint32_t row = 0; row < rows; ++row) {
        const auto found = rowOfKey.find(source->getRowKey(row));
        if (found != rowOfKey.end()) before[row] = found->second;
    }
    return before;
}

void GridPainter::arrangeRows(const std::vector<std::uint32_t>& order) {
    const std::vector<std::uint32_t> sorted = rowsBeforeSort();
    // When the header's order is already the wanted one, no row is copied or added again.
    if (order != sorted) {
        // Copies of the rows as they stand, carrying their keys, texts,
        // colours and fonts, added back in the new order.
        std::unordered_map<std::uint32_t, std::uint32_t> positionOf;
        // Turns the list round, from old row number to present position. With 2, 0, 1 sorted and
        // 0, 2, 1 wanted, the rows now at 1, 0 and 2 are copied in that order.
        for (std::uint32_t position = 0; position < sorted.size(); ++position) positionOf[sorted[position]] = position;
        std::vector<wxRow> copies;
        copies.reserve(order.size());
        // Each entry of the order must be among the rows found above, since the map answers an
        // unknown number with position 0.
        for (const std::uint32_t before : order) copies.push_back(source->getRow(positionOf[before]));
        source->beginUpdate();
        source->clearRows();
        for (const wxRow& row : copies) source->addRow(row);
        source->endUpdate();
    }
    // Done even when no row was moved here: the header has moved them, and the next sort is
    // measured from these positions.
    rowOfKey.clear();
    for (std::uint32_t row = 0; row < source->getRowCount(); ++row) rowOfKey.emplace(source->getRowKey(row), row);
}
