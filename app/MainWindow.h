#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "app/AlarmNotifier.h"
#include "app/CellKey.h"
#include "app/MainWindowSeams.h"
#include "app/ModalDialogCounter.h"
#include "app/MonitorBoard.h"
#include "core/ScanResult.h"

class AppConfig;
class DatabaseManager;
class DesktopServices;
class GridPainter;
class ScanScheduler;
class ThemeManager;
class wxBeveledPanel;
class wxBoxSizer;
class wxCellView;
class wxCellViewDefaultDataSource;
class wxGradientButton;
class wxMenu;
class wxStaticText;
class wxStatusBar;
class wxTaskBarIcon;
class wxTaskBarIconEvent;
class wxToolBar;

// The program's only main frame: the menus, toolbar and status bar, the grid
// of every target and service, the paused banner and the tray icon. It owns
// the scan engine, started by the constructor and stopped (its threads
// joined) by the destructor before any member goes, and receives the engine's
// three events. Targets are read from the TargetStore; the frame keeps no
// copy of its own. A batch of results goes from the engine to the board,
// which says what changed and which alarms fired, then to the painter and
// the notifier, then to the icons. Made once by the application and owned by
// the toolkit's window tree. GUI thread only.
class MainWindow : public wxFrame {
public:
    // A probe: (host name, service name), UTF-8 as in the model.
    using CellKey = ::CellKey;

    // Builds the frame (FromDIP(800 x 600), centred, no smaller than that)
    // and starts monitoring. desktop null means systemDesktopServices();
    // seams hand in test stand-ins for the scan engine's parts.
    MainWindow(const wxString& title, std::shared_ptr<ThemeManager> themes, std::shared_ptr<AppConfig> config,
               std::shared_ptr<DatabaseManager> database, std::shared_ptr<DesktopServices> desktop = nullptr,
               MainWindowSeams seams = {});
    ~MainWindow() override;

    // The frame's parts, in the order the constructor builds them.
    void createMenuBar();
    void createToolBar();
    void createStatusBar();
    void createControls();
    void bindEvents();

    // Tooltips, the start/stop picture, status field 0 and the enabled state
    // of the commands on the selected target.
    void updateToolbarState();
    // Recreates toolbar and status bar (after a system colour change),
    // keeping the two status texts.
    void rebuildBars();

    // Scan state and the paused display.
    bool isPaused() const;
    void updatePausedState();
    void updatePausedAge();
    void createBanner(wxBoxSizer* panelSizer);
    void applyBannerColours();
    wxColour dimWhenPaused(const wxColour& colour) const;

    // Window and tray icons.
    std::int32_t computeIconState() const;
    void updateStatusIcons(bool force);
    void initTrayIcon();
    void updateTrayIcon();

    // Every text of the window in the current language.
    void applyLanguage(bool fromListener);

    // The grid.
    void refreshGrid(bool reloadResults);
    void populateGrid(bool reloadResults);
    void applyThemeColours();
    void applyFonts();
    void reloadUptime(bool force);
    void paintUptimeColumn();
    // The target index of a grid row; -1 for a group header, a negative row
    // or a row beyond the map.
    std::int32_t targetIndexForRow(std::int32_t row) const;
    // The grid's context menu for the current selection (the caller shows and
    // then deletes it).
    std::unique_ptr<wxMenu> createGridContextMenu() const;
    // 3 with the uptime column, else 2.
    std::uint32_t firstServiceColumn() const;

    // Scan results and alarms.
    void applyScanResults(const std::vector<ScanResult>& results);
    wxString resultCellText(const ScanResult& result) const;
    wxColour evaluateAlarm(const std::string& hostname, const std::string& svcName, const ScanResult& result,
                           std::int64_t now, std::int32_t period, std::int32_t alarmMode, bool update,
                           std::vector<CellKey>& newAlarmCells);
    void applyStatusColours();
    void raiseAlarms(const std::vector<CellKey>& newAlarmCells);

private:
    // Tests look inside through this.
    friend struct MainWindowInspector;

    // Scan engine events.
    void onScanStarted(wxThreadEvent& event);
    void onScanFinished(wxThreadEvent& event);
    void onScanResults(wxThreadEvent& event);

