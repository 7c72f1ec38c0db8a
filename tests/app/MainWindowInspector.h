#pragma once

// What the main window's tests read and set inside the window where no
// window, command or public member leads: the engine, the scan state, the
// banner, the paused timer, the tray, the kept sort, the uptimes, the last
// notification and the two handlers that take any id; and the frame's own
// grid members. Header-only, for the tests in tests/app and the benchmarks.

#include <cstdint>
#include <map>
#include <string>

#include "app/MainWindow.h"
#include "app/command_ids.h"
#include "engine/ScanScheduler.h"

class wxBeveledPanel;
class wxCellView;
class wxCellViewDefaultDataSource;
class wxStaticText;
class wxTaskBarIcon;
class wxNotificationMessage;

struct MainWindowInspector {
    static ScanScheduler& scheduler(MainWindow& window) { return *window.scheduler; }
    static wxCellView* grid(MainWindow& window) { return window.grid; }
    static wxCellViewDefaultDataSource* gridSource(MainWindow& window) { return window.gridSource; }
    static bool scanning(const MainWindow& window) { return window.scanning; }
    static const wxDateTime& lastScanCompleted(const MainWindow& window) { return window.lastScanCompleted; }

    // Scan state, the paused display and the tray.
    static wxBeveledPanel* bannerPanel(MainWindow& window) { return window.bannerPanel; }
    static wxStaticText* bannerText(MainWindow& window) { return window.bannerText; }
    static wxTimer& pausedTimer(MainWindow& window) { return window.pausedTimer; }
    static void setLastScanCompleted(MainWindow& window, const wxDateTime& moment) {
        window.lastScanCompleted = moment;
    }
    static void setScanning(MainWindow& window, bool scanning) { window.scanning = scanning; }
    static wxTaskBarIcon* trayIcon(MainWindow& window) { return window.trayIcon; }
    // The tray menu's items are bound on the menu, not on the frame.
    static void trayRestore(MainWindow& window) {
        wxCommandEvent event(wxEVT_MENU, qv::kIdTrayRestore);
        window.onTrayRestore(event);
    }
    static void trayExit(MainWindow& window) {
        wxCommandEvent event(wxEVT_MENU, qv::kIdTrayExit);
        window.onTrayExit(event);
    }

    // The grid, scan results and alarms.
    static void setUptimeByHost(MainWindow& window, std::map<std::string, double> uptime) {
        window.board.setUptime(std::move(uptime));
    }
    static std::int32_t sortColumn(const MainWindow& window) { return window.sortColumn; }
    static std::int32_t sortOrder(const MainWindow& window) { return window.sortOrder; }
    static wxNotificationMessage* notification(MainWindow& window) { return window.notifier.lastNotification(); }

    // Theme and language switching; window, language and help commands.
    // The two handlers with any command id, also one their binding never
    // passes on.
    static void selectTheme(MainWindow& window, int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        window.onThemeSelected(event);
    }
    static void selectLanguage(MainWindow& window, int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        window.onLanguageSelected(event);
    }
};
