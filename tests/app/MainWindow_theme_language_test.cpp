// ctest-labels: gui
// The main window's theme and language switching and its window, language
// and help commands, built for real under Xvfb with a scripted sensor and a
// recording desktop: the theme commands and what they store, a change of the
// system's colours, the relabelling after a language switch (sent through
// the real menu, whose bar the switch replaces), the language commands, the
// help page lookup and its address, and the dialogs the commands open.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include "app/MainWindow.h"
#include "app/command_ids.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/LogLevel.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "core/log_paths.h"
#include "core/translate_format.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MainWindowInspector.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/FakeSensor.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/windows/dialog_input.h"
#include "ui/toolkit/AmberTheme.h"
#include "ui/toolkit/BlueTheme.h"
#include "ui/toolkit/GreenTheme.h"
#include "ui/toolkit/LavenderTheme.h"
#include "ui/toolkit/SlateTheme.h"
#include "ui/toolkit/SystemTheme.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/resource_paths.h"
#include "ui/toolkit/system_colour.h"
#include "ui/toolkit/wxBeveledPanel.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/windows/AboutWindow.h"
#include "ui/windows/EditServiceWindow.h"
#include "ui/windows/LogWindow.h"
#include "ui/windows/PreferencesWindow.h"

namespace fs = std::filesystem;
using qv::test::pumpUntil;

namespace {

// A second language made from the shipped English file: every text, the
// language's name included, gets the prefix "XX ", placeholders kept.
std::string prefixedLanguage(const std::string& english) {
    // Works line by line on the text of a language file, so any entry added to the shipped English
    // file gets its "XX " twin without a change here.
    std::istringstream in(english);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        // Blank lines, comments and lines without an equals sign are dropped, so the result holds
        // nothing but entries.
        if (line.empty() || line[0] == '#' || line[0] == ';' || equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        // The split is at the first equals sign, so a text may contain further ones. The line "a.b
        // = x = y" gives the key "a.b " and the text " x = y", and is written back as "a.b = XX x
        // = y".
        std::string text = line.substr(equals + 1);
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        out << key << "= XX " << text << "\n";
    }
    return out.str();
}

// The blank after the letters belongs to the test, so a label that merely begins with "XX" does
// not pass.
bool startsWithXX(const wxString& text) { return text.StartsWith("XX "); }

// Searches the menu at position 2 of the bar, so a menu inserted before it breaks every caller.
// Labels are compared without mnemonics and accelerators. The label has to be in the language the
// bar was built in: callers pass tr(), so they must fetch the bar again after a switch. Returns
// null when no submenu matches.
wxMenu* subMenuOf(wxMenuBar* bar, const wxString& label) {
    wxMenu* view = bar->GetMenu(2);
    for (wxMenuItem* item : view->GetMenuItems()) {
        if (item->IsSubMenu() && item->GetItemLabelText() == label) return item->GetSubMenu();
    }
    return nullptr;
}

// The position in the translator's list is also the offset of the language's command from
// kIdLanguageFirst. An unknown code gives -1, which would turn into the id just below the range;
// SetUp therefore asserts that "xx" was found.
int languagePosition(const std::string& code) {
    const auto& languages = Translator::instance().languages();
    const auto found =
        std::find_if(languages.begin(), languages.end(), [&](const LanguageInfo& l) { return l.code == code; });
    return found == languages.end() ? -1 : static_cast<int>(found - languages.begin());
}

// The same file is behind every AppConfig these tests load, which is how a test can tell a stored
// choice from one held only in memory.
fs::path settingsFile() { return qv::test::testRoot() / "config" / "quorvantile.conf"; }

// Each test starts with English current, "xx" as the second language, an empty target store and an
// empty help folder. The window is not opened here, so a test can still change the settings, the
// theme or the help folder first.
class MainWindowThemeLanguageTest : public qv::test::MainWindowFixture {
protected:
    void SetUp() override {
        useEnglishAnd(prefixedLanguage(qv::test::readFile(qv::test::sourceDir() / "lang" / "en.lng")));
        // The translator is one shared instance, and an earlier test may have left it on "xx".
        // English has to be current before the window is built, since its labels are made from the
        // current language.
        ASSERT_TRUE(Translator::instance().setLanguage("en"));
        ASSERT_GE(languagePosition("xx"), 0);
        emptyTheStore();
        makeParts();
        helpDir = qv::test::makeTempDir("help");
    }

