// ctest-labels: gui
// The main window's grid, built for real under Xvfb with a held sensor (no
// result arrives unless the test applies it), a recording desktop and its
// clock: what the grid shows of the board (columns, header rows, cell
// texts), the stripes, shades and fonts, header clicks, the uptime column and
// its reload schedule, the context menu; then the results as they arrive: a
// result's way to its cell's text and colour, dimmed while paused, the alarm
// settings and the clock handed to the rule, the sound and the notification,
// the repaint of a batch on screen, and the whole road against loopback
// servers. Which rows, cells, changes and alarms there are is the board's and
// the rule's, tested without a window.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/notifmsg.h>
#include <wx/weakref.h>

#include "app/MainWindow.h"
#include "app/command_ids.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "core/translate_format.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MainWindowInspector.h"
#include "tests/support/ClosedTcpPort.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/FakeSensor.h"
#include "tests/support/GuiTest.h"
#include "tests/support/NeverAcceptingListener.h"
#include "tests/support/TcpTestListener.h"
#include "tests/support/TestEnvironment.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/colour_functions.h"
#include "ui/toolkit/resource_paths.h"
#include "ui/toolkit/text_measure.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"

using qv::test::pumpUntil;

namespace {

// Looks the text up in whatever language is loaded at that moment, so an expected text in these
// tests follows the language files and needs no change when a wording does. It converts nothing
// else: texts with numbers or names filled in go through qv::translateFormatWx.
wxString tr(const char* key) { return Translator::instance().translateWx(key); }

Target makeTarget(const std::string& host, const std::string& group, const std::vector<std::string>& services,
                  bool enabled = true) {
    Target target;
    target.hostname = host;
    target.ipAddress = "10.0.0." + std::to_string(host.size());
    target.group = group;
    target.enabled = enabled;
    std::uint16_t port = 8000;
    for (const std::string& name : services) target.services.push_back(Service(name, Protocol::TCP, port++, false));
    return target;
}

// The store is a singleton and outlives a test. Targets left in it would shift the indices that
// the next test expects from rowMap(). Removing index 0 until nothing is left works because the
// rest move up.
void emptyTheStore() {
    TargetStore& store = TargetStore::instance();
    while (!store.targets().empty()) store.removeTarget(0);
}

// The port stays 8000 even for a target's second service, which makeTarget puts on 8001. Tests
// that feed results for such a service, like "b" of h1, count on its being found without the port.
// scannedAt keeps its default here; tests that save a result in the database, or care about its
// time, set it themselves.
ScanResult resultOf(const std::string& host, const std::string& service, ProbeStatus status,
                    std::int64_t latencyMs = -1, const std::string& details = {}) {
    ScanResult result;
    result.hostname = host;
    result.svcName = service;
    result.protocol = Protocol::TCP;
    result.port = 8000;
    result.status = status;
    result.latencyMs = latencyMs;
    result.details = details;
    return result;
}

// A test first fills the store and the settings, then calls openWindow(), and from there feeds
// results through applyScanResults or changes a setting and refreshes. With the settings of SetUp
// a row has the host in column 0, the address in column 1 and its services from column 2 on;
// turning on the uptime column moves the services to column 3.
class MainWindowGridTest : public qv::test::MainWindowFixture {
protected:
    void SetUp() override {
        // A failed base setup ends this one here, before config and sensor are used.
        ASSERT_NO_FATAL_FAILURE(MainWindowFixture::SetUp());
        // Known starting values, so that a test names just the settings it is about. The alarm
        // mode and the notifications are not among them: a test that counts alarms sets the mode
        // itself.
        config->setUptimeMode(0);
        config->setShowGroups(false);
        config->setThemeColorsOnly(false);
        config->setLargeText(false);
        sensor->hold();  // no probe ends while the test looks
    }

    void TearDown() override {
        // The window goes first, while the store still has its targets. closeWindow() leaves the
        // sensor held when there was a window, so the sensor is released once more afterwards, and
        // the store is emptied last.
        closeWindow();
        sensor->release();
        emptyTheStore();
    }

    void openDatabase() { openDatabaseFile("grid"); }

    MainWindow& openWindow() {
        // This hides the fixture's own openWindow and adds the rebuild that brings the store into
        // the grid. Targets, settings and saved scan results therefore have to be in place before
        // the call; what changes later needs a refresh or a batch of results.
        MainWindow& frame = MainWindowFixture::openWindow();
        frame.refreshGrid(true);
        return frame;
    }

    void closeWindow() {
        // Without a window there is nothing to stop, and the sensor is left as it is. That makes
        // the call harmless in TearDown for a test that closed its window or did not get as far as
        // opening one.
        if (window == nullptr) return;
        // The engine's stop waits for the probes inside the sensor.
        sensor->release();
        MainWindowFixture::closeWindow();
        // Held again, so that a window opened later in the same test starts under the same
        // condition as the first.
        sensor->hold();
    }

    // Dereferenced without a check: valid just while a window is open.
    wxCellViewDefaultDataSource& source() { return *gridSource(); }

    std::vector<wxString> titles() {
        std::vector<wxString> out;
        for (std::uint32_t c = 0; c < source().getColumnCount(); ++c) out.push_back(source().getColumnTitle(c));
        return out;
    }
    std::vector<wxString> column(std::uint32_t c) {
        // Read from top to bottom as shown, header rows included, so with groups on the result has
        // more entries than there are targets.
        std::vector<wxString> out;
        for (std::uint32_t r = 0; r < source().getRowCount(); ++r) out.push_back(source().getCellText(r, c));
        return out;
    }
    std::vector<wxString> row(std::uint32_t r) {
        std::vector<wxString> out;
        for (std::uint32_t c = 0; c < source().getColumnCount(); ++c) out.push_back(source().getCellText(r, c));
        return out;
    }

