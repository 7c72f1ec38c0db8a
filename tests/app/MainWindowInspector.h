#pragma once

// What the main window's tests read and set inside the window. Header-only,
// for the tests in tests/app.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "engine/ScanScheduler.h"

class wxBeveledPanel;
class wxCellView;
class wxCellViewDefaultDataSource;
class wxGradientButton;
class wxStaticText;
class wxTaskBarIcon;
class wxNotificationMessage;

struct MainWindowInspector {
    static ScanScheduler& scheduler(MainWindow& window) { return *window.scheduler; }
    static wxCellView* grid(MainWindow& window) { return window.grid; }
    static wxCellViewDefaultDataSource* gridSource(MainWindow& window) { return window.gridSource; }
    static const std::vector<std::int32_t>& rowTargets(MainWindow& window) { return window.board.rowTargets(); }
    static bool scanning(const MainWindow& window) { return window.scanning; }
    static const wxDateTime& lastScanCompleted(const MainWindow& window) { return window.lastScanCompleted; }

    // Scan state, the paused display and the icons.
    static wxBeveledPanel* bannerPanel(MainWindow& window) { return window.bannerPanel; }
    static wxStaticText* bannerText(MainWindow& window) { return window.bannerText; }
    static wxGradientButton* resumeButton(MainWindow& window) { return window.resumeButton; }
    static wxBeveledPanel* mainPanel(MainWindow& window) { return window.mainPanel; }
    static wxTimer& pausedTimer(MainWindow& window) { return window.pausedTimer; }
    static void setLastScanCompleted(MainWindow& window, const wxDateTime& moment) {
        window.lastScanCompleted = moment;
    }
    static void setScanning(MainWindow& window, bool scanning) { window.scanning = scanning; }
    static std::int32_t iconState(const MainWindow& window) { return window.iconState; }
    static const auto& latestResults(MainWindow& window) { return window.board.latestResults(); }
    static wxTaskBarIcon* trayIcon(MainWindow& window) { return window.trayIcon; }
    static void sendStartStop(MainWindow& window) {
        wxCommandEvent event(wxEVT_MENU, 2007);
        window.onStartStop(event);
    }
    static void sendScanNow(MainWindow& window) {
        wxCommandEvent event(wxEVT_MENU, 2008);
        window.onScanNow(event);
    }
    static void trayRestore(MainWindow& window) {
        wxCommandEvent event(wxEVT_MENU, 1018);
        window.onTrayRestore(event);
    }
    static void trayExit(MainWindow& window) {
        wxCommandEvent event(wxEVT_MENU, 1019);
        window.onTrayExit(event);
    }

    // The grid, scan results and alarms.
    static bool uptimeColumnShown(const MainWindow& window) { return window.board.uptimeColumnShown(); }
    static const std::map<std::string, double>& uptimeByHost(MainWindow& window) { return window.board.uptimeByHost(); }
    static void setUptimeByHost(MainWindow& window, std::map<std::string, double> uptime) {
        window.board.setUptime(std::move(uptime));
    }
    static std::int64_t lastUptimeReload(const MainWindow& window) { return window.lastUptimeReload; }
    static std::int32_t sortColumn(const MainWindow& window) { return window.sortColumn; }
    static std::int32_t sortOrder(const MainWindow& window) { return window.sortOrder; }
    static const auto& firstTimeoutAt(MainWindow& window) { return window.board.alarms().firstTimeoutAt(); }
    static const auto& alarmedCells(MainWindow& window) { return window.board.alarms().alarmedCells(); }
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