    // Hides the base class's function of the same name in order to hand over the help folder. The
    // member is read at the time of the call, so a test that wants another folder must assign
    // helpDir before opening the window.
    MainWindow& openWindow() {
        MainWindowSeams with = seams();
        with.helpDir = helpDir;
        return MainWindowFixture::openWindow(with);
    }

    // The language command sent the way a click on the menu item sends it:
    // from inside the menu that the switch replaces.
    void chooseLanguageFromTheMenu(MainWindow& frame, const std::string& code) {
        // The lookup uses the language current before the switch, which is the one the bar is
        // labelled in. A failed assertion here leaves only this helper; the test itself goes on
        // and fails at its own check of the language.
        wxMenu* menu = subMenuOf(frame.GetMenuBar(), tr("menu.language"));
        ASSERT_NE(menu, nullptr);
        // SendEvent runs the handlers before it returns, so the menu is still in use while the
        // window replaces its bar. Deleting the old bar at once would destroy the object whose
        // function is running.
        menu->SendEvent(qv::kIdLanguageFirst + languagePosition(code), 1);
    }

    // Made anew in SetUp. Tests fill it, empty it or point it elsewhere before they call
    // openWindow.
    fs::path helpDir;
};

// --- Themes ------------------------------------------------------------------

const std::type_info& themeType(int index) {
    // Index 1 has no case of its own and shares the default with unknown indices, in line with the
    // fallback that the unknown-command test expects.
    switch (index) {
        case 0: return typeid(SystemTheme);
        case 2: return typeid(GreenTheme);
        case 3: return typeid(LavenderTheme);
        case 4: return typeid(AmberTheme);
        case 5: return typeid(SlateTheme);
        default: return typeid(BlueTheme);
    }
}

TEST_F(MainWindowThemeLanguageTest, ThemeCommandsMakeTheirThemeCurrentAndStoreIt) {
    MainWindow& frame = openWindow();
    // Theme 1 comes after the others, so that reaching the default theme is a real change and not
    // a leftover from the start. The closing 0 covers the way back from it.
    for (const int index : {0, 2, 3, 4, 5, 1, 0}) {
        SCOPED_TRACE(index);
        command(frame, qv::kIdThemeFirst + index);
        // typeid on the dereferenced pointer gives the class of the object itself, not the
        // declared base type.
        EXPECT_EQ(typeid(*themes->currentTheme()), themeType(index));
        EXPECT_EQ(config->getTheme(), index);
        // A fresh object knows only what it loads, so the check below fails if the command changed
        // the live settings without saving them.
        AppConfig stored;
        stored.load();
        EXPECT_EQ(stored.getTheme(), index);
    }
}

TEST_F(MainWindowThemeLanguageTest, AnUnknownThemeCommandGivesTheDefaultTheme) {
    MainWindow& frame = openWindow();
    // The commands on either side of the theme items, and ids of no command.
    for (const int id : {qv::kIdShowLogs, qv::kIdViewStatistics, 1099, 0, -1}) {
        SCOPED_TRACE(id);
        // Each round starts again from theme 5. Without this, the second id would find theme 1
        // still set by the first one and pass even if the handler did nothing.
        command(frame, qv::kIdThemeLast);
        ASSERT_EQ(config->getTheme(), 5);
        // The handler is called directly, because sending these ids as commands would run whatever
        // they belong to: kIdShowLogs, for one, would open a log viewer.
        MainWindowInspector::selectTheme(frame, id);
        EXPECT_EQ(typeid(*themes->currentTheme()), typeid(BlueTheme));
        EXPECT_EQ(config->getTheme(), 1);
    }
}

TEST_F(MainWindowThemeLanguageTest, ChoosingTheCurrentThemeStoresItAgain) {
    // GTK sends nothing for a click on the item already marked; the command
    // itself still re-applies and stores the theme.
    config->setTheme(3);
    // Settings and theme manager are brought to the same theme before the window opens, so the
    // command below really chooses the theme already in force.
    themes->setTheme(3);
    MainWindow& frame = openWindow();
    // remove() returns true only if there was a file to delete. With it gone, the file that exists
    // after the command must have been written by the command.
    ASSERT_TRUE(fs::remove(settingsFile()));
    command(frame, qv::kIdThemeFirst + 3);
    ASSERT_TRUE(fs::exists(settingsFile()));
    AppConfig stored;
    stored.load();
    EXPECT_EQ(stored.getTheme(), 3);
    EXPECT_EQ(typeid(*themes->currentTheme()), typeid(LavenderTheme));
}

TEST_F(MainWindowThemeLanguageTest, ThemeCommandRecoloursTheBannerAtOnce) {
    MainWindow& frame = openWindow();
    wxBeveledPanel* banner = MainWindowInspector::bannerPanel(frame);
    wxStaticText* bannerText = MainWindowInspector::bannerText(frame);
    ASSERT_NE(banner, nullptr);
    for (const int index : {2, 5, 0, 3}) {
        SCOPED_TRACE(index);
        command(frame, qv::kIdThemeFirst + index);
        // The expected colours come from a separate manager, so working them out cannot disturb
        // the theme the window is using.
        ThemeManager expected;
        expected.setTheme(index);
        EXPECT_EQ(banner->GetBackgroundColour(), expected.currentTheme()->getBannerBackground());
        EXPECT_EQ(bannerText->GetForegroundColour(), expected.currentTheme()->getBannerText());
    }
}

TEST_F(MainWindowThemeLanguageTest, ThemeCommandRepaintsStripesAndKeepsStatusColours) {
    // Without group rows the two hosts are rows 0 and 1, one of each stripe colour, which the row
    // checks below depend on.
    config->setShowGroups(false);
    for (const char* host : {"alpha", "beta"}) {
        Target target;
        target.hostname = host;
        target.ipAddress = "127.0.0.1";
        target.services.push_back(Service("svc", Protocol::TCP, 8000, false));
        TargetStore::instance().addTarget(target);
    }
    // The sensor is held from before the window opens until the last check is done, so that the
    // result applied by hand is the one the cell goes on showing.
    sensor->hold();
    MainWindow& frame = openWindow();
    wxCellViewDefaultDataSource* source = gridSource();
    ASSERT_EQ(source->getRowCount(), 2u);
    // The column is found by its title, so its place among the others does not matter. If it is
    // missing, the loop stops at the column count and the assertion after it fails before any cell
    // is read.
    std::uint32_t svcColumn = 0;
    while (svcColumn < source->getColumnCount() && source->getColumnTitle(svcColumn) != "svc") ++svcColumn;
    ASSERT_LT(svcColumn, source->getColumnCount());
    ScanResult result;
    // The name is read from row 0 instead of being written as "alpha", so the result lands in the
    // row that is checked however the rows are sorted.
    result.hostname = source->getRow(0).getItemText(0).utf8_string();
    result.svcName = "svc";
    result.status = ProbeStatus::Available;
    result.latencyMs = 3;
    result.scannedAt = desktop->now;
    frame.applyScanResults({result});

    for (const int index : {2, 5, 3}) {
        SCOPED_TRACE(index);
        command(frame, qv::kIdThemeFirst + index);
        ThemeManager expected;
        expected.setTheme(index);
        // Column 0 shows the plain stripe. The service cell in the same row must keep its green
        // under each theme, as its status takes precedence over the stripe.
        EXPECT_EQ(source->getCellBackground(0, 0), expected.currentTheme()->getRowBackground());
        EXPECT_EQ(source->getCellBackground(1, 0), expected.currentTheme()->getAlternateRowBackground());
        EXPECT_EQ(source->getCellBackground(0, svcColumn), wxColour(160, 230, 160));
    }
    sensor->release();
}

TEST_F(MainWindowThemeLanguageTest, ThemeMenuMarkMovesWithTheChoice) {
    MainWindow& frame = openWindow();
    wxMenu* menu = subMenuOf(frame.GetMenuBar(), tr("menu.theme"));
    ASSERT_NE(menu, nullptr);
    // What the radio group does on a click, then the command it sends.
    const int amber = qv::kIdThemeFirst + 4;
    // SendEvent alone does not move a radio mark, so the mark is set first. The loop then shows
    // that the command left exactly one item marked, the one with offset 4.
    menu->Check(amber, true);
    menu->SendEvent(amber, 1);
    for (int id = qv::kIdThemeFirst; id <= qv::kIdThemeLast; ++id) EXPECT_EQ(menu->IsChecked(id), id == amber) << id;
    EXPECT_EQ(config->getTheme(), 4);
}

// --- System colours ----------------------------------------------------------

TEST_F(MainWindowThemeLanguageTest, SystemColourChangeLogsRebuildsTheBarsAndKeepsTheTexts) {
    MainWindow& frame = openWindow();
    ASSERT_TRUE(qv::test::showAndWait(&frame));
    // These texts are not ones the window writes itself, so finding them in the new status bar
    // means they were carried over from the old one.
    frame.SetStatusText("left text", 0);
    frame.SetStatusText("right text", 1);
    // Red stands out from the system's button colour, so the last check passes only if the handler
    // set the background again.
    frame.SetBackgroundColour(*wxRED);
    // A weak reference turns null when its window is destroyed. Comparing plain pointers would not
    // do, as a new bar may be given the address of the old one.
    wxWeakRef<wxToolBar> oldTools(frame.GetToolBar());
    wxWeakRef<wxStatusBar> oldStatus(frame.GetStatusBar());

    qv::test::LogCapture::instance().clear();
    wxSysColourChangedEvent event;
    event.SetEventObject(&frame);
    // The event is handled before this call returns, so the checks below need no pumping: both old
    // bars must already be gone by then.
    frame.ProcessWindowEvent(event);

    const std::string expectedLine =
        std::string("system appearance changed: dark=") + (wxSystemSettings::GetAppearance().IsDark() ? "1" : "0");
    const auto infos = qv::test::LogCapture::instance().messages(LogLevel::Info);
    EXPECT_EQ(std::count(infos.begin(), infos.end(), expectedLine), 1);

    EXPECT_EQ(oldTools.get(), nullptr);
    EXPECT_EQ(oldStatus.get(), nullptr);
    ASSERT_NE(frame.GetToolBar(), nullptr);
    ASSERT_NE(frame.GetStatusBar(), nullptr);
    // The count covers every entry of the bar, separators included.
    EXPECT_EQ(frame.GetToolBar()->GetToolsCount(), 8u);
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(0), "left text");
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(1), "right text");
    EXPECT_EQ(frame.GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

TEST_F(MainWindowThemeLanguageTest, SystemColourChangeReachesTheControlsOnceButNoOtherTopLevelWindow) {
    MainWindow& frame = openWindow();
    wxCellView* view = grid();
    wxWindow* panel = view->GetParent();
    // This frame is among the main window's children, yet it is a top-level window. A handler that
    // simply walked all children would reach it and its panel.
    auto* other = new wxFrame(&frame, wxID_ANY, "other");
    auto* otherChild = new wxPanel(other);

    int gridHeard = 0;
    int panelHeard = 0;
    int otherHeard = 0;
    // A handler bound later runs first. Skip() passes the event on to the grid's own handler;
    // without it the red set below would stay and the last check would fail.
    view->Bind(wxEVT_SYS_COLOUR_CHANGED, [&](wxSysColourChangedEvent& e) {
        ++gridHeard;
        e.Skip();
    });
    panel->Bind(wxEVT_SYS_COLOUR_CHANGED, [&](wxSysColourChangedEvent& e) {
        ++panelHeard;
        e.Skip();
    });
    for (wxWindow* w : {static_cast<wxWindow*>(other), static_cast<wxWindow*>(otherChild)}) {
        w->Bind(wxEVT_SYS_COLOUR_CHANGED, [&](wxSysColourChangedEvent& e) {
            ++otherHeard;
            e.Skip();
        });
    }
    view->SetBackgroundColour(*wxRED);

    wxSysColourChangedEvent event;
    event.SetEventObject(&frame);
    frame.ProcessWindowEvent(event);

    // The frame's handler lets the toolkit pass the event on, once, to the
    // children that are not top-level windows.
    EXPECT_EQ(gridHeard, 1);
    EXPECT_EQ(panelHeard, 1);
    EXPECT_EQ(otherHeard, 0);
    // The grid's own handler ran and took the system colour again.
    EXPECT_EQ(view->GetBackgroundColour(), qv::opaqueSystemColour(wxSYS_COLOUR_WINDOW));
    other->Destroy();
}

// --- Language ----------------------------------------------------------------

TEST_F(MainWindowThemeLanguageTest, LanguageSwitchRelabelsTheWindowAndKeepsTheThemeMark) {
    // A theme other than the default, chosen before the window opens, so that a new menu marked
    // from the default would be noticed.
    config->setTheme(4);
    themes->setTheme(4);
    MainWindow& frame = openWindow();
    ASSERT_TRUE(qv::test::showAndWait(&frame));
    // The expected status text is formatted from this same value with %X, so the check holds in
    // any time zone and locale.
    const wxDateTime finished(static_cast<time_t>(qv::test::FakeDesktopServices::kStartUnixSeconds + 45));
    MainWindowInspector::setLastScanCompleted(frame, finished);
    wxWeakRef<wxMenuBar> oldBar(frame.GetMenuBar());

    chooseLanguageFromTheMenu(frame, "xx");
    ASSERT_EQ(Translator::instance().currentLanguage(), "xx");
    EXPECT_EQ(config->getLanguage(), "xx");
    AppConfig stored;
    stored.load();
    EXPECT_EQ(stored.getLanguage(), "xx");

    // A new bar at once; the old one goes once the event has returned.
    wxMenuBar* bar = frame.GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar, oldBar.get());
    // At this point the old bar is detached but still alive. Having no parent, it would not be
    // freed along with the window, so its deletion has to be arranged separately.
    ASSERT_NE(oldBar.get(), nullptr);
    EXPECT_EQ(oldBar->GetParent(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return oldBar.get() == nullptr; }));

    // Every menu title and item, the languages' own names aside.
    const wxString languageTitle = tr("menu.language");
    for (std::size_t m = 0; m < bar->GetMenuCount(); ++m) {
        EXPECT_TRUE(startsWithXX(bar->GetMenuLabelText(m))) << bar->GetMenuLabelText(m);
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
            if (item->IsSeparator()) continue;
            EXPECT_TRUE(startsWithXX(item->GetItemLabelText())) << item->GetItemLabelText();
            if (!item->IsSubMenu()) continue;
            if (item->GetItemLabelText() == languageTitle) continue;
            for (wxMenuItem* sub : item->GetSubMenu()->GetMenuItems()) {
                EXPECT_TRUE(startsWithXX(sub->GetItemLabelText())) << sub->GetItemLabelText();
            }
        }
    }
    wxMenu* themeMenu = subMenuOf(bar, tr("menu.theme"));
    ASSERT_NE(themeMenu, nullptr);
    for (int id = qv::kIdThemeFirst; id <= qv::kIdThemeLast; ++id) {
        EXPECT_EQ(themeMenu->IsChecked(id), id == qv::kIdThemeFirst + 4) << id;
    }
    wxMenu* languageMenu = subMenuOf(bar, languageTitle);
    ASSERT_NE(languageMenu, nullptr);
    EXPECT_TRUE(languageMenu->IsChecked(qv::kIdLanguageFirst + languagePosition("xx")));
    EXPECT_FALSE(languageMenu->IsChecked(qv::kIdLanguageFirst + languagePosition("en")));

    wxWindow* title = nullptr;
    // The title is recognised by the name wxStaticText has by default. If the panel had several
    // such children, the last one would be taken.
    for (wxWindow* child : grid()->GetParent()->GetChildren()) {
        if (child->GetName() == "staticText") title = child;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetLabel(), "XX Monitored hosts");

    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(0), "XX Monitoring");
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(1), "XX Last scan: " + finished.Format("%X"));
    wxToolBar* tools = frame.GetToolBar();
    for (const int id : {qv::kIdAddHost, qv::kIdEditHost, qv::kIdDeleteHost, qv::kIdManageServices, qv::kIdStartStop,
                         qv::kIdScanNow}) {
        EXPECT_TRUE(startsWithXX(tools->GetToolShortHelp(id))) << id << " " << tools->GetToolShortHelp(id);
    }
    wxCellViewDefaultDataSource* source = gridSource();
    ASSERT_GE(source->getColumnCount(), 2u);
    EXPECT_EQ(source->getColumnTitle(0), "XX Host name");
    EXPECT_EQ(source->getColumnTitle(1), "XX IP address");
    EXPECT_EQ(frame.GetTitle(), "XX Quorvantile");
}

