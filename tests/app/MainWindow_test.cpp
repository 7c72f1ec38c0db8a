// ctest-labels: gui
// The main window's frame, built for real under Xvfb with a scripted sensor
// and a recording desktop: the menus with their ids, separators and marks,
// the toolbar's tools, tooltips, pictures and enabled states, the status bar
// before and after the engine's events, the size rules, the rebuilding of
// the bars, and the end of the engine's threads when the frame goes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/stockitem.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include "app/MainWindow.h"
#include "app/command_ids.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/Logger.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "core/translate_format.h"
#include "engine/ScanScheduler.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MainWindowInspector.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/FakeSensor.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestEnvironment.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/pictures.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qv::test::pixelsOf;
using qv::test::pumpUntil;
using qv::test::targetOf;

namespace {

// Looks the key up in the language current at the time of the call, so an expected text has to be
// fetched after a language change, not kept from before it.
wxString tr(const char* key) { return Translator::instance().translateWx(key); }

// Threads of this process, from the kernel's list.
std::size_t threadCount() {
    // Linux lists one entry per live thread under this folder. The number is a snapshot, so it can
    // be compared only while no thread is being started or ended.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// The tests open the real frame and steer what surrounds it: sensor->hold() keeps a probe waiting,
// desktop->now is the time the window sees, and pumpUntil runs the event loop so that the engine's
// events arrive. A check made straight after openWindow() sees the frame before the test has
// pumped events. A test may close the window and open another, with new settings, in between.
class MainWindowTest : public qv::test::MainWindowFixture {
protected:
    // Asks the frame on every call because rebuildBars() destroys the toolbar and makes a new one;
    // a stored pointer would dangle.
    wxToolBar* toolBar() { return window->GetToolBar(); }
};

// --- Menus -------------------------------------------------------------------

struct MenuLine {
    int id;           // wxID_SEPARATOR for a separator, wxID_ANY for a submenu
    const char* key;  // label key; null for a separator
};

TEST_F(MainWindowTest, MenuBarHasItsFourMenusWithTheirItemsInOrder) {
    MainWindow& frame = openWindow();
    wxMenuBar* bar = frame.GetMenuBar();
    ASSERT_NE(bar, nullptr);

    // The table holds translation keys and not texts, so it checks order, ids and kinds whatever
    // the wording of the loaded language.
    const std::vector<std::pair<const char*, std::vector<MenuLine>>> expected = {
        {"menu.file",
         {{qv::kIdSaveConfig, "menu.save_config"},
          {qv::kIdLoadConfig, "menu.load_config"},
          {wxID_SEPARATOR, nullptr},
          {qv::kIdSettings, "menu.settings"},
          {wxID_SEPARATOR, nullptr},
          {wxID_EXIT, "menu.exit"}}},
        {"menu.edit",
         {{qv::kIdAddHost, "menu.add_host"},
          {qv::kIdEditHost, "menu.edit_host"},
          {qv::kIdDeleteHost, "menu.delete_host"},
          {wxID_SEPARATOR, nullptr},
          {qv::kIdManageServices, "menu.manage_services"}}},
        {"menu.view",
         {{qv::kIdShowLogs, "menu.logs"},
          {qv::kIdViewStatistics, "menu.view_statistics"},
          {wxID_ANY, "menu.theme"},
          {wxID_ANY, "menu.language"}}},
        {"menu.help",
         {{qv::kIdHelpContents, "menu.help_contents"}, {wxID_SEPARATOR, nullptr}, {wxID_ABOUT, "menu.about"}}},
    };

    // An ASSERT, because the loop below uses one index for both the bar and the table; with
    // differing counts it would read past the end of one of them. The item count further down is
    // guarded for the same reason.
    ASSERT_EQ(bar->GetMenuCount(), expected.size());
    for (std::size_t m = 0; m < expected.size(); ++m) {
        SCOPED_TRACE(expected[m].first);
        EXPECT_EQ(bar->GetMenuLabelText(m), tr(expected[m].first));
        const wxMenuItemList& items = bar->GetMenu(m)->GetMenuItems();
        ASSERT_EQ(items.size(), expected[m].second.size());
        std::size_t position = 0;
        for (wxMenuItem* item : items) {
            // The position is advanced here, so the trace on the next line counts the items from
            // 1.
            const MenuLine& line = expected[m].second[position++];
            SCOPED_TRACE(position);
            if (line.key == nullptr) {
                EXPECT_TRUE(item->IsSeparator());
                continue;
            }
            EXPECT_EQ(item->GetItemLabelText(), tr(line.key));
            // Stock items carry the toolkit's own help text.
            if (!wxIsStockID(item->GetId())) {
                EXPECT_TRUE(item->GetHelp().empty());
            }
            // GetAccel() returns a new object that belongs to the caller; the unique_ptr frees it
            // should there be one.
            std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
            EXPECT_EQ(accel, nullptr) << "no accelerator of its own";
            // The table gives submenus wxID_ANY because they have no command of their own, so
            // their id is not compared.
            if (line.id == wxID_ANY) {
                EXPECT_TRUE(item->IsSubMenu());
            } else {
                EXPECT_EQ(item->GetId(), line.id);
                EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
                EXPECT_FALSE(item->IsSubMenu());
            }
        }
    }
    // The toggle command is sent by the grid's context menu only.
    EXPECT_EQ(bar->FindItem(qv::kIdToggleMonitoring), nullptr);
}

// Finds a submenu by its label in the current language, since it has no fixed id to search for.
// Gives null when no label matches, which callers must check before using it.
wxMenu* subMenuOf(wxMenuBar* bar, const char* key) {
    // The View menu is the third in the bar, at index 2. Moving a menu in front of it would make
    // this search the wrong one.
    wxMenu* view = bar->GetMenu(2);
    for (wxMenuItem* item : view->GetMenuItems()) {
        if (item->IsSubMenu() && item->GetItemLabelText() == tr(key)) return item->GetSubMenu();
    }
    return nullptr;
}

TEST_F(MainWindowTest, ThemeMenuHasSixRadioItemsAndMarksTheSavedTheme) {
    const char* keys[] = {"theme.system", "theme.blue", "theme.green", "theme.lavender", "theme.amber", "theme.slate"};
    struct Case {
        int saved;
        int marked;  // -1: the window marks none itself
    };
    // The themes run from 0 to 5. The values 6 and -1 lie just outside on either side and must
    // leave the window marking nothing, without failing to open.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{5, 5}, Case{6, -1}, Case{-1, -1}}) {
        SCOPED_TRACE(c.saved);
        // Saved before the window opens, because the mark is read from the finished menu without
        // any later update.
        config->setTheme(c.saved);
        MainWindow& frame = openWindow();
        wxMenu* menu = subMenuOf(frame.GetMenuBar(), "menu.theme");
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->GetMenuItemCount(), 6u);
        int position = 0;
        for (wxMenuItem* item : menu->GetMenuItems()) {
            // The distance from kIdThemeFirst is the theme's number, so the item for theme 3 has
            // the id kIdThemeFirst + 3. Reordering the items would change which theme an id stands
            // for.
            EXPECT_EQ(item->GetId(), qv::kIdThemeFirst + position);
            EXPECT_EQ(item->GetKind(), wxITEM_RADIO);
            EXPECT_EQ(item->GetItemLabelText(), tr(keys[position]));
            if (c.marked >= 0) {
                EXPECT_EQ(item->IsChecked(), position == c.marked) << position;
            } else if (position > 0) {
                // The radio group's own default is the first item.
                EXPECT_FALSE(item->IsChecked()) << position;
            }
            ++position;
        }
        // Closed in every round so that the next case gets a menu built from its own saved value.
        closeWindow();
    }
}

