#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/AlarmRule.h"
#include "app/CellKey.h"
#include "core/ScanResult.h"
#include "core/Target.h"

// The status colour a result cell shows; the painter picks the colour.
enum class CellTone : std::uint8_t {
    Theme,    // no status colour: the theme's cell colours
    Up,       // Available
    Warning,  // Timeout without an alarm
    Down,     // Refused or Error
    Alarm,    // Timeout that raised an alarm
};

// The tone of a status that raised no alarm: what a repaint shows.
CellTone plainTone(ProbeStatus status);

// The main window's board, without a widget in it: which target or group
// each grid row stands for, one column per distinct service name, what each
// target's service cell shows, the newest result of every probe, the uptime
// of each host, and how many of the enabled targets' cells stand at each
// status, kept up to date as results arrive, so that the icon state needs no
// walk over the targets. The rows and the indexes from host and service name
// to cell are made once per rebuild and follow a sort; nothing is read back
// from the grid. Targets are the store's, passed in by index; the board
// keeps no copy of them. GUI thread only.
class MonitorBoard {
public:
    // What a rebuild lays out beside the targets.
    struct Layout {
        bool uptimeColumn = false;     // an uptime column before the services
        bool showGroups = false;       // a header row above each group
        std::int32_t sortColumn = -1;  // 0 host name, 1 address: sorted within groups
        std::int32_t sortOrder = 0;    // 0 none, 1 ascending, 2 descending
    };

    // One grid row.
    struct Row {
        std::int32_t target = -1;  // index in the store; -1 for a group header
        std::string group;         // a header's group name; empty = ungrouped
    };

    // A target's cell in one service column, as the grid shows it.
    struct Cell {
        bool held = false;                        // the target holds a service of the column's name
        bool watched = false;                     // held by an enabled target: counts for the icon state
        bool hasResult = false;                   // shows a result (else "not available" or "none")
        ProbeStatus status = ProbeStatus::Error;  // the shown result's status,
        std::int64_t latencyMs = -1;              // latency
        std::string details;                      // and details
        CellTone tone = CellTone::Theme;          // the status colour shown
    };

    // A cell that shows something else after a batch.
    struct CellChange {
        std::uint32_t row = 0;
        std::uint32_t column = 0;   // grid column
        std::uint32_t target = 0;   // store index
        std::uint32_t service = 0;  // service column, from 0
        bool text = false;          // the text changed
        bool tone = false;          // the status colour changed
    };

    // What a batch of results changed, and the alarms it raised in the order
    // they fired (a probe may stand there twice).
    struct BatchOutcome {
        std::vector<CellChange> changed;
        std::vector<CellKey> newAlarmCells;
    };

    // Taken once per batch.
    struct BatchContext {
        std::int64_t now = 0;            // Unix seconds
        std::int64_t periodSeconds = 1;  // the global scan period
        std::int32_t globalAlarmMode = 0;
        bool paused = false;  // a paused grid shows every status plainly
    };

    // Lays the board out anew for the targets in store order: columns, rows
    // and cells (their texts from the latest results, no status colour yet).
    void rebuild(const std::vector<Target>& targets, const Layout& layout);
    // Replaces the latest results (the cells keep what they show).
    void loadResults(std::vector<ScanResult> results);
    // Takes the targets' enabled flags and counts the cells anew, after a
    // target was switched on or off without a rebuild.
    void recount(const std::vector<Target>& targets);
    // Every cell shows the plain colour of its probe's latest result, when
    // the target is enabled, holds the service and has one; else the theme's.
    void settleTones(const std::vector<Target>& targets);
    // Every cell shows the theme's colours.
    void clearTones();

    // Applies a batch in arrival order: every result becomes its probe's
    // latest; one for a cell of an enabled target that holds the service is
    // shown there and judged by the alarm rule.
    BatchOutcome applyResults(const std::vector<Target>& targets, const std::vector<ScanResult>& results,
                              const BatchContext& context);

    // Follows a sort of the grid's rows: order holds, for each new row, the
    // row it was. When group headers are shown the rows are grouped again
    // (headers first, in group order); the answer is the final order, again
    // as the rows they were before the sort.
    std::vector<std::uint32_t> followSort(const std::vector<Target>& targets, const std::vector<std::uint32_t>& order);

    // 4 paused; 3 when a counted cell's latest result is not Available; 2
    // when some counted cell has one; else 1.
    std::int32_t iconState(bool paused) const;

    const std::vector<Row>& rows() const { return gridRows; }
    // The store index of each row's target, -1 for a header row.
    const std::vector<std::int32_t>& rowTargets() const { return rowTargetIndexes; }
    // -1 for a negative row, one beyond the map, or a header row.
    std::int32_t targetIndexForRow(std::int32_t row) const;
    // The row of a target, or -1.
    std::int32_t rowOfTarget(std::size_t target) const;

    const std::vector<std::string>& serviceNames() const { return services; }
    bool uptimeColumnShown() const { return uptimeColumn; }
    // 3 with the uptime column, else 2.
    std::uint32_t firstServiceColumn() const { return uptimeColumn ? 3 : 2; }
    // The cell of a target in a service column; null outside the board.
    const Cell* cell(std::size_t target, std::size_t service) const;

    const std::unordered_map<CellKey, ScanResult, CellKeyHash, CellKeyEqual>& latestResults() const { return latest; }
    const ScanResult* latestResult(std::string_view hostname, std::string_view service) const;

    const AlarmRule& alarms() const { return alarmRule; }
    AlarmRule& alarms() { return alarmRule; }

    // Where the uptime's window starts for an UptimeMode at now (Unix
    // seconds): the last 24 hours for 1, the last 7 days for 2, all time (0)
    // for any other mode.
    static std::int64_t uptimeSince(std::int32_t uptimeMode, std::int64_t now);
    // Uptime percentage per host name; -1 = no data.
    const std::map<std::string, double>& uptimeByHost() const { return uptime; }
    void setUptime(std::map<std::string, double> byHost) { uptime = std::move(byHost); }

private:
    Cell* cellAt(std::size_t target, std::size_t service);
    // The host and service indexes and the row of each target.
    void index(const std::vector<Target>& targets);
    // Moves one counted cell from one latest status to another (null when
    // the probe had no result).
    void tally(const ProbeStatus* before, const ProbeStatus* after);

    bool uptimeColumn = false;
    std::vector<std::string> services;                            // column titles after the fixed ones
    std::unordered_map<std::string, std::uint32_t> serviceIndex;  // column of each name
    std::vector<Row> gridRows;
    std::vector<std::int32_t> rowTargetIndexes;
    std::vector<std::int32_t> targetRows;  // store index to row
    std::vector<Cell> cells;               // target-major: target x services.size() + service
    // Host name to the first target of that name in row order; targets
    // sharing a name are chained in row order (-1 ends a chain).
    std::unordered_map<std::string, std::uint32_t> hostIndex;
    std::vector<std::int32_t> nextOfSameHost;

    std::unordered_map<CellKey, ScanResult, CellKeyHash, CellKeyEqual> latest;
    AlarmRule alarmRule;
    std::map<std::string, double> uptime;

    // Counted cells with a latest result, and those of them not Available.
    std::uint32_t countedWithResult = 0;
    std::uint32_t countedNotAvailable = 0;
};