TEST_F(MainWindowThemeLanguageTest, LanguageSwitchKeepsTheScanningText) {
    MainWindow& frame = openWindow();
    // The scanning state is set by hand, so the test does not depend on the timing of a real scan.
    // It is put back at the end, before the window is closed.
    MainWindowInspector::setScanning(frame, true);
    frame.SetStatusText("", 1);
    chooseLanguageFromTheMenu(frame, "xx");
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(0), "XX Scanning...");
    // No scan has finished: field 1 is left alone.
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(1), "");
    MainWindowInspector::setScanning(frame, false);
}

TEST_F(MainWindowThemeLanguageTest, LanguageSwitchWhilePausedRelabelsBannerResumeAndTitle) {
    MainWindow& frame = openWindow();
    const wxDateTime finished(static_cast<time_t>(qv::test::FakeDesktopServices::kStartUnixSeconds + 45));
    MainWindowInspector::setLastScanCompleted(frame, finished);
    command(frame, qv::kIdStartStop);
    ASSERT_TRUE(frame.isPaused());
    ASSERT_EQ(frame.GetTitle(), qv::translateFormatWx("main.title_paused", tr("app.window_title")));

    chooseLanguageFromTheMenu(frame, "xx");
    // The prefix appears twice because the title is put together from two texts: "XX Quorvantile"
    // is inserted into the paused title, which has an "XX " of its own.
    EXPECT_EQ(frame.GetTitle(), "XX XX Quorvantile (paused)");
    EXPECT_EQ(MainWindowInspector::bannerText(frame)->GetLabel(),
              "XX Monitoring is paused. The last scan finished at " + finished.Format("%X") + ".");
    EXPECT_EQ(resumeButton()->GetLabel(), "XX Resume");
    EXPECT_TRUE(startsWithXX(frame.GetStatusBar()->GetStatusText(0))) << frame.GetStatusBar()->GetStatusText(0);
    EXPECT_TRUE(MainWindowInspector::bannerPanel(frame)->IsShown());
}