TEST_F(MainWindowTest, LanguageMenuListsTheFirst99LanguagesAndMarksTheCurrentOne) {
    const fs::path folder = qv::test::makeTempDir("lang");
    char code[8];
    // The codes run from l000 to l119. The zero padding makes their alphabetical order the same as
    // their numeric order, so l050 is expected at position 50.
    for (int i = 0; i < 120; ++i) {
        std::snprintf(code, sizeof code, "l%03d", i);
        // The name holds a non-ASCII character written as UTF-8 bytes, so a label made without the
        // UTF-8 conversion used in the comparison below would not match.
        qv::test::writeFile(folder / (std::string(code) + ".lng"),
                            "_language_name = Language \xC3\xA9 " + std::string(code) + "\napp.window_title = Q\n");
    }
    Translator& translator = Translator::instance();
    translator.loadLanguages(folder);
    // All 120 files are loaded; the limit of 99 belongs to the menu and not to the translator.
    ASSERT_EQ(translator.languages().size(), 120u);
    ASSERT_TRUE(translator.setLanguage("l050"));

    MainWindow& frame = openWindow();
    wxMenu* menu = subMenuOf(frame.GetMenuBar(), "menu.language");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetMenuItemCount(), 99u);
    int position = 0;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        SCOPED_TRACE(position);
        EXPECT_EQ(item->GetId(), qv::kIdLanguageFirst + position);
        EXPECT_EQ(item->GetKind(), wxITEM_RADIO);
        // The item's position is also its index in the translator's list, so menu and list have to
        // keep the same order.
        EXPECT_EQ(item->GetItemLabelText(), wxString::FromUTF8(translator.languages()[position].name));
        EXPECT_EQ(item->IsChecked(), position == 50);
        ++position;
    }
    // This is the first id past the range set aside for languages. An item found here would mean
    // that the menu had outgrown its ids.
    EXPECT_EQ(frame.GetMenuBar()->FindItem(qv::kIdLanguageFirst + qv::kLanguageMenuMax), nullptr);
}

