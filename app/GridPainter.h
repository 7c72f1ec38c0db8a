#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/colour.h>
#include <wx/hashmap.h>
#include <wx/string.h>

#include "app/MonitorBoard.h"
#include "core/ProbeStatus.h"
#include "core/Target.h"

class AppConfig;
class ThemeManager;
class wxCellView;
class wxCellViewDefaultDataSource;

// Writes the board into the main window's grid: the columns and rows of a
// rebuild with their texts, the theme's colours, the status colours, the
// uptime column, the fonts, and the cells a batch changed, all dimmed while
// monitoring is paused. The grid and its data source belong to the frame;
// the painter only writes them, and never calls back into the frame. GUI
// thread only.
class GridPainter {
public:
    GridPainter(wxCellView* grid, wxCellViewDefaultDataSource* source, std::shared_ptr<ThemeManager> themes,
                std::shared_ptr<AppConfig> config);

    // The text of a result cell, in the current language.
    static wxString resultCellText(ProbeStatus status, std::int64_t latencyMs, const std::string& details);
    // The status colour of a tone; invalid for the theme's own.
    static wxColour toneColour(CellTone tone);
    // The colour greyed towards the button face while paused.
    static wxColour dimWhenPaused(const wxColour& colour, bool paused);

    // Empties the grid and writes the board's columns and rows with their
    // texts.
    void fill(const MonitorBoard& board, const std::vector<Target>& targets);
    // The stripes and shades of the theme, over every cell, and the hover
    // colour.
    void paintThemeColours(const MonitorBoard& board, const std::vector<Target>& targets, bool paused);
    // The board's status tones over the cells that have one, then the uptime
    // column.
    void paintStatusColours(const MonitorBoard& board, const std::vector<Target>& targets, bool paused);
    // The uptime texts and colours; the column is fitted again to the texts
    // that changed.
    void paintUptimeColumn(const MonitorBoard& board, const std::vector<Target>& targets, bool paused);
    // Fonts (bold headers; one step larger with LargeText), row heights and
    // column widths.
    void applyFonts(const MonitorBoard& board);
    // The cells a batch changed: texts and colours written in place, the
    // rows whose texts changed measured again, then the changed rows
    // repainted (or the whole grid, when a row or column edge moved).
    void paintChanges(const MonitorBoard& board, const std::vector<MonitorBoard::CellChange>& changes, bool paused);
    // The host cell of a target row, with the disabled marker when it is off.
    void writeHostCell(std::uint32_t row, const Target& target);

    // After the header sorted the grid's rows: for each row, the row it was.
    std::vector<std::uint32_t> rowsBeforeSort() const;
    // Puts the grid's rows into the order given as the rows they were before
    // the header sorted them.
    void arrangeRows(const std::vector<std::uint32_t>& order);

private:
    wxCellView* grid;
    wxCellViewDefaultDataSource* source;
    std::shared_ptr<ThemeManager> themes;
    std::shared_ptr<AppConfig> config;
    // The row each row key stood at when the rows were last written; keys
    // travel with their rows when the header sorts them.
    std::unordered_map<wxString, std::uint32_t, wxStringHash, wxStringEqual> rowOfKey;
};