TEST_F(MainWindowThemeLanguageTest, SwitchingBackAndForthFreesEveryReplacedMenuBar) {
    MainWindow& frame = openWindow();
    std::vector<wxWeakRef<wxMenuBar>> replaced;
    for (const char* code : {"xx", "en", "xx", "en"}) {
        // Taken before the switch, while the bar is still the window's current one. Each of the
        // four rounds changes the language, so each one replaces a bar.
        replaced.emplace_back(frame.GetMenuBar());
        chooseLanguageFromTheMenu(frame, code);
        ASSERT_EQ(Translator::instance().currentLanguage(), code);
    }
    EXPECT_TRUE(pumpUntil([&] {
        return std::all_of(replaced.begin(), replaced.end(), [](const auto& bar) { return bar.get() == nullptr; });
    }));
    EXPECT_EQ(frame.GetMenuBar()->GetMenuLabelText(0), tr("menu.file"));
}

TEST_F(MainWindowThemeLanguageTest, ClosingRightAfterASwitchLeavesNothingBehind) {
    MainWindow& frame = openWindow();
    wxWeakRef<wxMenuBar> oldBar(frame.GetMenuBar());
    chooseLanguageFromTheMenu(frame, "xx");
    // No events are pumped between the switch and the close, so the old bar is still waiting for
    // its deletion. That deletion must work although the window it belonged to is closing.
    closeWindow();
    EXPECT_TRUE(pumpUntil([&] { return oldBar.get() == nullptr; }));
}

