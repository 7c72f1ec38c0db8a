#pragma once

// What the main window's tests read and set inside the window. Header-only,
// for the tests in tests/app.

#include <cstdint>
#include <vector>

#include "app/MainWindow.h"
#include "engine/ScanScheduler.h"

class wxCellView;
class wxCellViewDefaultDataSource;

struct MainWindowInspector {
    static ScanScheduler& scheduler(MainWindow& window) { return *window.scheduler; }
    static wxCellView* grid(MainWindow& window) { return window.grid; }
    static wxCellViewDefaultDataSource* gridSource(MainWindow& window) { return window.gridSource; }
    static std::vector<std::int32_t>& rowTargets(MainWindow& window) { return window.rowTargets; }
    static bool scanning(const MainWindow& window) { return window.scanning; }
    static const wxDateTime& lastScanCompleted(const MainWindow& window) { return window.lastScanCompleted; }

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
    static void setScanning(MainWindow& window, bool scanning) { window.scanning = scanning; }
    static void setLastScanCompleted(MainWindow& window, const wxDateTime& when) { window.lastScanCompleted = when; }
};