TEST_F(MainWindowTest, LanguageMenuOfTheShippedFilesMarksEnglish) {
    MainWindow& frame = openWindow();
    wxMenu* menu = subMenuOf(frame.GetMenuBar(), "menu.language");
    ASSERT_NE(menu, nullptr);
    const auto& languages = Translator::instance().languages();
    ASSERT_EQ(menu->GetMenuItemCount(), languages.size());
    const auto english = std::find_if(languages.begin(), languages.end(), [](const auto& l) { return l.code == "en"; });
    ASSERT_NE(english, languages.end());
    // The id is worked out from where English stands in the list, so the test still holds when
    // further languages move it.
    wxMenuItem* item = menu->FindItem(qv::kIdLanguageFirst + static_cast<int>(english - languages.begin()));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), "English");
    EXPECT_TRUE(item->IsChecked());
}

// --- Toolbar -----------------------------------------------------------------

TEST_F(MainWindowTest, ToolbarHasItsToolsAndSeparatorsInOrder) {
    MainWindow& frame = openWindow();
    wxToolBar* tools = toolBar();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->GetId(), qv::kIdToolBar);
    EXPECT_EQ(tools->GetName(), "toolbar");
    EXPECT_EQ(tools->GetWindowStyleFlag() & (wxTB_HORIZONTAL | wxTB_FLAT), wxTB_HORIZONTAL | wxTB_FLAT);
    EXPECT_EQ(tools->GetToolBitmapSize(), frame.FromDIP(wxSize(32, 32)));

    struct Tool {
        int id;  // wxID_SEPARATOR for a separator
        const char* label;
        const char* shortHelp;
    };
    // The engine already runs when the window opens, so the start/stop tool is expected with its
    // "stop" texts. Separators count as tools, which makes eight entries.
    const Tool expected[] = {
        {qv::kIdAddHost, "toolbar.add_host", "toolbar.add_host_help"},
        {qv::kIdEditHost, "toolbar.edit_host", "toolbar.edit_host_help"},
        {qv::kIdDeleteHost, "toolbar.delete_host", "toolbar.delete_host_help"},
        {wxID_SEPARATOR, nullptr, nullptr},
        {qv::kIdManageServices, "toolbar.ports_list", "toolbar.ports_list_help"},
        {wxID_SEPARATOR, nullptr, nullptr},
        {qv::kIdStartStop, "toolbar.stop", "toolbar.stop_help"},
        {qv::kIdScanNow, "toolbar.restart", "toolbar.restart_help"},
    };
    // Checked with ASSERT because the loop below asks the toolbar for a tool at each position of
    // the table.
    ASSERT_EQ(tools->GetToolsCount(), std::size(expected));
    for (std::size_t position = 0; position < std::size(expected); ++position) {
        SCOPED_TRACE(position);
        const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(position));
        ASSERT_NE(tool, nullptr);
        if (expected[position].label == nullptr) {
            EXPECT_TRUE(tool->IsSeparator());
            continue;
        }
        EXPECT_EQ(tool->GetId(), expected[position].id);
        EXPECT_EQ(tool->GetKind(), wxITEM_NORMAL);
        EXPECT_EQ(tool->GetLabel(), tr(expected[position].label));
        EXPECT_EQ(tool->GetShortHelp(), tr(expected[position].shortHelp));
        EXPECT_TRUE(tool->GetLongHelp().empty());
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk());
    }

    const int size = frame.FromDIP(32);
    // The expected pictures come from the same drawing functions at the same pixel size as the
    // tools.
    const std::pair<int, wxBitmap> pictures[] = {
        {qv::kIdAddHost, getAddHostBitmap(size)},       {qv::kIdEditHost, getEditHostBitmap(size)},
        {qv::kIdDeleteHost, getDeleteHostBitmap(size)}, {qv::kIdManageServices, getPortsListBitmap(size)},
        {qv::kIdStartStop, getStopBitmap(size)},        {qv::kIdScanNow, getRestartBitmap(size)}};
    for (const auto& [id, picture] : pictures) {
        // Two wxBitmap objects cannot be compared by content directly, so their pixels are
        // compared instead.
        EXPECT_EQ(pixelsOf(tools->FindById(id)->GetNormalBitmap()), pixelsOf(picture)) << id;
    }
}