TEST_F(MainWindowThemeLanguageTest, LanguageCommandsBeyondTheListDoNothing) {
    config->setLanguage("en");
    MainWindow& frame = openWindow();
    // The size is the first offset without a language: with two languages, offsets 0 and 1 are
    // valid and first + 2 is the first id that must be ignored.
    const int size = static_cast<int>(Translator::instance().languages().size());
    wxMenuBar* bar = frame.GetMenuBar();
    const int first = qv::kIdLanguageFirst;
    for (const int id : {first + size, first + size + 1, first + qv::kLanguageMenuMax - 1, qv::kIdLanguageLast,
                         first - 1, qv::kIdSaveConfig}) {
        SCOPED_TRACE(id);
        // Called directly, because ids outside the language range would not be routed to this
        // handler as commands.
        MainWindowInspector::selectLanguage(frame, id);
        EXPECT_EQ(Translator::instance().currentLanguage(), "en");
        EXPECT_EQ(config->getLanguage(), "en");
        // No listener ran: the bar was not replaced.
        EXPECT_EQ(frame.GetMenuBar(), bar);
    }
    // A valid command at the end shows that the handler does work, so the checks above did not
    // pass merely because nothing ever reacts.
    command(frame, qv::kIdLanguageFirst + languagePosition("xx"));
    EXPECT_EQ(Translator::instance().currentLanguage(), "xx");
    EXPECT_EQ(config->getLanguage(), "xx");
}

