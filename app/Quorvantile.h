#pragma once

#include <memory>

#include <wx/app.h>

#include "platform/UniqueFd.h"

class AppConfig;
class DatabaseManager;
class ThemeManager;

// The application: starts the process on the GUI thread (settings, languages,
// themes, the single-instance guard, logging, the database, then the main
// window, which starts monitoring) and ends it once the main window is gone.
// It owns the three long-lived services and hands copies to the main window;
// the main window itself belongs to the toolkit's window tree.
class Quorvantile : public wxApp {
public:
    Quorvantile();
    ~Quorvantile() override;

    // True when the main window was created; false when another instance
    // holds the guard (after the warning), so the process ends at once.
    bool OnInit() override;
    int OnExit() override;

    // Adds the console sink, then the log-file sink, to globalLogger.
    void setupLogging();

private:
    std::shared_ptr<ThemeManager> themes;
    std::shared_ptr<AppConfig> config;
    std::shared_ptr<DatabaseManager> database;
    // The instance name while held (an abstract socket); closed otherwise.
    qv::platform::UniqueFd instanceMutex;
};