TEST_F(MainWindowTest, SelectionCommandsFollowTheSelectedRow) {
    // One group: its header row, then the two targets.
    config->setShowGroups(true);
    for (const char* host : {"alpha", "beta"}) {
        Target target = targetOf(host);
        target.group = "group";
        store().addTarget(target);
    }
    MainWindow& frame = openWindow();
    wxCellViewDefaultDataSource* source = gridSource();
    wxCellView* view = grid();
    // The map gives the target index for each grid row, with -1 for a group header. Row 0 is the
    // header, row 1 alpha and row 2 beta, which the cases below rely on.
    ASSERT_EQ(rowMap(), std::vector<std::int32_t>({-1, 0, 1}));

    const auto expectSelectionCommands = [&](bool enabled) {
        for (int id : {qv::kIdEditHost, qv::kIdDeleteHost}) {
            EXPECT_EQ(toolBar()->GetToolEnabled(id), enabled) << "tool " << id;
        }
        // Statistics is in the menu but has no tool, so it appears in this list and not in the one
        // above.
        for (int id : {qv::kIdEditHost, qv::kIdDeleteHost, qv::kIdViewStatistics}) {
            EXPECT_EQ(frame.GetMenuBar()->IsEnabled(id), enabled) << "menu " << id;
        }
        // Always enabled.
        for (int id : {qv::kIdAddHost, qv::kIdManageServices}) {
            EXPECT_TRUE(toolBar()->GetToolEnabled(id)) << "tool " << id;
        }
        // A braced list in a range-for needs a single element type, so the toolkit's enum ids are
        // turned into int.
        for (int id : {qv::kIdSaveConfig, qv::kIdLoadConfig, qv::kIdSettings, int(wxID_EXIT), qv::kIdAddHost,
                       qv::kIdManageServices, qv::kIdShowLogs, qv::kIdHelpContents, int(wxID_ABOUT)}) {
            EXPECT_TRUE(frame.GetMenuBar()->IsEnabled(id)) << "menu " << id;
        }
    };

    {
        SCOPED_TRACE("nothing selected");
        expectSelectionCommands(false);
    }
    struct Case {
        int row;  // -1 clears the selection
        bool enabled;
    };
    // Each case turns the commands to the opposite of the state before it, starting from disabled.
    // A missed update therefore fails at once and cannot pass on a leftover state. Row 0 is
    // selected but is a header, so it must disable them just as an empty selection does.
    for (const Case c : {Case{1, true}, Case{0, false}, Case{2, true}, Case{-1, false}}) {
        SCOPED_TRACE(c.row);
        // Selecting fires the grid's selection event; nothing else updates
        // the commands.
        ASSERT_TRUE(view->selectRowByKey(c.row < 0 ? wxString() : source->getRowKey(c.row)));
        EXPECT_EQ(view->getSelectedRow(), c.row);
        expectSelectionCommands(c.enabled);
    }
}