// --- Help --------------------------------------------------------------------

TEST_F(MainWindowThemeLanguageTest, HelpOpensTheCurrentLanguagesPageElseTheEnglishOne) {
    struct Case {
        const char* language;
        std::vector<std::string> pages;
        const char* opened;
    };
    // The cases in turn: the language's own page wins, a missing page falls back to English, and
    // English does not pick another language's page.
    const Case cases[] = {
        {"xx", {"xx.html", "en.html"}, "xx.html"},
        {"xx", {"en.html"}, "en.html"},
        {"en", {"xx.html", "en.html"}, "en.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SCOPED_TRACE(c.opened);
        // Pages of the previous case must go, or "xx.html" from the first would answer the second.
        fs::remove_all(helpDir);
        for (const std::string& page : c.pages) qv::test::writeFile(helpDir / page, "<html></html>");
        ASSERT_TRUE(Translator::instance().setLanguage(c.language));
        MainWindow& frame = openWindow();
        desktop->openedUrls.clear();
        command(frame, qv::kIdHelpContents);
        ASSERT_EQ(desktop->openedUrls.size(), 1u);
        EXPECT_EQ(desktop->openedUrls[0], "file://" + wxString::FromUTF8((helpDir / c.opened).string()));
        closeWindow();
    }
}

TEST_F(MainWindowThemeLanguageTest, HelpWithoutAPageShowsTheError) {
    // A folder under the page's name is not a page.
    for (const bool folderNamedLikeThePage : {false, true}) {
        SCOPED_TRACE(folderNamedLikeThePage);
        fs::remove_all(helpDir);
        fs::create_directories(helpDir);
        if (folderNamedLikeThePage) fs::create_directories(helpDir / "en.html");
        // With "xx" current, both lookups have to fail: there is no "xx.html", and "en.html" is
        // either missing or a folder.
        ASSERT_TRUE(Translator::instance().setLanguage("xx"));
        MainWindow& frame = openWindow();
        desktop->openedUrls.clear();
        // Has to exist before the command is sent, since the message box blocks inside the command
        // until it is answered.
        qv::test::MessageAnswerer answerer;
        command(frame, qv::kIdHelpContents);
        EXPECT_TRUE(answerer.answered());
        EXPECT_EQ(answerer.seen().caption, tr("dialog.error"));
        EXPECT_EQ(answerer.seen().text, tr("help.not_found"));
        EXPECT_TRUE(desktop->openedUrls.empty());
        closeWindow();
    }
}

TEST_F(MainWindowThemeLanguageTest, HelpAddressIsAnEscapedFileUrl) {
    // One folder has a space in its name, the other the two UTF-8 bytes of an accented e. In the
    // address they become %20 and %c3%a9, escaped byte by byte with lower-case digits.
    helpDir = qv::test::makeTempDir("help") / "help pages" / "caf\xC3\xA9";
    qv::test::writeFile(helpDir / "en.html", "<html></html>");
    // Going up twice removes both special folders and leaves the temporary one, which enters the
    // expected address unescaped.
    const std::string parent = helpDir.parent_path().parent_path().string();
    // The temporary folder needs no escaping itself.
    ASSERT_EQ(parent.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/-_."),
              std::string::npos);
    MainWindow& frame = openWindow();
    command(frame, qv::kIdHelpContents);
    ASSERT_EQ(desktop->openedUrls.size(), 1u);
    EXPECT_EQ(desktop->openedUrls[0], "file://" + wxString(parent) + "/help%20pages/caf%c3%a9/en.html");
}

TEST_F(MainWindowThemeLanguageTest, TheShippedHelpPageIsFoundBesideTheProgram) {
    // The build tree puts the help folder beside the program, as it does the
    // language folder.
    const fs::path program = qv::test::binaryDir() / "app" / "quorvantile";
    const fs::path help = qv::findFolderNearExecutable(program, "help");
    EXPECT_EQ(help, program.parent_path() / "help");
    EXPECT_TRUE(fs::is_regular_file(help / "en.html"));
    EXPECT_EQ(qv::findFolderNearExecutable(program, "lang"), program.parent_path() / "lang");
    // One page for each shipped language.
    for (const fs::directory_entry& entry : fs::directory_iterator(qv::test::sourceDir() / "lang")) {
        if (entry.path().extension() != ".lng") continue;
        // The page takes its name from the language file: "en.lng" asks for "en.html". A language
        // added without its page fails here.
        EXPECT_TRUE(fs::is_regular_file(help / (entry.path().stem().string() + ".html"))) << entry.path();
    }
}

// --- Dialogs -----------------------------------------------------------------

std::vector<LogWindow*> openLogWindows() {
    std::vector<LogWindow*> viewers;
    for (wxWindow* window : wxTopLevelWindows) {
        // A closed window can stay in the toolkit's list until its deletion is carried out, so
        // viewers already on their way out are not counted.
        if (auto* viewer = dynamic_cast<LogWindow*>(window); viewer != nullptr && !viewer->IsBeingDeleted()) {
            viewers.push_back(viewer);
        }
    }
    return viewers;
}

TEST_F(MainWindowThemeLanguageTest, ShowLogsTwiceOpensTwoViewersEachFollowingTheLog) {
    MainWindow& frame = openWindow();
    ASSERT_TRUE(openLogWindows().empty());
    command(frame, qv::kIdShowLogs);
    command(frame, qv::kIdShowLogs);
    const std::vector<LogWindow*> viewers = openLogWindows();
    ASSERT_EQ(viewers.size(), 2u);
    for (LogWindow* viewer : viewers) {
        EXPECT_EQ(viewer->GetParent(), &frame);
        EXPECT_TRUE(viewer->IsShown());
    }

    const std::string line = "a line both viewers show";
    {
        // The line is written straight to the file, not through the logger, so the viewers can
        // only get it by reading the file. The block closes the stream, which flushes the line
        // before the wait begins.
        std::ofstream log(getLogFilePath(), std::ios::app);
        log << line << "\n";
    }
    for (LogWindow* viewer : viewers) {
        auto* text = dynamic_cast<wxTextCtrl*>(viewer->FindWindow("text"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(pumpUntil([&] { return text->GetValue().Contains(line); }));
    }
    // The main window keeps no hold on them.
    for (LogWindow* viewer : viewers) viewer->Close(true);
    EXPECT_TRUE(pumpUntil([] { return openLogWindows().empty(); }));
}

TEST_F(MainWindowThemeLanguageTest, ManageServicesOpensTheCatalogueEditorAndDestroysIt) {
    MainWindow& frame = openWindow();
    wxString title;
    wxWindow* parent = nullptr;
    qv::test::ModalResponder<EditServiceWindow> responder([&](EditServiceWindow& editor) {
        // Title and parent are copied out while the dialog is open, because it may no longer exist
        // once the command has returned.
        title = editor.GetTitle();
        parent = editor.GetParent();
        editor.EndModal(wxID_CANCEL);
        return true;
    });
    command(frame, qv::kIdManageServices);
    EXPECT_TRUE(responder.answered());
    EXPECT_EQ(title, tr("edit_service.title"));
    EXPECT_EQ(parent, &frame);
    // The toolkit may put off deleting a top-level window, so the check waits. A dialog that was
    // only hidden would stay in the list and fail it.
    EXPECT_TRUE(pumpUntil([] {
        return std::none_of(wxTopLevelWindows.begin(), wxTopLevelWindows.end(),
                            [](wxWindow* w) { return dynamic_cast<EditServiceWindow*>(w) != nullptr; });
    }));
}

TEST_F(MainWindowThemeLanguageTest, SettingsRebuildTheGridOnlyWhenConfirmed) {
    MainWindow& frame = openWindow();
    wxCellViewDefaultDataSource* source = gridSource();
    const std::uint32_t rowsBefore = source->getRowCount();
    // A target the grid does not show yet: only a rebuild brings it in.
    Target target;
    target.hostname = "added-behind-the-window";
    target.ipAddress = "127.0.0.9";
    target.services.push_back(Service("svc", Protocol::TCP, 8000, false));
    // Added to the store alone, without telling the window, so the row count stays as it was until
    // the grid is rebuilt.
    TargetStore::instance().addTarget(target);

    struct Case {
        int result;
        bool rebuilt;
    };
    // The cancelled round has to come first. Once OK has rebuilt the grid, the row count stays
    // above rowsBefore, and a cancel after that would look like a rebuild.
    for (const Case c : {Case{wxID_CANCEL, false}, Case{wxID_OK, true}}) {
        SCOPED_TRACE(c.result);
        wxWindow* parent = nullptr;
        qv::test::ModalResponder<PreferencesWindow> responder([&](PreferencesWindow& preferences) {
            parent = preferences.GetParent();
            preferences.EndModal(c.result);
            return true;
        });
        command(frame, qv::kIdSettings);
        EXPECT_TRUE(responder.answered());
        EXPECT_EQ(parent, &frame);
        EXPECT_EQ(source->getRowCount() > rowsBefore, c.rebuilt);
    }
}

TEST_F(MainWindowThemeLanguageTest, AboutOpensTheAboutBox) {
    MainWindow& frame = openWindow();
    wxWindow* parent = nullptr;
    // Set up before the command for the same reason as in the other dialog tests: the command does
    // not return until the dialog has been ended.
    qv::test::ModalResponder<AboutWindow> responder([&](AboutWindow& about) {
        parent = about.GetParent();
        about.EndModal(wxID_OK);
        return true;
    });
    command(frame, wxID_ABOUT);
    EXPECT_TRUE(responder.answered());
    EXPECT_EQ(parent, &frame);
}

}  // namespace
