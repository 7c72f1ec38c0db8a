#include "app/Quorvantile.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <openssl/crypto.h>
#include <wx/toplevel.h>

#include "app/MainWindow.h"
#include "core/AppConfig.h"
#include "core/ConsoleLogger.h"
#include "core/DatabaseManager.h"
#include "core/FileLogger.h"
#include "core/Logger.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "core/log_paths.h"
#include "core/translate_format.h"
#include "platform/gtk/dark_mode.h"
#include "platform/single_instance.h"
#include "platform/socket_layer.h"
#include "platform/user_folders.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/resource_paths.h"

namespace {

constexpr const char* kInstanceName = "Quorvantile_SingleInstance";
constexpr const char* kDatabaseFileName = "quorvantile.db";

}  // namespace

Quorvantile::Quorvantile() = default;

Quorvantile::~Quorvantile() {
    database.reset();
    config.reset();
    themes.reset();
}

bool Quorvantile::OnInit() {
    SetAppName("quorvantile");
    SetAppDisplayName("Quorvantile");
    // Before the first window and before any system colour is read.
    qv::platform::followDesktopDarkMode();

    config = std::make_shared<AppConfig>();
    config->load();

    Translator& translator = Translator::instance();
    translator.loadLanguages(getLangDir());
    // A code that no language file provides leaves the current language.
    translator.setLanguage(config->getLanguage());

    themes = std::make_shared<ThemeManager>();
    themes->setTheme(config->getTheme());

    if (qv::platform::claimInstanceName(kInstanceName, instanceMutex) != qv::platform::InstanceClaim::Claimed) {
        showMessage(translator.translateWx("app.already_running"), translator.translateWx("dialog.warning"),
                    wxOK | wxICON_WARNING | wxCENTRE, nullptr);
        instanceMutex.close();
        return false;
    }

    qv::platform::startSocketLayer();
    setupLogging();

    database = std::make_shared<DatabaseManager>();
    // Created with its parents: a fresh account may not have ~/.local/share
    // yet. A folder that cannot be made shows up as a failed open below.
    std::error_code folderError;
    const std::filesystem::path folder = qv::platform::userDataDir(folderError);
    const std::string path = (folder / kDatabaseFileName).string();
    const bool databaseOpen = database->open(path);
    if (databaseOpen) {
        database->initialize();
        database->seedDefaultServices();
        TargetStore::instance().setDatabase(database);
    }

    auto* window = new MainWindow(translator.translateWx("app.window_title"), themes, config, database);
    window->Show(true);
    if (!databaseOpen) {
        // Nothing the user does in this run is kept, so they are told, once,
        // with the file to move away. The message waits for the event loop,
        // so that the main window is up behind it rather than held back by it.
        CallAfter([path] {
            showMessage(qv::translateFormatWx("app.database_unusable", path),
                        Translator::instance().translateWx("dialog.error"), wxOK | wxICON_ERROR | wxCENTRE, nullptr);
        });
    }
    return true;
}

int Quorvantile::OnExit() {
    // The TLS library may go only once every engine thread has ended. The
    // main window's destructor joins them; a main window still alive here
    // (the loop ended without it being closed) is destroyed now.
    DeletePendingObjects();
    std::vector<wxTopLevelWindow*> mainWindows;
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* frame = dynamic_cast<MainWindow*>(window)) mainWindows.push_back(frame);
    }
    for (wxTopLevelWindow* frame : mainWindows) frame->Destroy();
    DeletePendingObjects();

    if (database) database->close();
    OPENSSL_cleanup();
    qv::platform::stopSocketLayer();
    instanceMutex.close();
    return wxApp::OnExit();
}

void Quorvantile::setupLogging() {
    globalLogger.addSink(std::make_shared<ConsoleLogger>(true));
    globalLogger.addSink(std::make_shared<FileLogger>(getLogFilePath()));
}