TEST_F(MainWindowTest, StartStopToolFollowsTheEngine) {
    MainWindow& frame = openWindow();
    const int size = frame.FromDIP(32);
    ASSERT_TRUE(MainWindowInspector::scheduler(frame).isRunning());
    EXPECT_TRUE(toolBar()->GetToolEnabled(qv::kIdScanNow));
    EXPECT_EQ(toolBar()->GetToolShortHelp(qv::kIdStartStop), tr("toolbar.stop_help"));
    EXPECT_EQ(pixelsOf(toolBar()->FindById(qv::kIdStartStop)->GetNormalBitmap()), pixelsOf(getStopBitmap(size)));
    EXPECT_FALSE(frame.isPaused());

    // The engine is stopped directly and not through the command, so the window learns of it when
    // updateToolbarState() looks at the scheduler. Tools, tooltip, picture and status text must
    // follow from that one call.
    MainWindowInspector::scheduler(frame).stop();
    frame.updateToolbarState();
    EXPECT_TRUE(frame.isPaused());
    EXPECT_FALSE(toolBar()->GetToolEnabled(qv::kIdScanNow));
    EXPECT_EQ(toolBar()->GetToolShortHelp(qv::kIdStartStop), tr("toolbar.start_help"));
    EXPECT_EQ(pixelsOf(toolBar()->FindById(qv::kIdStartStop)->GetNormalBitmap()), pixelsOf(getStartBitmap(size)));
    // This route writes the plain stopped text. A pause by the command ends instead with one of
    // the paused texts.
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(0), tr("main.status_stopped"));

    MainWindowInspector::scheduler(frame).start();
    frame.updateToolbarState();
    EXPECT_TRUE(toolBar()->GetToolEnabled(qv::kIdScanNow));
    EXPECT_EQ(toolBar()->GetToolShortHelp(qv::kIdStartStop), tr("toolbar.stop_help"));
    EXPECT_EQ(pixelsOf(toolBar()->FindById(qv::kIdStartStop)->GetNormalBitmap()), pixelsOf(getStopBitmap(size)));
    // No target exists, so no pass begins after the restart and the text stays at idle.
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(0), tr("main.status_idle"));
}

TEST_F(MainWindowTest, ToolTipsFollowTheLanguage) {
    useEnglishAnd(
        "_language_name = Other\n"
        "toolbar.add_host_help = X add\ntoolbar.edit_host_help = X edit\n"
        "toolbar.delete_host_help = X delete\ntoolbar.ports_list_help = X ports\n"
        "toolbar.restart_help = X restart\ntoolbar.stop_help = X stop\n");
    MainWindow& frame = openWindow();

    // This changes the translator alone. The tooltips change when the next line fetches them
    // again; the engine is running, so the start/stop tool takes its "stop" text.
    ASSERT_TRUE(Translator::instance().setLanguage("xx"));
    frame.updateToolbarState();
    const std::pair<int, const char*> cases[] = {{qv::kIdAddHost, "X add"},       {qv::kIdEditHost, "X edit"},
                                                 {qv::kIdDeleteHost, "X delete"}, {qv::kIdManageServices, "X ports"},
                                                 {qv::kIdStartStop, "X stop"},    {qv::kIdScanNow, "X restart"}};
    for (const auto& [id, text] : cases) EXPECT_EQ(toolBar()->GetToolShortHelp(id), text) << id;
    // The labels are set only when the toolbar is built.
    EXPECT_EQ(toolBar()->FindById(qv::kIdAddHost)->GetLabel(), "Add host");
}

// --- Status bar --------------------------------------------------------------

