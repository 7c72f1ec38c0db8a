// The main window's board without a window: the rows and columns a rebuild
// lays out, the row map, the kept sort within groups, how a header sort is
// followed, what the cells show, what a batch changes and which alarms it
// raises, the tones a repaint settles on, and the count behind the icon
// state.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/MonitorBoard.h"
#include "core/Target.h"

namespace {

// The clock base for the batches that pass time offsets. Steps add seconds to it, so what counts
// in a test is the distance between two batches and not the value itself. Run starts are later
// compared with it directly.
constexpr std::int64_t kStart = 1'700'000'000;
// A status value the tests expect the board to accept without recognising it. It is stored and
// shown as a result, gets the theme tone, ends a timeout run, and counts for the icon as something
// other than available.
const ProbeStatus kUnknown = static_cast<ProbeStatus>(9);

// Builds a target whose address equals its host name, so a test that cares about addresses must
// set them afterwards. The services get ports from 8000 upwards in list order: {"web", "dns"}
// gives web 8000 and dns 8001. An empty service list is allowed and gives a target without cells
// of its own.
Target targetOf(const std::string& host, const std::vector<std::string>& services = {"svc"}, bool enabled = true,
                const std::string& group = std::string()) {
    Target target;
    target.hostname = host;
    target.ipAddress = host;
    target.enabled = enabled;
    target.group = group;
    std::uint16_t port = 8000;
    for (const std::string& name : services) target.services.push_back(Service(name, Protocol::TCP, port++, false));
    return target;
}

// Takes the group before the enabled flag, the other way round from targetOf, so that the many
// group tests can leave the flag out.
Target inGroup(const std::string& host, const std::string& group, bool enabled = true) {
    return targetOf(host, {"svc"}, enabled, group);
}

// Leaves port and scan time as ScanResult sets them, because the cells are not expected to show
// them. A latency of -1 means that none was measured. Host and service name together identify the
// probe, so they must match a target built by targetOf for the result to reach a cell.
ScanResult resultOf(const std::string& host, const std::string& service, ProbeStatus status,
                    std::int64_t latencyMs = -1, const std::string& details = std::string()) {
    ScanResult result;
    result.hostname = host;
    result.svcName = service;
    result.protocol = Protocol::TCP;
    result.status = status;
    result.latencyMs = latencyMs;
    result.details = details;
    return result;
}

// Mode 0, the default here, alarms on each shown timeout, so tests that pass no mode can expect an
// alarm from the first one. The mode comes before the period in these parameters.
MonitorBoard::BatchContext at(std::int64_t now, std::int32_t globalMode = 0, std::int64_t period = 30,
                              bool paused = false) {
    // The braces fill the context by position, and there the period comes before the mode. Both
    // are integers, so swapping them would still compile and would judge alarms with a mode of 30.
    return MonitorBoard::BatchContext{now, period, globalMode, paused};
}

// Sets no sort, so the rows within a group stay in the order of the target list.
MonitorBoard::Layout grouped(bool showGroups = true) {
    MonitorBoard::Layout layout;
    layout.showGroups = showGroups;
    return layout;
}

// Column 0 is the host name and column 1 the address. Order 0 means no sort, 1 ascends, and the
// kept-sort test expects other values to descend. Headers are off unless asked for, unlike in
// grouped().
MonitorBoard::Layout sortedBy(std::int32_t column, std::int32_t order, bool showGroups = false) {
    MonitorBoard::Layout layout;
    layout.showGroups = showGroups;
    layout.sortColumn = column;
    layout.sortOrder = order;
    return layout;
}

// The rows as a reader sees them: "[group]" for a header ("[]" for the
// ungrouped one), a target row by its host name.
std::vector<std::string> rowsOf(const MonitorBoard& board, const std::vector<Target>& targets) {
    std::vector<std::string> rows;
    for (const MonitorBoard::Row& row : board.rows()) {
        // The sign must be tested before the index is used: a header row has a negative target,
        // which the cast to std::size_t would turn into a huge index.
        rows.push_back(row.target < 0 ? "[" + row.group + "]" : targets[static_cast<std::size_t>(row.target)].hostname);
    }
    return rows;
}

// The row map agrees with the rows, both ways.
void expectRowMapFollowsTheRows(const MonitorBoard& board, const std::vector<Target>& targets) {
    // The loop below indexes the row map by the rows' positions, so unequal sizes have to stop
    // here. ASSERT_EQ leaves this helper but not the calling test, which goes on with its next
    // check.
    ASSERT_EQ(board.rowTargets().size(), board.rows().size());
    // Indexed by position in the target list, not by row. Together with the check after the loop
    // it shows that the rows hold each target exactly once, whether or not it is enabled.
    std::vector<bool> seen(targets.size(), false);
    for (std::size_t row = 0; row < board.rows().size(); ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        const std::int32_t target = board.rows()[row].target;
        EXPECT_EQ(board.rowTargets()[row], target);
        EXPECT_EQ(board.targetIndexForRow(static_cast<std::int32_t>(row)), target);
        // Headers have no way back from a target, so the reverse lookup is checked for target rows
        // alone.
        if (target < 0) continue;
        EXPECT_EQ(board.rowOfTarget(static_cast<std::size_t>(target)), static_cast<std::int32_t>(row));
        EXPECT_FALSE(seen[static_cast<std::size_t>(target)]) << "a target in two rows";
        seen[static_cast<std::size_t>(target)] = true;
    }
    for (std::size_t target = 0; target < targets.size(); ++target) EXPECT_TRUE(seen[target]) << target;
}

// The cell of a target in the column of a service name; fails the test when
// the board has no such cell.
const MonitorBoard::Cell& cellOf(const MonitorBoard& board, std::size_t target, const std::string& service) {
    // Uses EXPECT and not ASSERT, since ASSERT needs a function returning void. The code must
    // therefore survive a failed check: an unknown service gives an index one past the last
    // column, for which the board returns no cell, and the caller receives the blank one instead
    // of a null dereference.
    const std::vector<std::string>& names = board.serviceNames();
    const auto column = std::find(names.begin(), names.end(), service);
    EXPECT_NE(column, names.end()) << service;
    const MonitorBoard::Cell* cell = board.cell(target, static_cast<std::size_t>(column - names.begin()));
    EXPECT_NE(cell, nullptr) << target << " " << service;
    // Static, because the function returns a reference and a local object would be gone by the
    // time the caller reads it.
    static const MonitorBoard::Cell none;
    return cell != nullptr ? *cell : none;
}

// Serves the failure messages only. The switch has no default, so a compiler that warns about
// unhandled enumerators can point here when a tone is added; a value outside the enumeration falls
// through to "?".
const char* toneName(CellTone tone) {
    switch (tone) {
        case CellTone::Theme: return "theme";
        case CellTone::Up: return "up";
        case CellTone::Warning: return "warning";
        case CellTone::Down: return "down";
        case CellTone::Alarm: return "alarm";
    }
    return "?";
}

// --- Rows and columns -------------------------------------------------------

TEST(MonitorBoardTest, RowsComeByGroupInByteOrderWithTheUngroupedLast) {
    struct Case {
        const char* what;
        std::vector<Target> targets;
        bool showGroups;
        std::vector<std::string> rows;
    };
    // The groups are interleaved on purpose, so a board that merely walked the list would fail.
    // Within a group the list order must survive: b1 is at index 0 and b2 at index 4, and they end
    // up next to each other in that order.
    const std::vector<Target> mixed = {inGroup("b1", "b"), inGroup("u1", ""), inGroup("a1", "a"), inGroup("u2", ""),
                                       inGroup("b2", "b")};
    // In the byte order case 'B' (0x42) comes before 'a' (0x61), so capitals sort first. "a" comes
    // before "a b" because it is a prefix of it, and both come before "z" (0x7a). The name
    // starting with 0xc3 comes last only if bytes compare as unsigned; as signed values it would
    // be negative and come first.
    const Case cases[] = {
        {"groups on: a header above each group", mixed, true, {"[a]", "a1", "[b]", "b1", "b2", "[]", "u1", "u2"}},
        {"groups off: the same order without headers", mixed, false, {"a1", "b1", "b2", "u1", "u2"}},
        {"groups on, but no target has one: no header, not even the ungrouped one",
         {inGroup("b1", ""), inGroup("u1", ""), inGroup("a1", "")},
         true,
         {"b1", "u1", "a1"}},
        {"every target grouped: no ungrouped header", {inGroup("y", "g"), inGroup("x", "g")}, true, {"[g]", "y", "x"}},
        {"group names compared byte by byte",
         {inGroup("h-z", "z"), inGroup("h-e", "\xc3\xa9"), inGroup("h-ab", "a b"), inGroup("h-B", "B"),
          inGroup("h-a", "a")},
         true,
         {"[B]", "h-B", "[a]", "h-a", "[a b]", "h-ab", "[z]", "h-z", "[\xc3\xa9]", "h-e"}},
        {"a disabled target keeps its place",
         {inGroup("on", "g"), inGroup("off", "g", false)},
         true,
         {"[g]", "on", "off"}},
        {"no targets", {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonitorBoard board;
        // A fresh board for each case, so no rows, results or runs carry over from the case
        // before.
        board.rebuild(c.targets, grouped(c.showGroups));
        EXPECT_EQ(rowsOf(board, c.targets), c.rows);
        expectRowMapFollowsTheRows(board, c.targets);
    }
}

TEST(MonitorBoardTest, TargetIndexForRowReadsTheRowMap) {
    // The ungrouped y stands between the two members of g, so row numbers and target indexes
    // differ for most rows and a mix-up of the two would show.
    const std::vector<Target> targets = {targetOf("x", {"s"}, true, "g"), targetOf("y"),
                                         targetOf("z", {"s"}, true, "g")};
    MonitorBoard board;
    MonitorBoard::Layout layout;
    layout.showGroups = true;
    board.rebuild(targets, layout);
    // The rows are [g], x, z, the ungrouped header and y. The map holds the target index for each:
    // -1 for the header, 0 for x, 2 for z, -1 for the second header, 1 for y.
    ASSERT_EQ(board.rowTargets(), std::vector<std::int32_t>({-1, 0, 2, -1, 1}));
    // Pairs of a row and the index expected for it. -1 answers both for the headers in rows 0 and
    // 3 and for rows outside the board, negative ones included. Row 5 is the first beyond the end,
    // so it checks the upper bound exactly.
    const std::pair<int, int> cases[] = {{-5, -1}, {-1, -1}, {0, -1}, {1, 0},    {2, 2},
                                         {3, -1},  {4, 1},   {5, -1}, {1000, -1}};
    for (const auto& [row, index] : cases) EXPECT_EQ(board.targetIndexForRow(row), index) << row;
    // And back: beyond the store there is no row.
    EXPECT_EQ(board.rowOfTarget(0), 1);
    EXPECT_EQ(board.rowOfTarget(1), 4);
    EXPECT_EQ(board.rowOfTarget(2), 2);
    EXPECT_EQ(board.rowOfTarget(3), -1);
}

TEST(MonitorBoardTest, ColumnsAreEachServiceNameOnceInFirstSeenOrder) {
    struct Case {
        const char* what;
        std::vector<Target> targets;
        std::vector<std::string> names;
    };
    // In the first case h1 brings web and dns, h2 adds ssh, and h3 adds ntp, while its web finds
    // the column that exists already. Names match as exact texts: "ssh ", with a trailing space,
    // gets a column of its own.
    const Case cases[] = {
        {"a name seen first on the third target comes after those of the first two",
         {targetOf("h1", {"web", "dns"}), targetOf("h2", {"dns", "ssh"}), targetOf("h3", {"ntp", "web"})},
         {"web", "dns", "ssh", "ntp"}},
        {"names differ by case", {targetOf("h1", {"ssh"}), targetOf("h2", {"SSH", "ssh "})}, {"ssh", "SSH", "ssh "}},
        {"one name twice on a target", {targetOf("h1", {"x", "y", "x"})}, {"x", "y"}},
        {"a disabled target's services", {targetOf("h1", {"a"}), targetOf("h2", {"b"}, false)}, {"a", "b"}},
        {"names like the fixed titles are services like any other",
         {targetOf("h1", {"Host name", "Uptime", "Host name"})},
         {"Host name", "Uptime"}},
        {"no services", {targetOf("h1", {})}, {}},
        {"no targets", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both settings run for each case because the uptime column must shift where the services
        // begin without touching the list of names.
        for (const bool uptime : {false, true}) {
            SCOPED_TRACE(uptime ? "with the uptime column" : "without the uptime column");
            MonitorBoard board;
            MonitorBoard::Layout layout;
            layout.uptimeColumn = uptime;
            board.rebuild(c.targets, layout);
            EXPECT_EQ(board.serviceNames(), c.names);
            EXPECT_EQ(board.uptimeColumnShown(), uptime);
            // The host name and the address take columns 0 and 1. The services start at 2, or at 3
            // when the uptime column takes index 2.
            EXPECT_EQ(board.firstServiceColumn(), uptime ? 3u : 2u);
        }
    }
}

TEST(MonitorBoardTest, CellsSayWhetherTheTargetHoldsTheServiceAndWhatItLastGave) {
    const std::vector<Target> targets = {targetOf("h1", {"web", "dns"}), targetOf("h2", {"dns", "ssh"}),
                                         targetOf("h3", {"ntp", "web"}, false)};
    MonitorBoard board;
    // Loaded before the rebuild, because it is the rebuild that copies the latest results into the
    // cells. Results for a service the target lacks or for an unknown host must be accepted
    // without creating a column or row.
    board.loadResults({resultOf("h1", "web", ProbeStatus::Available, 12, "HTTP:200"),
                       resultOf("h3", "ntp", ProbeStatus::Timeout), resultOf("h2", "ssh", kUnknown, -1, "odd"),
                       // Probes the board shows nowhere.
                       resultOf("h2", "zzz", ProbeStatus::Refused), resultOf("h9", "web", ProbeStatus::Available)});
    board.rebuild(targets, {});
    // Fixes the number of columns at four, which the out-of-range check on column 4 further down
    // relies on.
    ASSERT_EQ(board.serviceNames(), std::vector<std::string>({"web", "dns", "ssh", "ntp"}));

    // Status, latency and details are compared only where a result is expected. In the other rows
    // they are fillers and say nothing about what an empty cell contains.
    struct Case {
        std::size_t target;
        const char* service;
        bool held;  // else the cell says "none"
        bool watched;
        bool hasResult;  // else, when held, "not available"
        ProbeStatus status;
        std::int64_t latencyMs;
        const char* details;
    };
    // Results are matched by host and service together. Target 2 holds web and has no result for
    // it, although h1 and h9 both have one. A cell the target does not hold is also not watched,
    // and this applies to enabled and disabled targets alike.
    const Case cases[] = {
        {0, "web", true, true, true, ProbeStatus::Available, 12, "HTTP:200"},
        {0, "dns", true, true, false, ProbeStatus::Error, -1, ""},
        {0, "ssh", false, false, false, ProbeStatus::Error, -1, ""},
        {0, "ntp", false, false, false, ProbeStatus::Error, -1, ""},
        {1, "web", false, false, false, ProbeStatus::Error, -1, ""},
        {1, "dns", true, true, false, ProbeStatus::Error, -1, ""},
        {1, "ssh", true, true, true, kUnknown, -1, "odd"},
        // A disabled target shows its results, and counts for nothing.
        {2, "ntp", true, false, true, ProbeStatus::Timeout, -1, ""},
        {2, "web", true, false, false, ProbeStatus::Error, -1, ""},
        {2, "dns", false, false, false, ProbeStatus::Error, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << ", " << c.service);
        const MonitorBoard::Cell& cell = cellOf(board, c.target, c.service);
        EXPECT_EQ(cell.held, c.held);
        EXPECT_EQ(cell.watched, c.watched);
        EXPECT_EQ(cell.hasResult, c.hasResult);
        if (c.hasResult) {
            EXPECT_EQ(cell.status, c.status);
            EXPECT_EQ(cell.latencyMs, c.latencyMs);
            EXPECT_EQ(cell.details, c.details);
        }
        // No status colour before a repaint or a batch.
        EXPECT_EQ(cell.tone, CellTone::Theme);
    }
    // There are three targets and four columns, so target 3 and column 4 are the first indexes
    // outside the board. Both give a null pointer, which cellOf depends on.
    EXPECT_EQ(board.cell(3, 0), nullptr);
    EXPECT_EQ(board.cell(0, 4), nullptr);
    // Three of the five results appear in cells. The other two are kept as well, so a later
    // rebuild with other targets could show them.
    EXPECT_EQ(board.latestResults().size(), 5u);

    // Loaded results replace the latest ones; the cells show them from the
    // next rebuild on.
    board.loadResults({resultOf("h1", "dns", ProbeStatus::Refused)});
    // Between loading and rebuilding, the two views differ: the cell still has the old web result
    // while the lookup by host and service no longer finds it. Code that loads results has to
    // rebuild before it trusts the cells.
    EXPECT_TRUE(cellOf(board, 0, "web").hasResult);
    EXPECT_EQ(board.latestResult("h1", "web"), nullptr);
    board.rebuild(targets, {});
    EXPECT_FALSE(cellOf(board, 0, "web").hasResult);
    EXPECT_TRUE(cellOf(board, 0, "dns").hasResult);
    EXPECT_EQ(cellOf(board, 0, "dns").status, ProbeStatus::Refused);
}

// --- The kept sort and header sorts -----------------------------------------

TEST(MonitorBoardTest, TheKeptSortOrdersTheTargetsWithinEachGroup) {
    // inGroup sets the address to the host name, so it is overwritten here to give the address
    // sort an order of its own.
    const auto withAddress = [](const std::string& host, const std::string& group, const std::string& address) {
        Target target = inGroup(host, group);
        target.ipAddress = address;
        return target;
    };
    // Addresses compare as texts: "10.0.0.100" < "10.0.0.12" < "10.0.0.4".
    const std::vector<Target> targets = {withAddress("d", "g2", "10.0.0.4"), withAddress("a", "g2", "10.0.0.12"),
                                         withAddress("c", "g1", "10.0.0.3"), withAddress("b", "g1", "10.0.0.20"),
                                         withAddress("B0", "g2", "10.0.0.100")};
    struct Case {
        const char* what;
        MonitorBoard::Layout layout;
        std::vector<std::string> rows;
    };
    // Groups stay in their order whatever the sort does, so c and b of g1 lead in all cases.
    // Ascending by host, g2 gives a, B0, d; a comparison by bytes would put B0 before a. Ascending
    // by address, g2 gives B0 (".100"), a (".12"), d (".4"), and g1 gives b (".20") before c
    // (".3").
    const Case cases[] = {
        {"no sort: store order", sortedBy(-1, 0), {"c", "b", "d", "a", "B0"}},
        {"host names ascending, case ignored", sortedBy(0, 1), {"b", "c", "a", "B0", "d"}},
        {"host names descending", sortedBy(0, 2), {"c", "b", "d", "B0", "a"}},
        {"any other order descends", sortedBy(0, 3), {"c", "b", "d", "B0", "a"}},
        {"addresses ascending", sortedBy(1, 1), {"b", "c", "B0", "a", "d"}},
        {"addresses descending", sortedBy(1, 2), {"c", "b", "d", "a", "B0"}},
        {"a column but no order", sortedBy(0, 0), {"c", "b", "d", "a", "B0"}},
        {"a service column leaves the store order", sortedBy(2, 1), {"c", "b", "d", "a", "B0"}},
        {"no column leaves the store order", sortedBy(-1, 1), {"c", "b", "d", "a", "B0"}},
        {"with headers", sortedBy(0, 1, true), {"[g1]", "b", "c", "[g2]", "a", "B0", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonitorBoard board;
        // The sort is part of the layout here, so the board orders the rows itself. The header
        // sort tests below go the other way: the order is given from outside and the board follows
        // it.
        board.rebuild(targets, c.layout);
        EXPECT_EQ(rowsOf(board, targets), c.rows);
        expectRowMapFollowsTheRows(board, targets);
    }
}

TEST(MonitorBoardTest, AHeaderSortIsRegroupedBehindTheHeadersByRowNotByText) {
    // A group named like a host of another group, and a disabled target
    // (whose host cell carries a marker): the rows are told apart by what
    // they are, not by their texts.
    const std::vector<Target> targets = {inGroup("alpha", "zeta"), inGroup("mike", "alpha"),
                                         inGroup("delta", "alpha", false), inGroup("kilo", ""),
                                         inGroup("bravo", "zeta")};
    struct Case {
        const char* what;
        // For each row after the header's sort, the row it was.
        std::vector<std::uint32_t> order;
        // What followSort returns: for each final row, the row it had before the header's sort.
        // The numbers refer to the original rows and not to positions in the sorted list.
        std::vector<std::uint32_t> regrouped;
        std::vector<std::string> rows;
    };
    // The rows start as 0 [alpha], 1 mike, 2 delta, 3 [zeta], 4 alpha, 5 bravo, 6 [], 7 kilo. The
    // descending sort 3 6 1 7 2 5 0 4 scatters the headers. Regrouping keeps the headers in group
    // order and takes the members in sorted order: 0 with 1 2, then 3 with 5 4, then 6 with 7. In
    // the third case host alpha (4) precedes header [alpha] (0) and must still land under [zeta].
    const Case cases[] = {
        {"descending",
         {3, 6, 1, 7, 2, 5, 0, 4},
         {0, 1, 2, 3, 5, 4, 6, 7},
         {"[alpha]", "mike", "delta", "[zeta]", "bravo", "alpha", "[]", "kilo"}},
        {"ascending",
         {0, 4, 5, 2, 7, 1, 6, 3},
         {0, 2, 1, 3, 4, 5, 6, 7},
         {"[alpha]", "delta", "mike", "[zeta]", "alpha", "bravo", "[]", "kilo"}},
        {"ascending, the host sorted before the header of its name",
         {4, 0, 5, 2, 7, 1, 6, 3},
         {0, 2, 1, 3, 4, 5, 6, 7},
         {"[alpha]", "delta", "mike", "[zeta]", "alpha", "bravo", "[]", "kilo"}},
        {"unchanged",
         {0, 1, 2, 3, 4, 5, 6, 7},
         {0, 1, 2, 3, 4, 5, 6, 7},
         {"[alpha]", "mike", "delta", "[zeta]", "alpha", "bravo", "[]", "kilo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonitorBoard board;
        board.rebuild(targets, grouped());
        // The order vectors below are written against exactly these rows, so the case has no
        // meaning if the start differs.
        ASSERT_EQ(rowsOf(board, targets),
                  std::vector<std::string>({"[alpha]", "mike", "delta", "[zeta]", "alpha", "bravo", "[]", "kilo"}));
        EXPECT_EQ(board.followSort(targets, c.order), c.regrouped);
        EXPECT_EQ(rowsOf(board, targets), c.rows);
        expectRowMapFollowsTheRows(board, targets);

        // A batch finds each cell in its new row.
        const MonitorBoard::BatchOutcome outcome =
            board.applyResults(targets, {resultOf("bravo", "svc", ProbeStatus::Available, 1)}, at(kStart));
        // bravo is target 4 whatever the sort does, but its row moves: 4 after the descending
        // sort, 5 after the others. A board that had reordered its rows and not its lookup from
        // target to row would report the old place.
        ASSERT_EQ(outcome.changed.size(), 1u);
        EXPECT_EQ(outcome.changed[0].row,
                  static_cast<std::uint32_t>(std::find(c.rows.begin(), c.rows.end(), "bravo") - c.rows.begin()));
        EXPECT_EQ(outcome.changed[0].target, 4u);
    }
}

TEST(MonitorBoardTest, WithoutHeadersASortHoldsAcrossGroupsUntilTheNextRebuild) {
    std::vector<Target> targets = {inGroup("d", "g2"), inGroup("a", "g2"), inGroup("c", "g1"), inGroup("b", "g1")};
    MonitorBoard board;
    // The default layout shows no headers, yet the rows still come by group: g1 with c and b, then
    // g2 with d and a.
    board.rebuild(targets, {});
    ASSERT_EQ(rowsOf(board, targets), std::vector<std::string>({"c", "b", "d", "a"}));

    // The header sorted by host name: a (row 3), b (1), c (0), d (2).
    const std::vector<std::uint32_t> order = {3, 1, 0, 2};
    // With no headers there is nothing to regroup, so the order comes back unchanged and the rows
    // may mix the groups.
    EXPECT_EQ(board.followSort(targets, order), order);
    EXPECT_EQ(rowsOf(board, targets), std::vector<std::string>({"a", "b", "c", "d"}));
    // The map follows the new rows with list indexes: a is target 1, b is 3, c is 2 and d is 0.
    EXPECT_EQ(board.rowTargets(), std::vector<std::int32_t>({1, 3, 2, 0}));
    expectRowMapFollowsTheRows(board, targets);

    // A host added, and the sort kept: within each group again.
    targets.push_back(inGroup("B0", "g2"));
    // The rebuild applies the sort within the groups and drops the mixed order a, b, c, d that the
    // header gave. The new B0 falls between a and d because case is ignored.
    board.rebuild(targets, sortedBy(0, 1));
    EXPECT_EQ(rowsOf(board, targets), std::vector<std::string>({"b", "c", "a", "B0", "d"}));
    expectRowMapFollowsTheRows(board, targets);
}

// --- Alarms -----------------------------------------------------------------

TEST(MonitorBoardTest, EachShownTimeoutIsJudgedByItsTargetsAlarmMode) {
    // One result fed to the board and what it must lead to. The time is an offset from kStart, and
    // the steps of a case share one board, so their order matters.
    struct Step {
        ProbeStatus status;
        std::int64_t atSeconds;
        bool alarms;
        CellTone tone;
    };
    // The override belongs to the target. Values 0, 1 and 2 choose a mode for it; the cases expect
    // -1 and values out of range to fall back to the global mode.
    struct Case {
        const char* what;
        std::int32_t globalMode;
        std::int32_t targetOverride;
        std::int64_t periodSeconds;  // the global scan period
        std::int32_t ownScanPeriod;  // the target's
        std::vector<Step> steps;
    };
    const CellTone alarm = CellTone::Alarm;
    const CellTone warning = CellTone::Warning;
    // Mode 0 alarms on each timeout, mode 1 on the first of a run, mode 2 once the run has lasted
    // long enough. With a period of 30 s that is at 90 s, and not yet at 89. The target with its
    // own period of 3600 s must alarm at 3600 s; three of its own periods would take 10800 s, so
    // that alarm shows the global period was used.
    const Case cases[] = {
        {"global every",
         0,
         -1,
         30,
         0,
         {{ProbeStatus::Timeout, 0, true, alarm},
          {ProbeStatus::Timeout, 1, true, alarm},
          {ProbeStatus::Available, 2, false, CellTone::Up},
          {ProbeStatus::Timeout, 3, true, alarm}}},
        {"global once",
         1,
         -1,
         30,
         0,
         {{ProbeStatus::Timeout, 0, true, alarm},
          {ProbeStatus::Timeout, 30, false, warning},
          {ProbeStatus::Available, 60, false, CellTone::Up},
          {ProbeStatus::Timeout, 90, true, alarm}}},
        {"global after retries: the global period, also for a target with its own",
         2,
         -1,
         30,
         3600,
         {{ProbeStatus::Timeout, 0, false, warning},
          {ProbeStatus::Timeout, 89, false, warning},
          {ProbeStatus::Timeout, 3600, true, alarm}}},
        {"the target's once over the global every",
         0,
         1,
         30,
         0,
         {{ProbeStatus::Timeout, 0, true, alarm}, {ProbeStatus::Timeout, 30, false, warning}}},
        {"the target's every over the global once",
         1,
         0,
         30,
         0,
         {{ProbeStatus::Timeout, 0, true, alarm}, {ProbeStatus::Timeout, 30, true, alarm}}},
        {"the target's after retries over the global every",
         0,
         2,
         30,
         0,
         {{ProbeStatus::Timeout, 0, false, warning},
          {ProbeStatus::Timeout, 30, false, warning},
          {ProbeStatus::Timeout, 90, true, alarm}}},
        {"an override out of range takes the global mode",
         1,
         7,
         30,
         0,
         {{ProbeStatus::Timeout, 0, true, alarm}, {ProbeStatus::Timeout, 30, false, warning}}},
        {"a negative override other than -1 takes the global mode",
         1,
         -5,
         30,
         0,
         {{ProbeStatus::Timeout, 0, true, alarm}, {ProbeStatus::Timeout, 30, false, warning}}},
        {"an unknown global mode never alarms",
         5,
         -1,
         30,
         0,
         {{ProbeStatus::Timeout, 0, false, warning}, {ProbeStatus::Timeout, 100000, false, warning}}},
        {"refused and error never alarm, show the down colour and end the run",
         1,
         -1,
         30,
         0,
         {{ProbeStatus::Timeout, 0, true, alarm},
          {ProbeStatus::Refused, 1, false, CellTone::Down},
          {ProbeStatus::Timeout, 2, true, alarm},
          {ProbeStatus::Error, 3, false, CellTone::Down},
          {ProbeStatus::Timeout, 4, true, alarm}}},
        {"an unknown status has no colour and ends the run",
         1,
         -1,
         30,
         0,
         {{ProbeStatus::Timeout, 0, true, alarm},
          {kUnknown, 1, false, CellTone::Theme},
          {ProbeStatus::Timeout, 2, true, alarm}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Target target = targetOf("h", {"s"});
        target.alarmModeOverride = c.targetOverride;
        target.scanPeriod = c.ownScanPeriod;
        const std::vector<Target> targets = {target};
        MonitorBoard board;
        // The board is built once per case and not per step, since the timeout run being tested is
        // state that lives from one batch to the next.
        board.rebuild(targets, {});
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(testing::Message() << "result " << i << " at " << step.atSeconds << " s");
            const MonitorBoard::BatchOutcome outcome =
                board.applyResults(targets, {resultOf("h", "s", step.status, 3)},
                                   at(kStart + step.atSeconds, c.globalMode, c.periodSeconds));
            // Compares the whole list and not just whether it is empty, so a key reported twice or
            // for the wrong probe fails as well.
            EXPECT_EQ(outcome.newAlarmCells,
                      step.alarms ? std::vector<CellKey>{CellKey("h", "s")} : std::vector<CellKey>{});
            EXPECT_EQ(cellOf(board, 0, "s").tone, step.tone)
                << toneName(cellOf(board, 0, "s").tone) << " instead of " << toneName(step.tone);
            // The status is stored for each step, also where the tone stays the theme's, so a
            // missing colour does not mean a missing result.
            EXPECT_EQ(cellOf(board, 0, "s").status, step.status);
        }
    }
}

TEST(MonitorBoardTest, ResultsOutsideTheBoardOnlyBecomeTheLatest) {
    const std::vector<Target> targets = {targetOf("on", {"a"}), targetOf("off", {"a"}, false),
                                         targetOf("other", {"b"})};
    MonitorBoard board;
    board.rebuild(targets, {});
    const std::vector<ScanResult> batch = {
        resultOf("off", "a", ProbeStatus::Timeout),     // a disabled target
        resultOf("other", "a", ProbeStatus::Timeout),   // a target without that service
        resultOf("nobody", "a", ProbeStatus::Timeout),  // no such host
        resultOf("on", "zzz", ProbeStatus::Timeout),    // no such column
    };
    // All four results are timeouts under mode 0, where one shown timeout is enough to raise an
    // alarm. An empty outcome therefore means that none of them was judged at all.
    const MonitorBoard::BatchOutcome outcome = board.applyResults(targets, batch, at(kStart));
    EXPECT_TRUE(outcome.changed.empty());
    EXPECT_TRUE(outcome.newAlarmCells.empty());
    // No run may start either. A run begun here would carry an early start time into the moment
    // when the target is enabled or the service added.
    EXPECT_TRUE(board.alarms().firstTimeoutAt().empty());
    EXPECT_TRUE(board.alarms().alarmedCells().empty());
    // The four probes differ in host or service, so none replaces another and the latest results
    // hold as many entries as the batch.
    EXPECT_EQ(board.latestResults().size(), batch.size());
    for (const ScanResult& result : batch) {
        const ScanResult* latest = board.latestResult(result.hostname, result.svcName);
        ASSERT_NE(latest, nullptr) << result.hostname << " " << result.svcName;
        EXPECT_EQ(latest->status, ProbeStatus::Timeout);
    }
    // Target 1 does hold the service, so its cell exists and stays empty because the target is
    // disabled. Target 2 has a cell in that column too, but it is not held.
    EXPECT_FALSE(cellOf(board, 1, "a").hasResult);
    EXPECT_FALSE(cellOf(board, 2, "a").held);
    EXPECT_FALSE(cellOf(board, 2, "a").hasResult);
    EXPECT_FALSE(cellOf(board, 0, "a").hasResult);
    // With no result counted, the icon stays in the state of a board that has heard nothing yet,
    // in spite of four timeouts among the latest results.
    EXPECT_EQ(board.iconState(false), 1);
}

TEST(MonitorBoardTest, ADisabledTargetsCellAndRunStayAsTheyWere) {
    std::vector<Target> targets = {targetOf("h", {"s"})};
    MonitorBoard board;
    board.rebuild(targets, {});
    const CellKey key("h", "s");
    // Mode 1 is used throughout this test, because there a second alarm would reveal that the run
    // had been ended and begun anew.
    ASSERT_EQ(board.applyResults(targets, {resultOf("h", "s", ProbeStatus::Timeout)}, at(kStart, 1)).newAlarmCells,
              std::vector<CellKey>{key});

    // Switched off: a result neither shows nor ends the run.
    targets[0].enabled = false;
    // recount takes in the changed enabled flag without laying out rows again, so the cell keeps
    // its result and tone. This is the step a rebuild would hide, as a rebuild resets the tones.
    board.recount(targets);
    const MonitorBoard::BatchOutcome off =
        board.applyResults(targets, {resultOf("h", "s", ProbeStatus::Available, 4)}, at(kStart + 10, 1));
    EXPECT_TRUE(off.changed.empty());
    EXPECT_TRUE(off.newAlarmCells.empty());
    EXPECT_EQ(cellOf(board, 0, "s").status, ProbeStatus::Timeout);
    EXPECT_EQ(cellOf(board, 0, "s").tone, CellTone::Alarm);
    // Both halves of the bookkeeping must survive: the start of the run and the mark that it has
    // alarmed. Losing the mark alone would make once mode alarm again.
    EXPECT_EQ(board.alarms().firstTimeoutAt().at(key), kStart);
    EXPECT_EQ(board.alarms().alarmedCells().count(key), 1u);
    // The latest result moves on while the cell stands still, so the two disagree as long as the
    // target is off.
    EXPECT_EQ(board.latestResult("h", "s")->status, ProbeStatus::Available);

    // Switched on again: the run goes on, so once mode stays quiet.
    targets[0].enabled = true;
    board.recount(targets);
    const MonitorBoard::BatchOutcome on =
        board.applyResults(targets, {resultOf("h", "s", ProbeStatus::Timeout)}, at(kStart + 20, 1));
    // Had the answer at 10 s ended the run, this timeout would be the first of a new one and would
    // alarm. The empty list shows that it still belongs to the run begun at kStart.
    EXPECT_TRUE(on.newAlarmCells.empty());
    EXPECT_EQ(cellOf(board, 0, "s").tone, CellTone::Warning);
    EXPECT_EQ(board.alarms().firstTimeoutAt().at(key), kStart);
}

TEST(MonitorBoardTest, TwoResultsOfOneProbeInABatchEachCount) {
    const std::vector<Target> targets = {targetOf("h1", {"a", "b"})};
    struct Case {
        const char* what;
        std::int32_t mode;
        std::vector<ScanResult> batch;
        std::vector<CellKey> alarms;
        std::size_t changes;  // one entry per result that changed its cell
        CellTone tone;        // of the cell of probe a afterwards
    };
    const CellKey a("h1", "a");
    // In the first case the first timeout changes text and tone, the second raises another alarm
    // but leaves the cell as it was, and the answer of b is the second change. In once mode the
    // second timeout raises no alarm, yet it counts as a change because the tone drops from alarm
    // to warning. The outcome is thus a record of steps and not a comparison of before and after.
    const Case cases[] = {
        {"every: two alarms; the second timeout changes nothing more",
         0,
         {resultOf("h1", "a", ProbeStatus::Timeout), resultOf("h1", "a", ProbeStatus::Timeout),
          resultOf("h1", "b", ProbeStatus::Available, 2)},
         {a, a},
         2,
         CellTone::Alarm},
        {"once: one alarm, then the plain timeout colour",
         1,
         {resultOf("h1", "a", ProbeStatus::Timeout), resultOf("h1", "a", ProbeStatus::Timeout)},
         {a},
         2,
         CellTone::Warning},
        {"a timeout then an answer: the alarm stands, the cell ends up",
         0,
         {resultOf("h1", "a", ProbeStatus::Timeout), resultOf("h1", "a", ProbeStatus::Available, 1)},
         {a},
         2,
         CellTone::Up},
        {"no alarm",
         0,
         {resultOf("h1", "a", ProbeStatus::Available, 1), resultOf("h1", "b", ProbeStatus::Refused)},
         {},
         2,
         CellTone::Up},
        {"an empty batch", 0, {}, {}, 0, CellTone::Theme},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonitorBoard board;
        board.rebuild(targets, {});
        const MonitorBoard::BatchOutcome outcome = board.applyResults(targets, c.batch, at(kStart, c.mode));
        // The list keeps its duplicates: under mode 0 two timeouts of one probe give its key
        // twice, so a caller that wants each cell once has to reduce it.
        EXPECT_EQ(outcome.newAlarmCells, c.alarms);
        EXPECT_EQ(outcome.changed.size(), c.changes);
        EXPECT_EQ(cellOf(board, 0, "a").tone, c.tone) << toneName(cellOf(board, 0, "a").tone);
        // Must come before back(), which is undefined on an empty vector.
        if (c.batch.empty()) continue;
        // The cell and the latest result are those of the probe's last result.
        const ScanResult& last = c.batch.back();
        EXPECT_EQ(cellOf(board, 0, last.svcName).status, last.status);
        EXPECT_EQ(board.latestResult(last.hostname, last.svcName)->status, last.status);
    }
}

// --- What a batch reports ---------------------------------------------------

TEST(MonitorBoardTest, ABatchReportsTheCellsWhoseTextOrToneChanged) {
    // Sets the fields a cell does not show. The result is taken by value, so the shared constant
    // passed in stays unchanged.
    const auto scanned = [](ScanResult result, std::int64_t scannedAt, Protocol protocol, std::uint16_t port) {
        result.scannedAt = scannedAt;
        result.protocol = protocol;
        result.port = port;
        return result;
    };
    // Text and tone are separate because they change separately: another latency changes the text
    // alone, a pause can change the tone alone. With both false, the batch must report no entry at
    // all, not an entry with two false flags.
    struct Case {
        const char* what;
        std::vector<ScanResult> earlier;  // applied in a batch before
        bool earlierPaused;
        ScanResult result;
        std::int32_t mode;
        bool paused;
        bool text;  // the change reported; neither: none reported
        bool tone;
        // The tone after the batch, checked in each case, including those where nothing is
        // reported.
        CellTone shown;
        std::size_t alarms;
    };
    const ScanResult up5 = resultOf("h", "s", ProbeStatus::Available, 5);
    const ScanResult timeout = resultOf("h", "s", ProbeStatus::Timeout);
    // An unknown status as the first result changes the text but not the tone, since the empty
    // cell had the theme tone already; after an answer it changes both. Refused to error changes
    // the text alone, as both use the down tone. A pause alters what is shown and not what is
    // judged: the timeout still counts as one alarm but appears as a warning. On resuming, the
    // same timeout changes the tone back to alarm and leaves the text.
    const Case cases[] = {
        {"a first result", {}, false, up5, 0, false, true, true, CellTone::Up, 0},
        {"the same result again", {up5}, false, up5, 0, false, false, false, CellTone::Up, 0},
        {"the same result of a later scan, another port and protocol",
         {scanned(up5, 100, Protocol::TCP, 8000)},
         false,
         scanned(up5, 200, Protocol::HTTP, 80),
         0,
         false,
         false,
         false,
         CellTone::Up,
         0},
        {"another latency",
         {up5},
         false,
         resultOf("h", "s", ProbeStatus::Available, 6),
         0,
         false,
         true,
         false,
         CellTone::Up,
         0},
        {"no latency any more",
         {up5},
         false,
         resultOf("h", "s", ProbeStatus::Available),
         0,
         false,
         true,
         false,
         CellTone::Up,
         0},
        {"other details",
         {resultOf("h", "s", ProbeStatus::Available, 5, "x")},
         false,
         resultOf("h", "s", ProbeStatus::Available, 5, "y"),
         0,
         false,
         true,
         false,
         CellTone::Up,
         0},
        {"details gone",
         {resultOf("h", "s", ProbeStatus::Available, 5, "x")},
         false,
         up5,
         0,
         false,
         true,
         false,
         CellTone::Up,
         0},
        {"another status of the same colour",
         {resultOf("h", "s", ProbeStatus::Refused)},
         false,
         resultOf("h", "s", ProbeStatus::Error),
         0,
         false,
         true,
         false,
         CellTone::Down,
         0},
        {"another status and colour",
         {up5},
         false,
         resultOf("h", "s", ProbeStatus::Refused),
         0,
         false,
         true,
         true,
         CellTone::Down,
         0},
        {"a timeout of a run that has alarmed already",
         {timeout},
         false,
         timeout,
         1,
         false,
         false,
         true,
         CellTone::Warning,
         0},
        {"a timeout that alarms again", {timeout}, false, timeout, 0, false, false, false, CellTone::Alarm, 1},
        {"an unknown status as the first result",
         {},
         false,
         resultOf("h", "s", kUnknown),
         0,
         false,
         true,
         false,
         CellTone::Theme,
         0},
        {"an unknown status after an answer",
         {up5},
         false,
         resultOf("h", "s", kUnknown),
         0,
         false,
         true,
         true,
         CellTone::Theme,
         0},
        {"paused: an alarm shows in the plain timeout colour",
         {},
         false,
         timeout,
         0,
         true,
         true,
         true,
         CellTone::Warning,
         1},
        {"paused: an alarmed cell turns plain", {timeout}, false, timeout, 0, true, false, true, CellTone::Warning, 1},
        {"resumed: the next alarm shows again", {timeout}, true, timeout, 0, false, false, true, CellTone::Alarm, 1},
        {"paused: an answer shows as always", {}, false, up5, 0, true, true, true, CellTone::Up, 0},
    };
    const std::vector<Target> targets = {targetOf("h", {"s"})};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonitorBoard board;
        board.rebuild(targets, {});
        // Cases without an earlier result pass an empty batch here, which leaves the cell blank.
        // The mode is the same in both batches; only the pause can differ.
        board.applyResults(targets, c.earlier, at(kStart, c.mode, 30, c.earlierPaused));
        const MonitorBoard::BatchOutcome outcome =
            board.applyResults(targets, {c.result}, at(kStart + 1, c.mode, 30, c.paused));
        // The size is asserted first because the next lines read entry 0, which would not exist in
        // an empty list.
        if (c.text || c.tone) {
            ASSERT_EQ(outcome.changed.size(), 1u);
            EXPECT_EQ(outcome.changed[0].text, c.text);
            EXPECT_EQ(outcome.changed[0].tone, c.tone);
        } else {
            EXPECT_TRUE(outcome.changed.empty());
        }
        EXPECT_EQ(cellOf(board, 0, "s").tone, c.shown) << toneName(cellOf(board, 0, "s").tone);
        // The alarms are counted apart from the reported changes: a repeated timeout under mode 0
        // gives an alarm with no change, and a paused one gives an alarm in a cell that looks
        // plain.
        EXPECT_EQ(outcome.newAlarmCells.size(), c.alarms);
        // What the cell shows is the result's, whether reported or not.
        EXPECT_EQ(cellOf(board, 0, "s").status, c.result.status);
        EXPECT_EQ(cellOf(board, 0, "s").latencyMs, c.result.latencyMs);
        EXPECT_EQ(cellOf(board, 0, "s").details, c.result.details);
    }
}

TEST(MonitorBoardTest, AChangeNamesItsRowGridColumnTargetAndService) {
    // The groups turn the order round, so y is shown above x although x is target 0. The columns
    // still follow the list and not the rows: x gives a and b, then y adds c.
    const std::vector<Target> targets = {targetOf("x", {"a", "b"}, true, "g2"), targetOf("y", {"c", "b"}, true, "g1")};
    for (const bool uptime : {false, true}) {
        SCOPED_TRACE(uptime ? "with the uptime column" : "without it");
        MonitorBoard board;
        MonitorBoard::Layout layout = grouped();
        layout.uptimeColumn = uptime;
        board.rebuild(targets, layout);
        // [g1] y [g2] x; the columns a, b, c.
        ASSERT_EQ(rowsOf(board, targets), std::vector<std::string>({"[g1]", "y", "[g2]", "x"}));
        const MonitorBoard::BatchOutcome outcome = board.applyResults(
            targets, {resultOf("x", "b", ProbeStatus::Available, 1), resultOf("y", "c", ProbeStatus::Refused)},
            at(kStart));
        ASSERT_EQ(outcome.changed.size(), 2u);
        // The first service column. b is service 1 and lands in grid column 3, or 4 with the
        // uptime column; c is service 2 and lands in 4 or 5. The service index itself does not
        // move, so the two numbers must not be exchanged.
        const std::uint32_t first = uptime ? 3 : 2;
        // The changes come in the order of the batch and not of the rows: x in row 3 is reported
        // before y in row 1.
        EXPECT_EQ(outcome.changed[0].row, 3u);
        EXPECT_EQ(outcome.changed[0].column, first + 1);
        EXPECT_EQ(outcome.changed[0].target, 0u);
        EXPECT_EQ(outcome.changed[0].service, 1u);
        EXPECT_EQ(outcome.changed[1].row, 1u);
        EXPECT_EQ(outcome.changed[1].column, first + 2);
        EXPECT_EQ(outcome.changed[1].target, 1u);
        EXPECT_EQ(outcome.changed[1].service, 2u);
    }
}

// --- Tones of a repaint -----------------------------------------------------

TEST(MonitorBoardTest, SettledTonesAreThePlainColoursOfTheShownResults) {
    // The four services of the first target cover an alarm, an answer, no result and an unknown
    // status. The second target is there to be switched off.
    std::vector<Target> targets = {targetOf("on", {"a", "b", "c", "d"}), targetOf("off", {"a"})};
    MonitorBoard board;
    // Gives the second target an available result before it is disabled. Its cell therefore has
    // something to colour, and the theme tone expected later comes from the switch and not from an
    // empty cell.
    board.loadResults({resultOf("off", "a", ProbeStatus::Available, 1)});
    board.rebuild(targets, {});
    board.applyResults(targets,
                       {resultOf("on", "a", ProbeStatus::Timeout), resultOf("on", "b", ProbeStatus::Available, 1),
                        resultOf("on", "d", kUnknown)},
                       at(kStart));
    // The alarm tone has to be there first, or the change to the plain warning tone would prove
    // nothing.
    ASSERT_EQ(cellOf(board, 0, "a").tone, CellTone::Alarm);
    targets[1].enabled = false;
    board.recount(targets);

    // Works from the results in the cells and the current enabled flags. No new timeout is judged,
    // which is why the alarm tone cannot come out of it.
    board.settleTones(targets);
    const std::pair<std::pair<std::size_t, const char*>, CellTone> cases[] = {
        {{0, "a"}, CellTone::Warning},                               // an alarm shows the plain timeout colour
        {{0, "b"}, CellTone::Up},      {{0, "c"}, CellTone::Theme},  // no result
        {{0, "d"}, CellTone::Theme},                                 // an unknown status
        {{1, "a"}, CellTone::Theme},                                 // a disabled target
        {{1, "b"}, CellTone::Theme},                                 // a service the target does not hold
    };
    for (const auto& [cell, tone] : cases) {
        EXPECT_EQ(cellOf(board, cell.first, cell.second).tone, tone)
            << cell.first << " " << cell.second << ": " << toneName(cellOf(board, cell.first, cell.second).tone);
    }
    // The bookkeeping is left alone.
    EXPECT_EQ(board.alarms().firstTimeoutAt().count(CellKey("on", "a")), 1u);

    // Puts the cells back to the theme tone but leaves their results, so what follows can change
    // the tone without changing the text.
    board.clearTones();
    for (const auto& [cell, tone] : cases) EXPECT_EQ(cellOf(board, cell.first, cell.second).tone, CellTone::Theme);
    // A result that reads as before now brings its colour back.
    const MonitorBoard::BatchOutcome outcome =
        board.applyResults(targets, {resultOf("on", "b", ProbeStatus::Available, 1)}, at(kStart + 1));
    // The same status and latency as before leave the text alone, and the tone goes from theme to
    // up. The change must still be reported, or the cell would stay uncoloured until its result
    // differed.
    ASSERT_EQ(outcome.changed.size(), 1u);
    EXPECT_FALSE(outcome.changed[0].text);
    EXPECT_TRUE(outcome.changed[0].tone);
}

TEST(MonitorBoardTest, ARebuildKeepsTheLatestResultsAndTheRuns) {
    const std::vector<Target> targets = {targetOf("h", {"s"})};
    MonitorBoard board;
    board.rebuild(targets, {});
    // Mode 1 again, so that the quiet batches after the rebuilds show the run to be the same one.
    ASSERT_EQ(
        board.applyResults(targets, {resultOf("h", "s", ProbeStatus::Timeout)}, at(kStart, 1)).newAlarmCells.size(),
        1u);

    board.rebuild(targets, {});
    EXPECT_TRUE(cellOf(board, 0, "s").hasResult);
    EXPECT_EQ(cellOf(board, 0, "s").status, ProbeStatus::Timeout);
    // The rebuild brings back the result and not its tone. The colour returns with the next batch
    // or when the tones are settled.
    EXPECT_EQ(cellOf(board, 0, "s").tone, CellTone::Theme);
    EXPECT_TRUE(board.applyResults(targets, {resultOf("h", "s", ProbeStatus::Timeout)}, at(kStart + 30, 1))
                    .newAlarmCells.empty());

    // Nor does a rebuild from other latest results (an import) end the run.
    board.loadResults({});
    // The latest results are empty now, so the cell loses its result. The runs are kept apart from
    // them and do not notice.
    board.rebuild(targets, {});
    EXPECT_FALSE(cellOf(board, 0, "s").hasResult);
    EXPECT_TRUE(board.applyResults(targets, {resultOf("h", "s", ProbeStatus::Timeout)}, at(kStart + 60, 1))
                    .newAlarmCells.empty());
    // The start is still the time of the very first timeout, not of the one at 30 or 60 s, so
    // after-retries mode would measure from there.
    EXPECT_EQ(board.alarms().firstTimeoutAt().at(CellKey("h", "s")), kStart);
}

// --- The icon state ---------------------------------------------------------

TEST(MonitorBoardTest, IconStateFollowsTheResultsOfEnabledTargetsAndTheirServices) {
    // State 1 means that no result counts, 2 that those which count are all available, and 3 that
    // at least one is not.
    struct Case {
        const char* what;
        std::vector<Target> targets;
        std::vector<ScanResult> results;
        std::int32_t state;
    };
    // Missing results do not hold the icon back: one answer out of two services gives 2. A result
    // counts only through an enabled target that holds its service, so a disabled target, a
    // dropped service or a removed host gives 1. In the last case three targets are named a and
    // the result belongs to the third; a search by host name that stopped at the first, which has
    // only ssh, would miss it and give 1.
    const Case cases[] = {
        {"no targets", {}, {}, 1},
        {"no results yet", {targetOf("a", {"ssh"})}, {}, 1},
        {"a timeout", {targetOf("a", {"ssh"})}, {resultOf("a", "ssh", ProbeStatus::Timeout)}, 3},
        {"all available",
         {targetOf("a", {"ssh", "web"}), targetOf("b", {"ssh"})},
         {resultOf("a", "ssh", ProbeStatus::Available), resultOf("a", "web", ProbeStatus::Available),
          resultOf("b", "ssh", ProbeStatus::Available)},
         2},
        {"some results missing, the rest available",
         {targetOf("a", {"ssh", "web"})},
         {resultOf("a", "web", ProbeStatus::Available)},
         2},
        {"mixed",
         {targetOf("a", {"ssh"}), targetOf("b", {"ssh", "web"})},
         {resultOf("a", "ssh", ProbeStatus::Available), resultOf("b", "ssh", ProbeStatus::Available),
          resultOf("b", "web", ProbeStatus::Refused)},
         3},
        {"an error", {targetOf("a", {"ssh"})}, {resultOf("a", "ssh", ProbeStatus::Error)}, 3},
        {"an unknown status", {targetOf("a", {"ssh"})}, {resultOf("a", "ssh", kUnknown)}, 3},
        {"only a disabled target has results",
         {targetOf("a", {"ssh"}, false)},
         {resultOf("a", "ssh", ProbeStatus::Timeout)},
         1},
        {"a disabled target's timeout does not count",
         {targetOf("a", {"ssh"}, false), targetOf("b", {"ssh"})},
         {resultOf("a", "ssh", ProbeStatus::Timeout), resultOf("b", "ssh", ProbeStatus::Available)},
         2},
        {"a service the target no longer has",
         {targetOf("a", {"web"})},
         {resultOf("a", "ssh", ProbeStatus::Timeout)},
         1},
        {"a removed target", {targetOf("b", {"ssh"})}, {resultOf("a", "ssh", ProbeStatus::Timeout)}, 1},
        {"a later result of a probe replaces its earlier one",
         {targetOf("a", {"ssh"})},
         {resultOf("a", "ssh", ProbeStatus::Timeout), resultOf("a", "ssh", ProbeStatus::Available)},
         2},
        {"an earlier answer replaced by a timeout",
         {targetOf("a", {"ssh"})},
         {resultOf("a", "ssh", ProbeStatus::Available), resultOf("a", "ssh", ProbeStatus::Timeout)},
         3},
        {"two targets of one host name both count",
         {targetOf("a", {"ssh"}), targetOf("a", {"ssh"}, false), targetOf("a", {"web"})},
         {resultOf("a", "web", ProbeStatus::Refused)},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Results arriving in a batch, and the same results loaded before a
        // rebuild, give one state.
        MonitorBoard arriving;
        arriving.rebuild(c.targets, {});
        arriving.applyResults(c.targets, c.results, at(100));
        EXPECT_EQ(arriving.iconState(false), c.state);
        // With true as argument the answer is 4 whatever the results say, also for a board without
        // targets.
        EXPECT_EQ(arriving.iconState(true), 4);

        MonitorBoard loaded;
        // A list with two results of one probe is loaded as it stands, so loading has to let the
        // later one win just as a batch does.
        loaded.loadResults(c.results);
        loaded.rebuild(c.targets, {});
        EXPECT_EQ(loaded.iconState(false), c.state);

        // And one result a batch.
        MonitorBoard stepwise;
        stepwise.rebuild(c.targets, {});
        // Feeding the results one at a time exercises the running count: an available result after
        // a timeout must take the timeout back out of it, or the state would stay at 3.
        for (const ScanResult& result : c.results) stepwise.applyResults(c.targets, {result}, at(100));
        EXPECT_EQ(stepwise.iconState(false), c.state);
    }
}

TEST(MonitorBoardTest, IconStateFollowsATargetSwitchedOffWithoutARebuild) {
    std::vector<Target> targets = {targetOf("a", {"ssh"}), targetOf("b", {"ssh"})};
    MonitorBoard board;
    board.rebuild(targets, {});
    board.applyResults(
        targets, {resultOf("a", "ssh", ProbeStatus::Timeout), resultOf("b", "ssh", ProbeStatus::Available)}, at(100));
    ASSERT_EQ(board.iconState(false), 3);
    targets[0].enabled = false;
    // Disabling a removes its timeout from the count and leaves the answer of b, hence 2. Enabling
    // it again brings the timeout back from the stored results, with no new scan needed.
    board.recount(targets);
    EXPECT_EQ(board.iconState(false), 2);
    targets[0].enabled = true;
    board.recount(targets);
    EXPECT_EQ(board.iconState(false), 3);

    // Results arriving after the switch count from what the recount found.
    board.applyResults(targets, {resultOf("a", "ssh", ProbeStatus::Available)}, at(101));
    EXPECT_EQ(board.iconState(false), 2);
    targets[1].enabled = false;
    board.recount(targets);
    // The refusal belongs to a disabled target and must not enter the count, so the answer of a
    // alone still gives 2.
    board.applyResults(targets, {resultOf("b", "ssh", ProbeStatus::Refused)}, at(102));
    EXPECT_EQ(board.iconState(false), 2);

    // The stored results, loaded again with the switch, are what counts.
    board.loadResults({resultOf("a", "ssh", ProbeStatus::Error)});
    // No rebuild happens here, so the recount itself has to pick up the newly loaded results. With
    // an empty list nothing is left to count and the state falls to 1.
    board.recount(targets);
    EXPECT_EQ(board.iconState(false), 3);
    board.loadResults({});
    board.recount(targets);
    EXPECT_EQ(board.iconState(false), 1);
}

// The function is called without a board, so the window depends on the mode and the given time
// alone.
TEST(MonitorBoardTest, TheUptimeWindowFollowsTheMode) {
    // Mode 1 reaches back 86400 s, one day, and mode 2 reaches back 604800 s, seven days. Mode 0
    // gives a start of 0, and so do values outside the known modes, negative ones included, so an
    // odd stored setting yields the same start as mode 0.
    constexpr std::int64_t now = 1'700'000'000;
    const std::pair<std::int32_t, std::int64_t> cases[] = {
        {0, 0}, {1, now - 86400}, {2, now - 604800}, {3, 0}, {-1, 0}, {7, 0},
    };
    for (const auto& [mode, since] : cases) EXPECT_EQ(MonitorBoard::uptimeSince(mode, now), since) << mode;
}

}  // namespace