    // Scan state.
    void onStartStop(wxCommandEvent& event);
    void onScanNow(wxCommandEvent& event);
    void onPausedTimer(wxTimerEvent& event);

    // Icons and the tray.
    void onIconize(wxIconizeEvent& event);
    void onTrayDoubleClick(wxTaskBarIconEvent& event);
    void onTrayMenu(wxTaskBarIconEvent& event);
    void onTrayRestore(wxCommandEvent& event);
    void onTrayExit(wxCommandEvent& event);
    // The close that the tray's exit asked for, once no modal loop runs.
    void closeFromTray();

    // Theme and language switching.
    void onThemeSelected(wxCommandEvent& event);
    void onSysColourChanged(wxSysColourChangedEvent& event);

    // The grid's events.
    void onGridRowActivated(wxCommandEvent& event);
    void onGridSelectionChanged(wxCommandEvent& event);
    void onGridColumnSorted(wxCommandEvent& event);
    void onGridContextMenu(wxContextMenuEvent& event);
    // The commands follow the row the grid selects when it takes the focus.
    void onGridFocus(wxFocusEvent& event);

    // Target commands.
    void onExit(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onAddHost(wxCommandEvent& event);
    void onEditHost(wxCommandEvent& event);
    void onDeleteHost(wxCommandEvent& event);
    void onToggleMonitoring(wxCommandEvent& event);
    void onViewStatistics(wxCommandEvent& event);
    // The target index of the selected grid row; -1 without one.
    std::int32_t selectedTargetIndex() const;
    // Tells the user that a changed target could not be written to the
    // database.
    void reportFailedWrite(const std::string& hostname);

    // Configuration export and import.
    void onSaveConfig(wxCommandEvent& event);
    void onLoadConfig(wxCommandEvent& event);

    // Window, language and help commands.
    void onShowLogs(wxCommandEvent& event);
    void onManageServices(wxCommandEvent& event);
    void onSettings(wxCommandEvent& event);
    void onLanguageSelected(wxCommandEvent& event);
    void onHelp(wxCommandEvent& event);
    void onAbout(wxCommandEvent& event);

    // Members in this order: the destructor relies on it.
    std::shared_ptr<ThemeManager> themes;
    std::shared_ptr<AppConfig> config;
    std::shared_ptr<DatabaseManager> database;  // may hold a closed database
    std::shared_ptr<DesktopServices> desktop;   // clock, browser, files, sound, notifications, tray
    std::filesystem::path helpDir;              // the help pages; empty: getHelpDir()
    wxToolBar* toolBar = nullptr;               // owned by the frame
    wxStatusBar* statusBar = nullptr;           // owned by the frame
    wxStaticText* sectionTitle = nullptr;
    wxCellView* grid = nullptr;
    wxCellViewDefaultDataSource* gridSource = nullptr;  // owned here, not by the grid
    wxBeveledPanel* mainPanel = nullptr;
    wxTaskBarIcon* trayIcon = nullptr;  // owned here; only with HideToTray
    wxBeveledPanel* bannerPanel = nullptr;
    wxStaticText* bannerText = nullptr;
    wxGradientButton* resumeButton = nullptr;
    wxTimer pausedTimer;     // ticks every second while paused
    wxTimer exitRetryTimer;  // a close from the tray waiting for a modal loop to return
    qv::ModalDialogCounter modalDialogs;
    std::unique_ptr<ScanScheduler> scheduler;
    wxDateTime lastScanCompleted;  // invalid until the first pass ends
    bool scanning = false;
    std::int32_t iconState = 0;         // 0 not yet computed, 1 no results, 2 all up, 3 some down, 4 paused
    std::int64_t lastUptimeReload = 0;  // Unix seconds; 0 = never
    std::int32_t sortColumn = -1;
    std::int32_t sortOrder = 0;  // 0 none, 1 ascending, 2 descending
    // The grid's model (rows, cells, latest results, alarm bookkeeping,
    // uptimes), its painter, and the sound and notification of alarms.
    MonitorBoard board;
    std::unique_ptr<GridPainter> painter;
    AlarmNotifier notifier;
};