TEST_F(MainWindowTest, StatusBarHasTwoFieldsAndStartsIdle) {
    MainWindow& frame = openWindow();
    // Before the event loop has run once.
    wxStatusBar* bar = frame.GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetName(), "statusBar");
    EXPECT_EQ(bar->GetWindowStyleFlag() & wxSTB_DEFAULT_STYLE, wxSTB_DEFAULT_STYLE);
    ASSERT_EQ(bar->GetFieldsCount(), 2);
    // In wxWidgets a negative width is a share of the space left over, so field 0 grows with the
    // frame while field 1 keeps a fixed width in pixels.
    EXPECT_EQ(bar->GetStatusWidth(0), -1);
    // FromDIP(150), or wider where the last-scan text needs it: it never shows cut.
    EXPECT_GE(bar->GetStatusWidth(1), frame.FromDIP(150));
    // A late hour has two digits on a 24-hour clock (23) and on a 12-hour one (11), so the
    // locale's %X gives a long sample of the text to measure.
    wxDateTime lateEvening = wxDateTime::Today();
    lateEvening.SetHour(23).SetMinute(58).SetSecond(58);
    const wxString lastScan = qv::translateFormatWx("main.status_last_scan", lateEvening.Format("%X"));
    EXPECT_GE(bar->GetStatusWidth(1), bar->GetTextExtent(lastScan).x + frame.FromDIP(12));
    // With 100 % scaling, a text 180 pixels wide allows a field from 192 to 244 pixels. A text of
    // 80 needs less than the minimum, and both limits then meet at 150. The upper bound keeps the
    // field from taking needless room from field 0.
    EXPECT_LE(bar->GetStatusWidth(1), std::max(frame.FromDIP(150), bar->GetTextExtent(lastScan).x + frame.FromDIP(64)));
    EXPECT_EQ(bar->GetStatusText(0), tr("main.status_idle"));
    EXPECT_EQ(bar->GetStatusText(1), "");
}

TEST_F(MainWindowTest, StatusBarFollowsTheScanEvents) {
    TargetStore::instance().addTarget(targetOf("alpha"));
    sensor->hold();
    MainWindow& frame = openWindow();
    wxStatusBar* bar = frame.GetStatusBar();

    // The first pass runs at once; its probe waits in the sensor.
    ASSERT_TRUE(pumpUntil([&] { return bar->GetStatusText(0) == tr("main.status_scanning"); }));
    EXPECT_TRUE(MainWindowInspector::scanning(frame));
    // The last-scan text belongs to a finished pass, so it must not appear while the first one is
    // still running.
    EXPECT_EQ(bar->GetStatusText(1), "");

    // The clock is moved while the probe is still held. Moved after the release, the pass might
    // finish first and record the old time.
    desktop->now = qv::test::FakeDesktopServices::kStartUnixSeconds + 45;  // 22:14:05 UTC
    sensor->release();
    // Text in field 1 is the sign that the window has handled the end of the pass, so the checks
    // below do not race with the engine's threads.
    ASSERT_TRUE(pumpUntil([&] { return !bar->GetStatusText(1).empty(); }));
    EXPECT_FALSE(MainWindowInspector::scanning(frame));
    EXPECT_EQ(bar->GetStatusText(0), tr("main.status_idle"));
    // The time is written out here, which holds only when the test runs in UTC with a locale whose
    // %X uses the 24-hour clock.
    EXPECT_EQ(bar->GetStatusText(1), qv::translateFormatWx("main.status_last_scan", "22:14:05"));
    EXPECT_EQ(MainWindowInspector::lastScanCompleted(frame).GetTicks(), desktop->now);
}

TEST_F(MainWindowTest, ScanResultsAreTakenFromTheEngine) {
    TargetStore::instance().addTarget(targetOf("alpha"));
    MainWindow& frame = openWindow();
    // The sensor is not held, so the pass ends by itself. Asking the scheduler before the window
    // has handled that end could find results still waiting.
    ASSERT_TRUE(pumpUntil([&] { return !frame.GetStatusBar()->GetStatusText(1).empty(); }));
    // The window has taken the pass's result: nothing is left waiting.
    EXPECT_GE(sensor->finishedCount(), 1u);
    EXPECT_TRUE(MainWindowInspector::scheduler(frame).takeResults().empty());
}