    // A click on a header column, as the header does it: sort, then the event.
    void clickHeader(std::uint32_t c, std::int32_t order) {
        // The source sorts its rows first; the event then lets the window put the groups back in
        // order and renew its row map. ProcessEvent runs the handlers before it returns, so a test
        // can look at the grid right after the click. The event carries the column but not the
        // order. In the tests below order 1 is ascending and 2 descending.
        source().sort(c, order);
        wxCommandEvent event(wxEVT_CELLVIEW_COLUMN_SORTED, qv::kIdGrid);
        event.SetEventObject(grid());
        event.SetInt(static_cast<int>(c));
        grid()->GetEventHandler()->ProcessEvent(event);
    }
};

// --- Columns, rows and the row map -----------------------------------------

TEST_F(MainWindowGridTest, GroupsOnGiveSortedHeadersThenUngroupedLast) {
    // Which rows there are, in which order, is the board's; here the setting
    // reaches it and the grid writes the header rows.
    config->setShowGroups(true);
    // The indices in the store follow the order of adding: b1 is 0, u1 is 1, a1 is 2, u2 is 3 and
    // b2 is 4. The expected row maps are made of these numbers, with -1 for a header row.
    TargetStore& store = TargetStore::instance();
    store.addTarget(makeTarget("b1", "b", {"svc"}));
    store.addTarget(makeTarget("u1", "", {"svc"}));
    store.addTarget(makeTarget("a1", "a", {"svc"}));
    store.addTarget(makeTarget("u2", "", {"svc"}));
    store.addTarget(makeTarget("b2", "b", {"svc"}));
    openWindow();

    const wxString ungrouped = tr("target.group_ungrouped");
    EXPECT_EQ(column(0), std::vector<wxString>({"a", "a1", "b", "b1", "b2", ungrouped, "u1", "u2"}));
    EXPECT_EQ(rowMap(), std::vector<std::int32_t>({-1, 2, -1, 0, 4, -1, 1, 3}));
    // The eight rows are 0 to 7, so 8 is the first one past the end. Both sides out of range give
    // -1, the same value as a header row, and a caller has to test for it before indexing the
    // store.
    EXPECT_EQ(window->targetIndexForRow(-1), -1);
    EXPECT_EQ(window->targetIndexForRow(8), -1);
    // A header row has only its first cell.
    EXPECT_EQ(row(0), std::vector<wxString>({"a", "", ""}));
    EXPECT_EQ(row(5), std::vector<wxString>({ungrouped, "", ""}));

    // Without headers the hosts still stand in the order of their groups, a, b, then ungrouped;
    // the row map loses its -1 entries and nothing else.
    config->setShowGroups(false);
    window->refreshGrid(false);
    EXPECT_EQ(column(0), std::vector<wxString>({"a1", "b1", "b2", "u1", "u2"}));
    EXPECT_EQ(rowMap(), std::vector<std::int32_t>({2, 0, 4, 1, 3}));
}

// The columns are the union of the services over the targets, in the order in which they first
// appear: web and dns from h1, ssh from h2, ntp from h3. The disabled h3 adds its column like the
// others, and a second "dns" or "web" adds none.
TEST_F(MainWindowGridTest, ServiceColumnsComeInFirstSeenOrderWithTheirCellTexts) {
    openDatabase();
    TargetStore& store = TargetStore::instance();
    store.addTarget(makeTarget("h1", "", {"web", "dns"}));
    store.addTarget(makeTarget("h2", "", {"dns", "ssh"}));
    store.addTarget(makeTarget("h3", "", {"ntp", "web"}, false));
    ScanResult up = resultOf("h1", "web", ProbeStatus::Available, 12);
    up.scannedAt = desktop->now;
    // Saved before the window opens: the grid takes the text of this cell from the database when
    // it is built, since the held sensor brings no result of its own.
    ASSERT_TRUE(database->saveScanResult(up));
    openWindow();

    EXPECT_EQ(titles(),
              std::vector<wxString>({tr("main.col_host_name"), tr("main.col_ip_address"), "web", "dns", "ssh", "ntp"}));
    for (std::uint32_t c = 0; c < source().getColumnCount(); ++c) {
        // The two fixed columns have alignment 0 and can be sorted; service columns have alignment
        // 1 and cannot.
        EXPECT_EQ(source().getColumnAlignment(c), c < 2 ? 0 : 1) << c;
        EXPECT_EQ(source().isColumnSortable(c), c < 2) << c;
    }
    const wxString none = tr("common.none");
    const wxString na = tr("common.not_available");
    // Two kinds of empty cell are kept apart. h1 has dns but no result for it yet, which reads as
    // not available; it has no ssh and no ntp at all, which reads as none.
    EXPECT_EQ(row(0), std::vector<wxString>({"h1", "10.0.0.2", window->resultCellText(up), na, none, none}));
    EXPECT_EQ(row(1), std::vector<wxString>({"h2", "10.0.0.2", none, na, na, none}));
    EXPECT_EQ(row(2),
              std::vector<wxString>({"h3 " + tr("target.monitoring_disabled"), "10.0.0.2", na, none, none, na}));
}

TEST_F(MainWindowGridTest, ServiceNamedLikeAFixedTitleKeepsItsOwnColumn) {
    config->setUptimeMode(1);
    const std::string host = tr("main.col_host_name").utf8_string();
    const std::string uptime = tr("main.col_uptime").utf8_string();
    // Three services, but two names: the repeated one shares a column. The service columns start
    // at 3, behind host, address and uptime, so the grid must not look up a service column by its
    // title alone: it would hit one of the fixed columns of the same name.
    TargetStore::instance().addTarget(makeTarget("h1", "", {host, uptime, host}));
    openWindow();
    EXPECT_EQ(titles(),
              std::vector<wxString>({tr("main.col_host_name"), tr("main.col_ip_address"), tr("main.col_uptime"),
                                     wxString::FromUTF8(host), wxString::FromUTF8(uptime)}));
    EXPECT_EQ(window->firstServiceColumn(), 3u);
}

// The uptime column sits between the address and the services, so switching it on moves the first
// service from 2 to 3. Code that needs a service's column has to go through firstServiceColumn()
// instead of a fixed number.
TEST_F(MainWindowGridTest, UptimeColumnFollowsTheUptimeMode) {
    TargetStore::instance().addTarget(makeTarget("h1", "", {"svc"}));
    openWindow();
    EXPECT_EQ(window->firstServiceColumn(), 2u);
    EXPECT_EQ(titles(), std::vector<wxString>({tr("main.col_host_name"), tr("main.col_ip_address"), "svc"}));

    config->setUptimeMode(2);
    window->refreshGrid(true);
    EXPECT_EQ(window->firstServiceColumn(), 3u);
    EXPECT_EQ(titles(), std::vector<wxString>(
                            {tr("main.col_host_name"), tr("main.col_ip_address"), tr("main.col_uptime"), "svc"}));
    EXPECT_EQ(source().getColumnAlignment(2), 1);
    EXPECT_FALSE(source().isColumnSortable(2));
    // No database is open in this test, so there is no history to compute an uptime from.
    EXPECT_EQ(row(0)[2], tr("common.not_available"));
}

// --- Colours and fonts ------------------------------------------------------

TEST_F(MainWindowGridTest, RowsAreStripedAndShadedByColumn) {
    config->setShowGroups(true);
    // Enough columns that 2 x column passes every channel: it stops at 0.
    std::vector<std::string> services;
    // With the two fixed columns this makes 142 columns, the last being 141. Its shade would take
    // 282 from red and green, more than the 255 a channel can hold.
    for (int i = 0; i < 140; ++i) services.push_back("s" + std::to_string(i));
    TargetStore& store = TargetStore::instance();
    store.addTarget(makeTarget("a1", "a", services));
    store.addTarget(makeTarget("a2", "a", {"s0"}, false));
    store.addTarget(makeTarget("b1", "b", {"s0"}));
    openWindow();
    Theme* theme = themes->currentTheme();
    ASSERT_EQ(rowMap(), std::vector<std::int32_t>({-1, 0, 1, -1, 2}));

    // Red and green lose two steps per column and blue stays: column 6 is 12 darker in both,
    // column 100 is 200 darker. The max keeps a negative number out of the colour channel.
    const auto shaded = [](const wxColour& c, int column) {
        return wxColour(std::max(0, c.Red() - 2 * column), std::max(0, c.Green() - 2 * column), c.Blue());
    };
    // Target rows count 0, 1, 2 across the headers.
    const struct {
        std::uint32_t row;
        wxColour colour;
        bool enabled;
    } targets[] = {{1, theme->getRowBackground(), true},
                   {2, theme->getAlternateRowBackground(), false},
                   {4, theme->getRowBackground(), true}};
    // The stripe follows the number of target rows above, not the row number. Rows 1, 2 and 4 are
    // targets 0, 1 and 2 and so get plain, alternate, plain; the header in row 3 does not count.
    for (const auto& t : targets) {
        for (std::uint32_t c : {0u, 1u, 6u, 100u, 141u}) {
            SCOPED_TRACE(testing::Message() << "row " << t.row << " column " << c);
            const wxColour background = shaded(t.colour, static_cast<int>(c));
            EXPECT_EQ(source().getCellBackground(t.row, c), background);
            // The text colour is derived from the shaded background, not from the stripe: contrast
            // for a monitored target, shade for a disabled one. A change of the background has to
            // bring the text colour with it.
            EXPECT_EQ(source().getCellTextColour(t.row, c), t.enabled ? contrast(background) : shade(background));
        }
    }
    // A fixed number beside the formula above, which would repeat a mistake made in both places.
    EXPECT_EQ(source().getCellBackground(1, 141).Red(), 0);
    // Header rows have one colour across the row: the shading by column does not apply to them.
    for (std::uint32_t r : {0u, 3u}) {
        for (std::uint32_t c : {0u, 5u, 141u}) {
            EXPECT_EQ(source().getCellBackground(r, c), theme->getGroupRowBackground());
            EXPECT_EQ(source().getCellTextColour(r, c), theme->getGroupRowText());
        }
    }
    EXPECT_EQ(grid()->getHoverColour(), theme->getHoverRowBackground());
}

TEST_F(MainWindowGridTest, LargeTextIsOneStepLargerOnceAndHeadersAreBold) {
    config->setShowGroups(true);
    config->setLargeText(true);
    TargetStore::instance().addTarget(makeTarget("a1", "a", {"svc"}));
    openWindow();
    const wxFont gridFont = grid()->GetFont();
    // The larger font is worked out from the grid's own font. That font must stay as it is: if the
    // enlarged one were set on the grid, the next applyFonts() would enlarge it again.
    const wxFont large = gridFont.Larger();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(source().getCellFont(1, 0).GetFractionalPointSize(), large.GetFractionalPointSize());
        EXPECT_EQ(source().getCellFont(1, 2).GetWeight(), large.GetWeight());
        EXPECT_EQ(source().getCellFont(0, 0).GetWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_EQ(source().getCellFont(0, 0).GetFractionalPointSize(), large.GetFractionalPointSize());
        // Called at the end of a pass, so the second pass looks at the fonts after a repeated call
        // and finds the same sizes as the first.
        window->applyFonts();
    }
    EXPECT_EQ(grid()->GetFont(), gridFont);
    // Columns fit their content.
    EXPECT_GE(source().getColumnWidth(0), measureTextWidth("a1", large));

    // Going back works without a rebuild, because the cells take their size from the unchanged
    // font of the grid.
    config->setLargeText(false);
    window->applyFonts();
    EXPECT_EQ(source().getCellFont(1, 0).GetFractionalPointSize(), gridFont.GetFractionalPointSize());
}

// --- Sorting ----------------------------------------------------------------

TEST_F(MainWindowGridTest, HeaderSortRegroupsAndMapsRowsByKeyNotText) {
    config->setShowGroups(true);
    TargetStore& store = TargetStore::instance();
    // A group named like a host of another group, and a disabled target.
    store.addTarget(makeTarget("alpha", "zeta", {"svc"}));
    // Indices in the store: alpha 0, mike 1, delta 2, kilo 3, bravo 4. The text "alpha" stands in
    // column 0 twice, as a header and as a host in zeta, so rows matched by their text after a
    // sort could be mixed up.
    store.addTarget(makeTarget("mike", "alpha", {"svc"}));
    store.addTarget(makeTarget("delta", "alpha", {"svc"}, false));
    store.addTarget(makeTarget("kilo", "", {"svc"}));
    store.addTarget(makeTarget("bravo", "zeta", {"svc"}));
    openWindow();
    const wxString disabled = " " + tr("target.monitoring_disabled");
    const wxString ungrouped = tr("target.group_ungrouped");
    ASSERT_EQ(column(0), std::vector<wxString>(
                             {"alpha", "mike", "delta" + disabled, "zeta", "alpha", "bravo", ungrouped, "kilo"}));

    struct Case {
        std::int32_t order;
        std::vector<wxString> hosts;
        std::vector<std::int32_t> map;
    };
    // The order of the hosts turns within a group, while the groups themselves stay alpha, zeta,
    // ungrouped in both directions. Descending puts bravo (4) before alpha (0) in zeta; ascending
    // puts delta (2) before mike (1) in alpha. Headers stay on top of their group at rows 0, 3 and
    // 6.
    const Case cases[] = {
        {2,
         {"alpha", "mike", "delta" + disabled, "zeta", "bravo", "alpha", ungrouped, "kilo"},
         {-1, 1, 2, -1, 4, 0, -1, 3}},
        {1,
         {"alpha", "delta" + disabled, "mike", "zeta", "alpha", "bravo", ungrouped, "kilo"},
         {-1, 2, 1, -1, 0, 4, -1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        clickHeader(0, c.order);
        EXPECT_EQ(column(0), c.hosts);
        EXPECT_EQ(rowMap(), c.map);
        EXPECT_EQ(MainWindowInspector::sortColumn(*window), 0);
        EXPECT_EQ(MainWindowInspector::sortOrder(*window), c.order);
        // Every target row still has its own cells and colours.
        for (std::uint32_t r = 0; r < rowMap().size(); ++r) {
            const std::int32_t index = rowMap()[r];
            if (index < 0) continue;
            const Target& target = store.targets()[static_cast<std::size_t>(index)];
            // StartsWith, because a disabled host has the text for disabled monitoring behind its
            // name.
            EXPECT_TRUE(source().getCellText(r, 0).StartsWith(wxString::FromUTF8(target.hostname))) << r;
        }
        EXPECT_EQ(source().getCellBackground(3, 0), themes->currentTheme()->getGroupRowBackground());
        // The third target row is an even one again.
        EXPECT_EQ(source().getCellBackground(4, 0), themes->currentTheme()->getRowBackground());
        // Row 5 is the fourth target row, count 3, hence the alternate stripe. The stripes belong
        // to the position and are laid anew after a sort; they do not travel with the host.
        EXPECT_EQ(source().getCellBackground(5, 0), themes->currentTheme()->getAlternateRowBackground());
    }
}

// Without headers a click sorts straight across the groups, but the order by group comes back with
// the next rebuild. Indices in the store: d is 0, a is 1, c is 2, b is 3, and the B0 added later
// is 4.
TEST_F(MainWindowGridTest, HeaderSortWithoutHeadersKeepsTheSortAcrossGroupsUntilARebuild) {
    TargetStore& store = TargetStore::instance();
    store.addTarget(makeTarget("d", "g2", {"svc"}));
    store.addTarget(makeTarget("a", "g2", {"svc"}));
    store.addTarget(makeTarget("c", "g1", {"svc"}));
    store.addTarget(makeTarget("b", "g1", {"svc"}));
    openWindow();
    ASSERT_EQ(column(0), std::vector<wxString>({"c", "b", "d", "a"}));

    clickHeader(0, 1);
    EXPECT_EQ(column(0), std::vector<wxString>({"a", "b", "c", "d"}));
    EXPECT_EQ(rowMap(), std::vector<std::int32_t>({1, 3, 2, 0}));

    // An added host: the rebuild sorts within each group again.
    store.addTarget(makeTarget("B0", "g2", {"svc"}));
    window->refreshGrid(true);
    // The clicked order survives the rebuild, now applied inside g1 (b, c) and inside g2 (a, B0,
    // d). B0 between a and d shows that the sort ignores case; by character code the capital B
    // would come before a.
    EXPECT_EQ(column(0), std::vector<wxString>({"b", "c", "a", "B0", "d"}));
    EXPECT_EQ(rowMap(), std::vector<std::int32_t>({3, 2, 1, 4, 0}));
}

// --- Uptime -----------------------------------------------------------------

TEST_F(MainWindowGridTest, UptimeBandsColourTheColumnUnlessThemeColoursOnly) {
    config->setUptimeMode(3);
    TargetStore& store = TargetStore::instance();
    // The hosts stand in rows 0 to 4 in this order. The last one gets no entry in the uptime map
    // below, which is a different case from hnone, whose entry is -1.
    for (const char* host : {"h95", "h80", "h79", "hnone", "hmissing"}) store.addTarget(makeTarget(host, "", {"s"}));
    openWindow();
    const wxColour before = source().getCellBackground(4, 2);

    struct Case {
        std::uint32_t row;
        double value;
        wxString text;
        wxColour colour;  // invalid: unchanged
    };
    // The first two values lie on 95 and 80 and get the green and the yellow band. The third shows
    // that the band is chosen from the unrounded value: 79.96 is written as 80.0% and still gets
    // the red band. The value -1 stands for no uptime and leaves the themed background.
    const Case cases[] = {
        {0, 95.0, "95.0%", wxColour(160, 230, 160)},
        {1, 80.0, "80.0%", wxColour(255, 235, 140)},
        {2, 79.96, "80.0%", wxColour(255, 170, 170)},
        {3, -1, tr("common.not_available"), wxColour()},
    };
    for (const bool themeOnly : {false, true}) {
        SCOPED_TRACE(themeOnly);
        config->setThemeColorsOnly(themeOnly);
        // Lays the themed backgrounds again, so the second pass does not see the band colours of
        // the first.
        window->applyThemeColours();
        // Puts the percentages in directly, without a database, so a value such as 79.96 can be
        // given exactly.
        MainWindowInspector::setUptimeByHost(*window, {{"h95", 95.0}, {"h80", 80.0}, {"h79", 79.96}, {"hnone", -1}});
        source().setCellText("untouched", 4, 2);
        window->paintUptimeColumn();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.row);
            EXPECT_EQ(source().getCellText(c.row, 2), c.text);
            Theme* theme = themes->currentTheme();
            const wxColour stripe = c.row % 2 == 0 ? theme->getRowBackground() : theme->getAlternateRowBackground();
            // The uptime is column 2, so the stripe is darker by 2 x 2 = 4 in red and green.
            const wxColour themed(std::max(0, stripe.Red() - 4), std::max(0, stripe.Green() - 4), stripe.Blue());
            const wxColour expected = c.colour.IsOk() && !themeOnly ? c.colour : themed;
            EXPECT_EQ(source().getCellBackground(c.row, 2), expected);
            EXPECT_EQ(source().getCellTextColour(c.row, 2), contrast(expected));
        }
        // A host without an entry keeps its cell.
        EXPECT_EQ(source().getCellText(4, 2), "untouched");
        EXPECT_EQ(source().getCellBackground(4, 2), before);
    }
}

// The clock is the desktop's, moved by hand. The cell shows which calls really read the database:
// the result saved before a call changes the percentage, so an unchanged text means that the call
// did nothing.
TEST_F(MainWindowGridTest, UptimeReloadsAtMostOnceAMinuteUnlessForced) {
    openDatabase();
    config->setUptimeMode(2);
    TargetStore::instance().addTarget(makeTarget("h1", "", {"s"}));
    const auto save = [&](ProbeStatus status, std::int64_t at) {
        ScanResult result = resultOf("h1", "s", status, 1);
        result.scannedAt = at;
        ASSERT_TRUE(database->saveScanResult(result));
    };
    // One result in the window, available: 1 of 1 is 100.0%.
    save(ProbeStatus::Available, desktop->now - 10);
    // Outside the seven days of mode 2: not counted.
    save(ProbeStatus::Timeout, desktop->now - 604800 - 10);
    openWindow();
    EXPECT_EQ(source().getCellText(0, 2), "100.0%");

    save(ProbeStatus::Timeout, desktop->now - 5);
    const std::int64_t start = desktop->now;
    desktop->now = start + 59;
    window->reloadUptime(false);  // too soon after the rebuild's reload: nothing
    EXPECT_EQ(source().getCellText(0, 2), "100.0%");

    window->reloadUptime(true);  // forced; the next minute counts from here
    // Available and Timeout, 1 of 2. The forced reload at second 59 also restarts the minute, so
    // the next unforced one is due at 119, not at 60.
    EXPECT_EQ(source().getCellText(0, 2), "50.0%");

    save(ProbeStatus::Available, start + 60);
    save(ProbeStatus::Available, start + 61);
    // Second 118 is 59 after the forced reload and still too early, although it is almost two
    // minutes after the opening.
    desktop->now = start + 59 + 59;
    window->reloadUptime(false);
    EXPECT_EQ(source().getCellText(0, 2), "50.0%");
    desktop->now = start + 59 + 60;
    window->reloadUptime(false);
    // Sixty seconds are enough, the limit itself included. Three of the four results are
    // available, hence 75.0%.
    EXPECT_EQ(source().getCellText(0, 2), "75.0%");
    // And the one after from this reload.
    save(ProbeStatus::Timeout, start + 120);
    desktop->now = start + 119 + 59;
    window->reloadUptime(false);
    EXPECT_EQ(source().getCellText(0, 2), "75.0%");
    desktop->now = start + 119 + 60;
    window->reloadUptime(false);
    // Due again at 119 + 60 = 179. The timeout of second 120 makes it 3 of 5, 60.0%.
    EXPECT_EQ(source().getCellText(0, 2), "60.0%");
}

// One result per age, so the percentage tells how many were counted: mode 1 sees just the
// available one (1 of 1), mode 2 also the timeout of three days ago (1 of 2), mode 3 the one of
// thirty days ago as well (1 of 3, 33.3%).
TEST_F(MainWindowGridTest, UptimeWindowFollowsTheMode) {
    openDatabase();
    TargetStore::instance().addTarget(makeTarget("h1", "", {"s"}));
    const std::int64_t now = desktop->now;
    // Available within a day, Timeout within a week, Refused long ago.
    for (const auto& [status, at] :
         {std::pair{ProbeStatus::Available, now - 100}, std::pair{ProbeStatus::Timeout, now - 3 * 86400},
          std::pair{ProbeStatus::Refused, now - 30 * 86400}}) {
        ScanResult result = resultOf("h1", "s", status, 1);
        result.scannedAt = at;
        ASSERT_TRUE(database->saveScanResult(result));
    }
    const std::pair<int, const char*> cases[] = {{1, "100.0%"}, {2, "50.0%"}, {3, "33.3%"}};
    for (const auto& [mode, text] : cases) {
        SCOPED_TRACE(mode);
        config->setUptimeMode(mode);
        // Opened in the first pass, when the mode is already 1; column 2 is the uptime from the
        // start. The later modes reach the same window through the refresh.
        if (window == nullptr) openWindow();
        window->refreshGrid(true);
        EXPECT_EQ(source().getCellText(0, 2), text);
    }
}

// --- Events -----------------------------------------------------------------

TEST_F(MainWindowGridTest, ContextMenuFollowsTheSelection) {
    config->setShowGroups(true);
    TargetStore& store = TargetStore::instance();
    store.addTarget(makeTarget("on", "g", {"s"}));
    store.addTarget(makeTarget("off", "g", {"s"}, false));
    openWindow();

    // Row 0 is the header of group g, row 1 the enabled host and row 2 the disabled one. The items
    // are greyed only without a selection; the toggle item offers enabling just for the disabled
    // host and has the text for disabling otherwise.
    struct Case {
        std::int32_t row;  // -1: no selection
        bool enabled;
        const char* toggleKey;
    };
    const Case cases[] = {{-1, false, "menu.disable_monitoring"},
                          {0, true, "menu.disable_monitoring"},
                          {1, true, "menu.disable_monitoring"},
                          {2, true, "menu.enable_monitoring"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // An empty key clears the selection. Rows are selected by key because a row number changes
        // its meaning with a sort.
        ASSERT_TRUE(
            grid()->selectRowByKey(c.row < 0 ? wxString() : source().getRowKey(static_cast<std::uint32_t>(c.row))));
        const std::unique_ptr<wxMenu> menu = window->createGridContextMenu();
        const wxMenuItemList& items = menu->GetMenuItems();
        // Separators count as items. The ASSERT also guards the loop below, which walks the
        // expected list in step with the menu and would run past its end if there were more.
        ASSERT_EQ(items.size(), 6u);
        const std::pair<int, const char*> expected[] = {
            {qv::kIdEditHost, "menu.edit_host"}, {qv::kIdViewStatistics, "menu.view_statistics"},
            {wxID_SEPARATOR, nullptr},           {qv::kIdToggleMonitoring, c.toggleKey},
            {wxID_SEPARATOR, nullptr},           {qv::kIdDeleteHost, "menu.delete_host"}};
        std::size_t position = 0;
        for (const wxMenuItem* item : items) {
            const auto& [id, key] = expected[position++];
            if (key == nullptr) {
                EXPECT_TRUE(item->IsSeparator());
                continue;
            }
            EXPECT_EQ(item->GetId(), id);
            EXPECT_EQ(item->GetItemLabelText(), tr(key));
            EXPECT_EQ(item->IsEnabled(), c.enabled) << id;
        }
    }
}

// Compares pixels of the drawn window with the colours in the data source, which the tests above
// check without drawing anything.
TEST_F(MainWindowGridTest, GridPaintsTheStripesOnScreen) {
    TargetStore& store = TargetStore::instance();
    store.addTarget(makeTarget("first-host", "", {"s"}));
    store.addTarget(makeTarget("second-host", "", {"s"}));
    openWindow();
    ASSERT_TRUE(qv::test::showAndWait(window.get()));
    wxCellView* view = grid();
    // Until the second row has a height there is no place to take a pixel from.
    pumpUntil([&] { return view->getRowRect(1).GetHeight() > 0; });
    // Wherever the pointer is, no row is highlighted.
    view->setHoverRow(-1);
    view->selectRowByKey(wxString());
    // Refresh marks the view for painting, Update paints it at once, and the pumped events let the
    // rest of the work finish before the picture is taken.
    view->Refresh();
    view->Update();
    qv::test::pumpEvents();
    const wxImage image = qv::test::captureWindow(view);
    for (std::uint32_t r : {0u, 1u}) {
        const wxRect rect = view->getRowRect(static_cast<std::int32_t>(r));
        // Inside the IP cell, right of its text.
        const int x = source().getColumnWidth(0) + source().getColumnWidth(1) - 3;
        const wxColour seen = qv::test::pixelAt(image, x, rect.GetTop() + rect.GetHeight() / 2);
        EXPECT_EQ(qv::test::colourText(seen), qv::test::colourText(source().getCellBackground(r, 1))) << r;
    }
}

// --- Scan results and alarms ------------------------------------------------

TEST_F(MainWindowGridTest, ResultCellTextsByStatus) {
    openWindow();
    struct Case {
        ProbeStatus status;
        std::int64_t latency;
        std::string details;
        wxString text;
    };
    // A latency of -1 means none, while 0 is a real one and is written. The large number does not
    // fit into 32 bits. Details follow in brackets when there are some, also beyond ASCII. A value
    // outside the enumeration reads as an error, and its latency of 5 is left out.
    const Case cases[] = {
        {ProbeStatus::Available, -1, "", tr("probe.available")},
        {ProbeStatus::Available, -1, "x", tr("probe.available") + " [x]"},
        {ProbeStatus::Available, 0, "", qv::translateFormatWx("probe.available_with_latency", std::int64_t{0})},
        {ProbeStatus::Available, 12345678901LL, "HTTP:200",
         qv::translateFormatWx("probe.available_with_latency", std::int64_t{12345678901LL}) + " [HTTP:200]"},
        {ProbeStatus::Timeout, -1, "", tr("probe.timeout")},
        {ProbeStatus::Refused, -1, "r\xc3\xa9", tr("probe.refused") + " [" + wxString::FromUTF8("r\xc3\xa9") + "]"},
        {ProbeStatus::Error, -1, "HTTP:error", tr("probe.error") + " [HTTP:error]"},
        {static_cast<ProbeStatus>(7), 5, "odd", tr("probe.error") + " [odd]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window->resultCellText(resultOf("h", "s", c.status, c.latency, c.details)), c.text) << c.text;
    }
    // The cases above build the expected text with the same translation, so this one checks that
    // the number itself gets into it.
    EXPECT_TRUE(window->resultCellText(resultOf("h", "s", ProbeStatus::Available, 42)).Contains("42"));
}

// A probe's results, one batch each, on their way to the cell: the text and
// colours each leaves there. Which result alarms in which mode is the rule's
// and the board's.
TEST_F(MainWindowGridTest, EachResultReachesItsCellsTextAndColour) {
    config->setAlarmMode(1);
    TargetStore::instance().addTarget(makeTarget("h", "", {"s"}));
    openWindow();
    struct Step {
        const char* what;
        ScanResult result;
        wxColour colour;  // invalid: the colours the cell had
    };
    const wxColour up(160, 230, 160);
    const Step steps[] = {
        {"an answer", resultOf("h", "s", ProbeStatus::Available, 12), up},
        {"a status outside the four keeps the colours", resultOf("h", "s", static_cast<ProbeStatus>(9), -1, "d"),
         wxColour()},
        {"the first timeout alarms", resultOf("h", "s", ProbeStatus::Timeout), wxColour(255, 50, 50)},
        {"the second of the run does not", resultOf("h", "s", ProbeStatus::Timeout, -1, "again"),
         wxColour(255, 235, 140)},
        {"refused", resultOf("h", "s", ProbeStatus::Refused, 2), wxColour(255, 170, 170)},
        {"an error", resultOf("h", "s", ProbeStatus::Error, -1, "HTTP:error"), wxColour(255, 170, 170)},
        {"an answer again", resultOf("h", "s", ProbeStatus::Available, 7), up},
    };
    // Carries the expected colour from step to step: a step without a colour of its own expects
    // the one before it, as the second step expects the green of the first.
    wxColour shown = source().getCellBackground(0, 2);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        window->applyScanResults({step.result});
        if (step.colour.IsOk()) shown = step.colour;
        EXPECT_EQ(source().getCellText(0, 2), window->resultCellText(step.result));
        EXPECT_EQ(source().getCellBackground(0, 2), shown);
        EXPECT_EQ(source().getCellTextColour(0, 2), contrast(shown));
    }
    // A status outside the four reads as an error.
    EXPECT_EQ(window->resultCellText(steps[1].result), tr("probe.error") + " [d]");
    // Two timeouts in a row and one bell: in alarm mode 1 the start of the run alarms and the
    // second timeout does not.
    EXPECT_EQ(desktop->bells, 1);
}

// The frame hands the rule the alarm mode and the scan period of the
// settings, the targets of the store with their own modes, and the time of
// its clock, not that of the results.
TEST_F(MainWindowGridTest, TheSettingsTheStoreAndTheClockReachTheAlarmRule) {
    // In mode 2 a run of timeouts has to last before it alarms. With a period of 60 s the steps
    // below stand on both sides of 3 x 60 = 180 s: at 179 there is no alarm, at 180 there is.
    config->setAlarmMode(2);
    config->setScanPeriod(60);
    Target own = makeTarget("own", "", {"s"});
    // A trap: if this period were used, the alarm at 180 s would not come, since three times 3600
    // s is 10800 s.
    own.scanPeriod = 3600;
    Target every = makeTarget("every", "", {"s"});
    // Overrides the mode of the settings for this target. With 0 a timeout alarms at once, and so
    // does the next one, at 0 s and at 181 s.
    every.alarmModeOverride = 0;
    TargetStore::instance().addTarget(own);
    TargetStore::instance().addTarget(every);
    openWindow();
    const std::int64_t start = desktop->now;
    const auto timeoutOf = [&](const std::string& host) {
        ScanResult result = resultOf(host, "s", ProbeStatus::Timeout);
        // The results keep the time of the start throughout. Measured by them the run would have
        // no length and "own" would not alarm; the time has to come from desktop->now.
        result.scannedAt = start;
        return result;
    };

    struct Step {
        std::int64_t atSeconds;
        const char* host;
        int sounds;  // so far
        wxColour colour;
    };
    const Step steps[] = {
        {0, "own", 0, wxColour(255, 235, 140)},   {0, "every", 1, wxColour(255, 50, 50)},
        {179, "own", 1, wxColour(255, 235, 140)}, {180, "own", 2, wxColour(255, 50, 50)},
        {181, "every", 3, wxColour(255, 50, 50)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.host << " at " << step.atSeconds << " s");
        desktop->now = start + step.atSeconds;
        window->applyScanResults({timeoutOf(step.host)});
        EXPECT_EQ(desktop->bells, step.sounds);
        // Both targets are ungrouped and stand in the order of adding, so own is row 0 and every
        // is row 1.
        const std::uint32_t row = std::string(step.host) == "own" ? 0 : 1;
        EXPECT_EQ(source().getCellBackground(row, 2), step.colour);
    }

    // A changed setting counts from the next batch on: with a ten-minute
    // period three minutes are not enough any more.
    config->setScanPeriod(600);
    desktop->now = start + 182;
    window->applyScanResults({timeoutOf("own")});
    EXPECT_EQ(desktop->bells, 3);
    // Second 182 of the run is now far from 3 x 600 = 1800 s, so the count stays at 3 and the cell
    // goes back to the plain timeout colour.
    EXPECT_EQ(source().getCellBackground(0, 2), wxColour(255, 235, 140));
}

// Alarms are collected over a batch and reported together at its end. With more than one, the
// notification gives their number; with a single one it names the host and the service.
TEST_F(MainWindowGridTest, OneSoundAndOneNotificationPerBatch) {
    config->setAlarmMode(0);
    config->setOsNotifications(true);
    TargetStore& store = TargetStore::instance();
    store.addTarget(makeTarget("h1", "", {"a", "b"}));
    openWindow();

    // Two timeouts of one probe in one batch: two alarms.
    window->applyScanResults({resultOf("h1", "a", ProbeStatus::Timeout), resultOf("h1", "a", ProbeStatus::Timeout),
                              resultOf("h1", "b", ProbeStatus::Available, 2)});
    // Whether the file is played or the bell rings depends on the sound file being found, so the
    // sum of both is counted: this test is about how often, not which.
    EXPECT_EQ(desktop->bells + static_cast<int>(desktop->playedSounds.size()), 1);
    ASSERT_EQ(desktop->notifications.size(), 1u);
    EXPECT_EQ(desktop->notifications[0].title, tr("notification.outage_title"));
    // The 2 counts alarms, not services: in mode 0 both timeouts of the same service count.
    EXPECT_EQ(desktop->notifications[0].message, qv::translateFormatWx("notification.outage_many", 2));
    wxNotificationMessage* first = MainWindowInspector::notification(*window);
    ASSERT_NE(first, nullptr);

    window->applyScanResults({resultOf("h1", "b", ProbeStatus::Timeout)});
    EXPECT_EQ(desktop->bells + static_cast<int>(desktop->playedSounds.size()), 2);
    ASSERT_EQ(desktop->notifications.size(), 2u);
    EXPECT_EQ(desktop->notifications[1].message, qv::translateFormatWx("notification.outage_one", "h1", "b"));
    EXPECT_NE(MainWindowInspector::notification(*window), nullptr);

    // Without alarms nothing sounds.
    window->applyScanResults({resultOf("h1", "b", ProbeStatus::Available, 1)});
    // An empty batch is allowed and does nothing that can be heard.
    window->applyScanResults({});
    EXPECT_EQ(desktop->bells + static_cast<int>(desktop->playedSounds.size()), 2);

    // Notifications off: the sound only.
    config->setOsNotifications(false);
    window->applyScanResults({resultOf("h1", "b", ProbeStatus::Timeout)});
    EXPECT_EQ(desktop->bells + static_cast<int>(desktop->playedSounds.size()), 3);
    EXPECT_EQ(desktop->notifications.size(), 2u);
}

// The file is looked up when an alarm is due, not once at the start: the same window rings the
// bell first and plays the file after it has appeared.
TEST_F(MainWindowGridTest, SoundFilePlaysWhenFoundElseTheBellRings) {
    config->setAlarmMode(0);
    TargetStore::instance().addTarget(makeTarget("h1", "", {"a"}));
    openWindow();
    const std::filesystem::path sound = getResourcePath("houston.wav");
    // The test needs to begin without the file; a copy left behind would make the first alarm play
    // it.
    ASSERT_FALSE(std::filesystem::exists(sound)) << sound;
    window->applyScanResults({resultOf("h1", "a", ProbeStatus::Timeout)});
    EXPECT_EQ(desktop->bells, 1);
    EXPECT_TRUE(desktop->playedSounds.empty());

    // The lookup's first place: beside the test program.
    std::filesystem::copy_file(qv::test::sourceDir() / "resources" / "houston.wav", sound);
    // Removes the copy when the test ends, also when an ASSERT leaves it early. Otherwise the copy
    // would stay beside the test program, and the tests that count bells would find a played sound
    // instead.
    struct Remove {
        std::filesystem::path path;
        ~Remove() { std::filesystem::remove(path); }
    } remove{sound};
    window->applyScanResults({resultOf("h1", "a", ProbeStatus::Timeout)});
    EXPECT_EQ(desktop->bells, 1);
    ASSERT_EQ(desktop->playedSounds.size(), 1u);
    EXPECT_EQ(desktop->playedSounds[0], sound);
}

// The setting touches the background and nothing more: the text changes, the alarm sounds and the
// notification is sent as they would without it.
TEST_F(MainWindowGridTest, ThemeColoursOnlyChangesTextsAndStillAlarms) {
    config->setAlarmMode(0);
    config->setThemeColorsOnly(true);
    config->setOsNotifications(true);
    TargetStore::instance().addTarget(makeTarget("h", "", {"s"}));
    openWindow();
    const wxColour themed = source().getCellBackground(0, 2);
    window->applyScanResults({resultOf("h", "s", ProbeStatus::Timeout)});
    EXPECT_EQ(source().getCellText(0, 2), tr("probe.timeout"));
    EXPECT_EQ(source().getCellBackground(0, 2), themed);
    EXPECT_EQ(desktop->bells, 1);
    EXPECT_EQ(desktop->notifications.size(), 1u);
}

// The alarm red belongs to the batch that raised the alarm. A repaint works from the last status,
// which says timeout but not alarm, and so gives the plain timeout colour.
TEST_F(MainWindowGridTest, RepaintShowsThePlainTimeoutColourAndRebuildKeepsBookkeeping) {
    config->setAlarmMode(1);
    TargetStore::instance().addTarget(makeTarget("h", "", {"s"}));
    openWindow();
    window->applyScanResults({resultOf("h", "s", ProbeStatus::Timeout)});
    EXPECT_EQ(source().getCellBackground(0, 2), wxColour(255, 50, 50));
    window->applyStatusColours();
    EXPECT_EQ(source().getCellBackground(0, 2), wxColour(255, 235, 140));
    // The rebuild reloads nothing from a closed database but keeps the run.
    window->refreshGrid(false);
    EXPECT_EQ(source().getCellText(0, 2), tr("probe.timeout"));
    EXPECT_EQ(source().getCellBackground(0, 2), wxColour(255, 235, 140));
    // The second timeout of the same run. In mode 1 it stays silent; a second bell would mean that
    // the rebuild had forgotten the run and taken this one for its start.
    window->applyScanResults({resultOf("h", "s", ProbeStatus::Timeout)});
    EXPECT_EQ(desktop->bells, 1);
}

// The new width has to come with the batch itself: there is no refresh and no rebuild between the
// result and the check.
TEST_F(MainWindowGridTest, LongerTextsWidenTheColumnInOneRepaint) {
    TargetStore::instance().addTarget(makeTarget("h", "", {"s"}));
    openWindow();
    const std::int32_t width = source().getColumnWidth(2);
    window->applyScanResults({resultOf("h", "s", ProbeStatus::Available, 5, std::string(60, 'w'))});
    EXPECT_GT(source().getColumnWidth(2), width);
}

// dimWhenPaused depends on the state of the window at the time of the call, so the dimmed colours
// expected here have to be worked out while it is paused.
TEST_F(MainWindowGridTest, ResultsWhilePausedStayDimmed) {
    config->setAlarmMode(0);
    TargetStore::instance().addTarget(makeTarget("h", "", {"s"}));
    TargetStore::instance().addTarget(makeTarget("i", "", {"s"}));
    openWindow();
    sensor->release();  // the stop waits for the probes inside the sensor
    command(qv::kIdStartStop);
    ASSERT_TRUE(window->isPaused());
    window->applyScanResults({resultOf("h", "s", ProbeStatus::Available, 1)});
    const wxColour up = window->dimWhenPaused(wxColour(160, 230, 160));
    // Without a visible difference the comparisons below would also pass with no dimming at all.
    ASSERT_NE(up, wxColour(160, 230, 160));
    EXPECT_EQ(source().getCellBackground(0, 2), up);
    EXPECT_EQ(source().getCellTextColour(0, 2), contrast(up));
    // Column 0 has no shade of its own, so the bare stripe colour can be compared.
    const wxColour stripe = themes->currentTheme()->getRowBackground();
    EXPECT_EQ(source().getCellBackground(0, 0), window->dimWhenPaused(stripe));

    // An alarm still sounds, and shows in the dimmed plain timeout colour.
    window->applyScanResults({resultOf("i", "s", ProbeStatus::Timeout)});
    EXPECT_EQ(desktop->bells, 1);
    EXPECT_EQ(source().getCellBackground(1, 2), window->dimWhenPaused(wxColour(255, 235, 140)));

    // Resumed: full strength, and the next alarm red again.
    sensor->hold();
    command(qv::kIdStartStop);
    ASSERT_FALSE(window->isPaused());
    // The colours come back at full strength from the kept results, without a new batch. The alarm
    // raised during the pause does not turn red afterwards.
    EXPECT_EQ(source().getCellBackground(0, 2), wxColour(160, 230, 160));
    EXPECT_EQ(source().getCellBackground(1, 2), wxColour(255, 235, 140));
    window->applyScanResults({resultOf("i", "s", ProbeStatus::Timeout)});
    EXPECT_EQ(source().getCellBackground(1, 2), wxColour(255, 50, 50));
}

TEST_F(MainWindowGridTest, StatusColoursShowOnScreen) {
    TargetStore::instance().addTarget(makeTarget("h", "", {"s"}));
    openWindow();
    ASSERT_TRUE(qv::test::showAndWait(window.get()));
    window->applyScanResults({resultOf("h", "s", ProbeStatus::Refused)});
    wxCellView* view = grid();
    view->setHoverRow(-1);
    view->selectRowByKey(wxString());
    view->Refresh();
    view->Update();
    qv::test::pumpEvents();
    const wxImage image = qv::test::captureWindow(view);
    const wxRect rect = view->getRowRect(0);
    // Three pixels inside the left edge of the service column. The expected #ffaaaa is the colour
    // (255, 170, 170) of a refused service.
    const int x = source().getColumnWidth(0) + source().getColumnWidth(1) + 3;
    EXPECT_EQ(qv::test::colourText(qv::test::pixelAt(image, x, rect.GetTop() + rect.GetHeight() / 2)), "#ffaaaa");
}

// The whole road: the real probes against loopback servers, the engine's
// events, the cells and an alarm for the service that never answers.
TEST(MainWindowLoopbackTest, LoopbackServicesShowTheirResultsAndATimeoutAlarms) {
    // This test stands outside the fixture, so language, store and settings are prepared here, and
    // emptied again at the end.
    Translator::instance().loadLanguages(qv::test::sourceDir() / "lang");
    ASSERT_TRUE(Translator::instance().setLanguage("en"));
    emptyTheStore();
    auto config = std::make_shared<AppConfig>();
    config->setAlarmMode(0);
    config->setUptimeMode(0);
    config->setShowGroups(false);
    config->setThemeColorsOnly(false);
    auto desktop = std::make_shared<qv::test::FakeDesktopServices>();
    // Three kinds of port for three outcomes: one that answers, one that listens without accepting
    // and ends in a timeout, and a closed one that refuses. They are declared before the window
    // and stay until the test ends, so the ports keep their behaviour while probes run.
    qv::test::TcpTestListener open;
    qv::test::NeverAcceptingListener silent;
    qv::test::ClosedTcpPort closed;
    Target target;
    target.hostname = "127.0.0.1";
    target.ipAddress = "127.0.0.1";
    target.services.push_back(Service("open", Protocol::TCP, open.port(), false));
    target.services.push_back(Service("closed", Protocol::TCP, closed.port(), false));
    target.services.push_back(Service("silent", Protocol::TCP, silent.port(), false));
    TargetStore::instance().addTarget(target);

    MainWindowSeams seams;
    seams.probeWorkers = 2;
    // A wxWidgets window is not deleted by its owner but through Destroy(); the weak reference
    // does not own it and becomes null when it is gone.
    wxWeakRef<MainWindow> window = new MainWindow("loopback", std::make_shared<ThemeManager>(), config,
                                                  std::make_shared<DatabaseManager>(), desktop, seams);
    window->refreshGrid(true);
    auto* grid = dynamic_cast<wxCellView*>(window->FindWindow(qv::kIdGrid));
    ASSERT_NE(grid, nullptr);
    wxCellViewDefaultDataSource& source = *dynamic_cast<wxCellViewDefaultDataSource*>(grid->getDataSource());
    ASSERT_EQ(source.getColumnTitle(4), "silent");
    // The timeout takes the longest, so this is the one place that waits; the other two cells are
    // read straight afterwards.
    EXPECT_TRUE(pumpUntil([&] { return source.getCellText(0, 4) == tr("probe.timeout"); }, std::chrono::seconds(15)));
    // The latency differs from run to run, so the comparison stops at the first word of the text.
    EXPECT_TRUE(source.getCellText(0, 2).StartsWith(tr("probe.available").BeforeFirst(' ')));
    EXPECT_EQ(source.getCellBackground(0, 2), wxColour(160, 230, 160));
    EXPECT_EQ(source.getCellText(0, 3), tr("probe.refused"));
    EXPECT_EQ(source.getCellBackground(0, 3), wxColour(255, 170, 170));
    EXPECT_EQ(source.getCellBackground(0, 4), wxColour(255, 50, 50));
    EXPECT_EQ(desktop->bells + static_cast<int>(desktop->playedSounds.size()), 1);

    // Destroy() puts a frame on a list and the event loop deletes it later. The test pumps events
    // until the reference is null, so the window and its engine are gone before the store is
    // emptied and the listeners close.
    wxWeakRef<wxWindow> watch(window.get());
    window->Destroy();
    EXPECT_TRUE(pumpUntil([&] { return watch.get() == nullptr; }, std::chrono::seconds(15)));
    emptyTheStore();
}

}  // namespace

// applyScanResults repaints just what it takes to be changed. A cell it forgot would keep its old
// pixels on screen, which the data source cannot show; the picture after the batch is therefore
// compared with one after a full repaint.
TEST_F(MainWindowGridTest, BatchesShowOnScreenAsAFullRepaintWould) {
    TargetStore& store = TargetStore::instance();
    store.addTarget(makeTarget("first-host", "", {"s", "t"}));
    store.addTarget(makeTarget("second-host", "", {"s", "t"}));
    store.addTarget(makeTarget("third-host", "", {"s", "t"}));
    openWindow();
    ASSERT_TRUE(qv::test::showAndWait(window.get()));
    wxCellView* view = grid();
    pumpUntil([&] { return view->getRowRect(2).GetHeight() > 0; });
    view->setHoverRow(-1);
    view->selectRowByKey(wxString());
    // No Refresh here: the picture shows what the batch itself has marked for painting. A Refresh
    // would paint the forgotten cells too and hide the difference.
    const auto screen = [&] {
        view->Update();
        qv::test::pumpEvents();
        return qv::test::captureWindow(view);
    };
    const auto fullRepaint = [&] {
        view->Refresh();
        return screen();
    };
    // Begins from a fully painted view, so that a difference after the first batch comes from that
    // batch.
    fullRepaint();

    const std::vector<std::vector<ScanResult>> batches = {
        // Every cell changes and grows.
        {resultOf("first-host", "s", ProbeStatus::Available, 12), resultOf("first-host", "t", ProbeStatus::Refused),
         resultOf("second-host", "s", ProbeStatus::Available, 7), resultOf("second-host", "t", ProbeStatus::Refused),
         resultOf("third-host", "s", ProbeStatus::Refused), resultOf("third-host", "t", ProbeStatus::Available, 3)},
        // One row, the same length of text: no new layout.
        {resultOf("second-host", "s", ProbeStatus::Available, 9)},
        // One row, a colour only.
        {resultOf("third-host", "s", ProbeStatus::Error)},
        // A shorter text, then a longer one in the same batch.
        {resultOf("first-host", "t", ProbeStatus::Available, 1), resultOf("first-host", "t", ProbeStatus::Refused)},
    };
    for (std::size_t b = 0; b < batches.size(); ++b) {
        window->applyScanResults(batches[b]);
        const wxImage shown = screen();
        // Must come after the first picture, since it paints over whatever the batch left undone.
        // It also gives the next batch a correct picture to start from.
        const wxImage expected = fullRepaint();
        ASSERT_EQ(shown.GetSize(), expected.GetSize());
        int differing = 0;
        for (int y = 0; y < expected.GetHeight(); ++y) {
            for (int x = 0; x < expected.GetWidth(); ++x) {
                // Counts the differing pixels instead of failing at the first, so a failure tells
                // whether a single edge or a whole cell is wrong.
                differing += qv::test::pixelAt(shown, x, y) == qv::test::pixelAt(expected, x, y) ? 0 : 1;
            }
        }
        EXPECT_EQ(differing, 0) << "batch " << b;
    }
    // Two pictures that are both blank would be equal as well. This pixel, in the first service
    // cell of the third host, has to show the colour of its last result, the error from the third
    // batch.
    const wxRect third = view->getRowRect(2);
    const int x = source().getColumnWidth(0) + source().getColumnWidth(1) + 3;
    EXPECT_EQ(qv::test::colourText(qv::test::pixelAt(fullRepaint(), x, third.GetTop() + third.GetHeight() / 2)),
              "#ffaaaa");
}