TEST_F(MainWindowTest, RebuildingTheBarsKeepsTheStatusTexts) {
    MainWindow& frame = openWindow();
    // Neither text is one the window writes itself, so finding them later proves that they were
    // carried over and not produced again.
    frame.SetStatusText("left text", 0);
    frame.SetStatusText("right text", 1);
    // A weak reference turns null when its window is destroyed. It shows that the old bars are
    // really gone, where a plain pointer would dangle and could even equal the new bar's address.
    wxWeakRef<wxToolBar> oldTools(frame.GetToolBar());
    wxWeakRef<wxStatusBar> oldStatus(frame.GetStatusBar());

    frame.rebuildBars();
    EXPECT_EQ(oldTools.get(), nullptr);
    EXPECT_EQ(oldStatus.get(), nullptr);
    ASSERT_NE(frame.GetToolBar(), nullptr);
    ASSERT_NE(frame.GetStatusBar(), nullptr);
    EXPECT_EQ(frame.GetToolBar()->GetToolsCount(), 8u);
    EXPECT_EQ(frame.GetToolBar()->GetId(), qv::kIdToolBar);
    EXPECT_EQ(frame.GetStatusBar()->GetFieldsCount(), 2);
    // The toolbar's state is set again, the saved texts put back after it.
    EXPECT_EQ(frame.GetToolBar()->GetToolShortHelp(qv::kIdStartStop), tr("toolbar.stop_help"));
    // A newly added tool starts enabled, so this fails if the rebuild does not apply the empty
    // selection to the new toolbar.
    EXPECT_FALSE(frame.GetToolBar()->GetToolEnabled(qv::kIdEditHost));
    // Setting the toolbar's state writes field 0 as well; restoring the texts before that step
    // would leave the idle text here.
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(0), "left text");
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(1), "right text");
}

// --- Frame -------------------------------------------------------------------

TEST_F(MainWindowTest, FrameOpensCentredAtItsMinimumSize) {
    MainWindow& frame = openWindow();
    ASSERT_TRUE(qv::test::showAndWait(&frame));
    const wxSize size = frame.FromDIP(wxSize(800, 600));
    EXPECT_EQ(frame.GetSize(), size);
    EXPECT_EQ(frame.GetMinSize(), size);
    EXPECT_EQ(frame.GetName(), "frame");
    EXPECT_EQ(frame.GetTitle(), tr("app.window_title"));
    EXPECT_EQ(frame.GetWindowStyleFlag(), wxDEFAULT_FRAME_STYLE);
    EXPECT_EQ(frame.GetParent(), nullptr);
    // The size of the virtual screen the test expects. With 100 % scaling the frame belongs at
    // ((1280 - 800) / 2, (1024 - 600) / 2) = (240, 212); on a screen of another size this check
    // fails.
    const wxRect screen(0, 0, 1280, 1024);
    EXPECT_EQ(frame.GetPosition(), wxPoint((screen.width - size.x) / 2, (screen.height - size.y) / 2));

    // Smaller than the minimum in both directions, so the frame must refuse it or grow back.
    frame.SetSize(wxSize(400, 300));
    qv::test::pumpEvents();
    EXPECT_GE(frame.GetSize().x, size.x);
    EXPECT_GE(frame.GetSize().y, size.y);
    frame.SetSize(wxSize(1000, 700));
    // The window system may apply a new size later, so the result is waited for and not read at
    // once.
    EXPECT_TRUE(pumpUntil([&] { return frame.GetSize() == wxSize(1000, 700); }));
}

TEST_F(MainWindowTest, PanelIsTheFramesOnlyChildAndHoldsTitleAndGrid) {
    MainWindow& frame = openWindow();
    ASSERT_TRUE(qv::test::showAndWait(&frame));
    wxCellView* grid = MainWindowInspector::grid(frame);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetId(), qv::kIdGrid);
    EXPECT_EQ(frame.FindWindow(qv::kIdGrid), grid);
    EXPECT_EQ(grid->getRowSelect(), 1);
    EXPECT_EQ(grid->getDataSource(), MainWindowInspector::gridSource(frame));

    wxWindow* panel = grid->GetParent();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetParent(), &frame);
    for (wxWindow* child : frame.GetChildren()) {
        // The two bars are children of the frame as well, but the frame places them itself.
        // wxFrame stretches a child over its client area when it is the only other one; a second
        // such child would end that, and the size check below would fail.
        if (child != frame.GetToolBar() && child != frame.GetStatusBar()) {
            EXPECT_EQ(child, panel);
        }
    }
    EXPECT_EQ(panel->GetSize(), frame.GetClientSize());

    wxWindow* title = nullptr;
    // Looks at the panel's direct children only. The paused banner's text has the same name but is
    // a child of the banner, so it cannot be taken for the title.
    for (wxWindow* child : panel->GetChildren()) {
        if (child->GetName() == "staticText") title = child;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetLabel(), tr("main.targets_section"));
    EXPECT_EQ(title->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    // Title 8 + 4 pixels in from the panel's left and top; the grid fills the
    // rest with 6 pixels all round.
    EXPECT_EQ(title->GetPosition(), wxPoint(12, 12));
    const wxRect gridRect = grid->GetRect();
    EXPECT_EQ(gridRect.x, 6);
    // GetRight() and GetBottom() give the last pixel inside, so the edge of the client area is its
    // size minus 1, and the 6 pixels of margin come off that.
    EXPECT_EQ(gridRect.GetRight(), panel->GetClientSize().x - 1 - 6);
    EXPECT_EQ(gridRect.GetBottom(), panel->GetClientSize().y - 1 - 6);
    // The grid follows the title directly: while monitoring, the hidden banner between them must
    // take up no room.
    EXPECT_EQ(gridRect.y, title->GetRect().GetBottom() + 1 + 6);
}

TEST_F(MainWindowTest, EngineThreadsEndWithTheFrame) {
    openWindow();
    qv::test::pumpEvents();
    closeWindow();  // the toolkit's own helper threads start with the first window

    const std::size_t baseline = threadCount();
    // No events are pumped between opening and counting, so the engine's threads must already
    // exist when openWindow() returns.
    openWindow();
    // One scheduler thread and two probe workers.
    EXPECT_EQ(threadCount(), baseline + 3);
    closeWindow();
    // The count is taken straight after closing, so the threads must have been joined by then and
    // not merely told to stop.
    EXPECT_EQ(threadCount(), baseline);
}

TEST_F(MainWindowTest, DestructionWaitsForTheProbeInFlight) {
    TargetStore::instance().addTarget(targetOf("alpha"));
    sensor->hold();
    MainWindow& frame = openWindow();
    // Closing before the probe has entered the sensor would leave nothing to wait for, and the
    // time measured below would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return sensor->running() == 1; }));
    // Rows in the grid, so that a teardown touching a freed data source
    // shows under the address sanitizer.
    wxCellViewDefaultDataSource* source = gridSource();
    source->addColumn(wxString("Host"));
    for (const char* text : {"alpha", "beta"}) source->addRow(wxArrayString(1, &text));
    ASSERT_TRUE(qv::test::showAndWait(&frame));

    // closeWindow() blocks this thread until the probe ends, so the release must come from another
    // one or the test would hang.
    std::thread releaser([&] {
        std::this_thread::sleep_for(200ms);
        sensor->release();
    });
    const auto started = std::chrono::steady_clock::now();
    closeWindow();
    const auto took = std::chrono::steady_clock::now() - started;
    releaser.join();
    // The releaser sleeps for 200 ms but may start a little before the measurement, hence the
    // lower limit of 150 ms.
    EXPECT_GE(took, 150ms);
    // Every probe that was begun has also finished, so no worker is left that could report to a
    // window already destroyed.
    EXPECT_EQ(sensor->finishedCount(), sensor->callCount());
    EXPECT_EQ(sensor->running(), 0u);
}

// The frame's own destructor and members are done before its base class destroys the child
// windows. The grid therefore outlives the data source and has to be parted from it earlier, or
// its teardown would reach freed memory.
TEST_F(MainWindowTest, GridHoldsNoDataSourceWhenTheFrameDestroysIt) {
    MainWindow& frame = openWindow();
    ASSERT_TRUE(qv::test::showAndWait(&frame));
    wxCellView* view = grid();
    bool destroyed = false;
    // Starts as true so that the test cannot pass when the handler did not run.
    bool heldSource = true;
    // Destroy events travel up to parent windows, so this handler can also be called for a child
    // of the grid; that is why the event's object is compared. The lambda writes to locals of the
    // test, so the grid must be destroyed before the test returns, which closeWindow() brings
    // about.
    view->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        // The window's own destructor has run by now and freed the data
        // source; the grid must not point at it any more.
        if (event.GetEventObject() == view) {
            destroyed = true;
            heldSource = view->getDataSource() != nullptr;
        }
        // Skipping lets other handlers of the destroy event run as they would without the test.
        event.Skip();
    });
    closeWindow();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(heldSource);
}

}  // namespace
