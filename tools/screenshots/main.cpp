// qv_screenshots: pictures of the program's windows for a person to look at.
//
//   qv_screenshots <output folder>
//
// Runs in a private environment (HOME and the XDG folders in a temporary
// folder removed at the end, so the user's own settings, database and log are
// never read or touched) on a private X server, with a fresh database: first
// with the seeded catalogue alone, as a first start finds it, then with a few
// loopback targets, made-up history and a sensor that sends nothing. Builds
// each window in this process, shows it, lets it paint and writes what the X
// server shows of it as a PNG file: the main window at a first start, in each
// theme, paused and in German, and every dialog and window, one of them in
// German too. Every wait has an upper bound; the exit status is 1 when a
// picture could not be taken.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/weakref.h>

#include "app/MainWindow.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/FileLogger.h"
#include "core/Logger.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "core/log_paths.h"
#include "core/translate_format.h"
#include "platform/user_folders.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XServer.h"
#include "tools/screenshots/DemoSensor.h"
#include "tools/screenshots/ModalCapture.h"
#include "tools/screenshots/demo_data.h"
#include "tools/screenshots/screen_capture.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/resource_paths.h"
#include "ui/toolkit/wxMessageDialogEx.h"
#include "ui/windows/AboutWindow.h"
#include "ui/windows/AddTargetWindow.h"
#include "ui/windows/EditServiceWindow.h"
#include "ui/windows/HostStatisticsWindow.h"
#include "ui/windows/LogWindow.h"
#include "ui/windows/PreferencesWindow.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using qv::screenshots::captureOnScreen;
using qv::screenshots::letPaint;
using qv::screenshots::ModalCapture;
using qv::screenshots::savePng;
using qv::screenshots::waitUntil;

// How long a window paints before its picture, and the longest any one wait
// for a window may take.
constexpr auto kSettle = 700ms;
constexpr auto kWindowTimeout = 10s;

constexpr const char* kThemeNames[] = {"system", "blue", "green", "lavender", "amber", "slate"};
constexpr int kBlueTheme = 1;
// The main window's start/stop command, as its toolbar tool sends it.
constexpr int kStartStopCommand = 2007;

void printAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    std::fprintf(stderr, "qv_screenshots: wx assertion \"%s\" failed in %s (%s:%d): %s\n", cond.utf8_str().data(),
                 func.utf8_str().data(), file.utf8_str().data(), line, msg.utf8_str().data());
}

class ScreenshotApp : public wxApp {
public:
    bool OnInit() override {
        SetAppName("quorvantile");
        SetAppDisplayName("Quorvantile");
        // Nothing may open a dialog of its own: assertions and log output go
        // to standard error.
        wxSetAssertHandler(printAssert);
        delete wxLog::SetActiveTarget(new wxLogStderr);
        // The toolkit's debug lines (a notification that cannot be hidden
        // without a session bus) are not news here.
        wxLog::SetLogLevel(wxLOG_Info);
        wxInitAllImageHandlers();
        return true;
    }
};

wxString tr(const char* key) { return Translator::instance().translateWx(key); }

// Everything the windows share, as the application makes it at start-up.
struct Session {
    fs::path output;
    std::shared_ptr<AppConfig> config;
    std::shared_ptr<ThemeManager> themes;
    std::shared_ptr<DatabaseManager> database;
    std::shared_ptr<qv::test::FakeDesktopServices> desktop;
    std::vector<Target> targets;
    std::size_t probeCount = 0;
    int failures = 0;
};

// Writes a picture of a shown window, or counts the failure.
void writePicture(Session& session, wxTopLevelWindow* window, const std::string& name) {
    const fs::path file = session.output / (name + ".png");
    if (savePng(captureOnScreen(window), file)) {
        std::printf("%s\n", file.c_str());
    } else {
        ++session.failures;
    }
}

// Destroys a top-level window the way the toolkit does after a close, and
// waits (bounded) until it is gone.
void destroyWindow(wxWindow* window) {
    wxWeakRef<wxWindow> watch(window);
    window->Destroy();
    waitUntil([&] { return watch.get() == nullptr; }, kWindowTimeout);
}

// The database as a first start leaves it: the seeded catalogue, no targets.
bool openDatabase(Session& session) {
    std::error_code error;
    const fs::path folder = qv::platform::userDataDir(error);
    session.database = std::make_shared<DatabaseManager>();
    if (!session.database->open((folder / "quorvantile.db").string()) || !session.database->initialize() ||
        !session.database->seedDefaultServices()) {
        std::fprintf(stderr, "qv_screenshots: cannot make the database in %s\n", folder.c_str());
        return false;
    }
    TargetStore::instance().setDatabase(session.database);
    return true;
}

// The made-up targets and their history.
void addDemoTargets(Session& session) {
    TargetStore& store = TargetStore::instance();
    session.targets = qv::screenshots::demoTargets(store.services());
    for (const Target& target : session.targets) {
        store.addTarget(target);
        session.probeCount += target.services.size();
    }
    qv::screenshots::writeDemoHistory(*session.database, session.targets, session.desktop->now);
}

// A main window on the made-up targets, shown, after its first scan.
MainWindow* openMainWindow(Session& session) {
    auto sensor = std::make_shared<qv::screenshots::DemoSensor>();
    MainWindowSeams seams;
    seams.sensor = sensor;
    seams.probeWorkers = 2;
    auto* window = new MainWindow(tr("app.window_title"), session.themes, session.config, session.database,
                                  session.desktop, seams);
    qv::test::showAndWait(window, kWindowTimeout);
    if (!waitUntil([&] { return sensor->answered() >= session.probeCount; }, kWindowTimeout)) {
        std::fprintf(stderr, "qv_screenshots: the first scan did not end in time\n");
    }
    letPaint(kSettle);
    return window;
}

void selectTheme(Session& session, int theme) {
    session.config->setTheme(theme);
    session.themes->setTheme(theme);
    session.themes->refreshColours();
}

void mainWindowInEachTheme(Session& session) {
    for (int theme = 0; theme < 6; ++theme) {
        selectTheme(session, theme);
        MainWindow* window = openMainWindow(session);
        writePicture(session, window, std::string("main-window-") + kThemeNames[theme]);
        destroyWindow(window);
    }
    selectTheme(session, kBlueTheme);
}

// The larger text of the preferences, with the uptime column as a pass that
// ends a minute later reloads it.
void mainWindowWithLargeText(Session& session) {
    session.config->setLargeText(true);
    MainWindow* window = openMainWindow(session);
    session.desktop->now += 61;
    window->reloadUptime(false);
    letPaint(kSettle);
    writePicture(session, window, "main-window-large-text");
    destroyWindow(window);
    session.desktop->now -= 61;
    session.config->setLargeText(false);
}

// Runs a modal dialog of type Dialog and takes its picture from inside its loop.
template <class Dialog, class Show>
void modalPicture(Session& session, const std::string& name, Show&& show) {
    ModalCapture capture([](wxDialog& dialog) { return dynamic_cast<Dialog*>(&dialog) != nullptr; },
                         session.output / (name + ".png"), kSettle, kWindowTimeout);
    show();
    if (!capture.written()) ++session.failures;
}

// A first start: no targets yet, an empty grid.
void firstStart(Session& session) {
    MainWindow* window = openMainWindow(session);
    writePicture(session, window, "main-window-first-start");
    destroyWindow(window);
}

void dialogs(Session& session, MainWindow* parent) {
    // Edit mode, on a target with a few services, as Edit host opens it.
    modalPicture<AddTargetWindow>(session, "target-dialog", [&] {
        AddTargetWindow dialog(parent, session.themes, session.targets.front(), session.desktop);
        dialog.ShowModal();
    });
    // Add mode, empty, as Add host opens it.
    modalPicture<AddTargetWindow>(session, "add-dialog", [&] {
        AddTargetWindow dialog(parent, session.themes, session.desktop);
        dialog.ShowModal();
    });
    modalPicture<AboutWindow>(session, "about", [&] {
        AboutWindow dialog(parent, session.themes, session.desktop);
        dialog.ShowModal();
    });
    modalPicture<PreferencesWindow>(session, "preferences", [&] {
        PreferencesWindow dialog(parent, session.config, session.themes, session.desktop);
        dialog.ShowModal();
    });
    modalPicture<EditServiceWindow>(session, "service-catalogue", [&] {
        auto* dialog = new EditServiceWindow(parent, tr("edit_service.title"), session.themes, session.database);
        dialog->ShowModal();
        dialog->Destroy();
    });
    modalPicture<wxMessageDialogEx>(session, "message-box", [&] {
        showMessage(tr("main.confirm_exit"), tr("dialog.confirm"), wxYES | wxNO | wxICON_QUESTION | wxCENTRE, parent);
    });
}

// Opened before any main window scans, so that it shows the made-up history
// alone.
void statisticsWindow(Session& session) {
    auto* window =
        new HostStatisticsWindow(nullptr, session.targets.front(), session.database, session.themes, session.desktop);
    qv::test::showAndWait(window, kWindowTimeout);
    letPaint(kSettle);
    writePicture(session, window, "host-statistics");
    destroyWindow(window);
}

// Monitoring paused with the toolbar's start/stop tool: the banner over the
// grid, the title and the status bar say so. Resumed after the picture.
void pausedMainWindow(Session& session, MainWindow* window) {
    const wxString pausedTitle = qv::translateFormatWx("main.title_paused", tr("app.window_title"));
    wxCommandEvent startStop(wxEVT_MENU, kStartStopCommand);
    window->ProcessWindowEvent(startStop);
    if (!waitUntil([&] { return window->GetTitle() == pausedTitle; }, kWindowTimeout)) {
        std::fprintf(stderr, "qv_screenshots: the main window did not pause\n");
        ++session.failures;
        return;
    }
    letPaint(kSettle);
    writePicture(session, window, "main-window-paused");
    wxCommandEvent resume(wxEVT_MENU, kStartStopCommand);
    window->ProcessWindowEvent(resume);
    waitUntil([&] { return window->GetTitle() == tr("app.window_title"); }, kWindowTimeout);
}

// The main window and the target dialog in German, the longer texts.
void inGerman(Session& session) {
    if (!Translator::instance().setLanguage("de")) {
        std::fprintf(stderr, "qv_screenshots: no German language file in %s\n", getLangDir().c_str());
        ++session.failures;
        return;
    }
    MainWindow* window = openMainWindow(session);
    writePicture(session, window, "main-window-german");
    modalPicture<AddTargetWindow>(session, "target-dialog-german", [&] {
        AddTargetWindow dialog(window, session.themes, session.targets.front(), session.desktop);
        dialog.ShowModal();
    });
    destroyWindow(window);
    Translator::instance().setLanguage("en");
}

void logViewer(Session& session, MainWindow* parent) {
    auto* window = new LogWindow(parent, getLogFilePath(), session.themes);
    qv::test::showAndWait(window, kWindowTimeout);
    // The viewer reads the file on its own thread and shows the lines on a
    // timer: a second is plenty for the few lines of this run.
    letPaint(1000ms + kSettle);
    writePicture(session, window, "log-viewer");
    destroyWindow(window);
}

int takePictures(const fs::path& output) {
    Session session;
    session.output = output;
    session.desktop = std::make_shared<qv::test::FakeDesktopServices>();
    session.desktop->now = static_cast<std::int64_t>(std::time(nullptr));
    session.desktop->systemTray = true;

    globalLogger.addSink(std::make_shared<FileLogger>(getLogFilePath()));
    Translator& translator = Translator::instance();
    translator.loadLanguages(getLangDir());
    if (!translator.setLanguage("en")) {
        std::fprintf(stderr, "qv_screenshots: no English language file in %s\n", getLangDir().c_str());
        return 1;
    }
    session.config = std::make_shared<AppConfig>();
    session.config->load();
    // The uptime column over the last 24 hours, so that the grid shows it.
    session.config->setUptimeMode(1);
    session.themes = std::make_shared<ThemeManager>();
    if (!openDatabase(session)) return 1;

    if (!qv::screenshots::parkPointer()) std::fprintf(stderr, "qv_screenshots: the pointer did not move away\n");
    firstStart(session);
    addDemoTargets(session);
    statisticsWindow(session);
    mainWindowInEachTheme(session);
    mainWindowWithLargeText(session);

    // The dialogs over a main window, as the program opens them, and that
    // window paused.
    MainWindow* parent = openMainWindow(session);
    dialogs(session, parent);
    pausedMainWindow(session, parent);
    destroyWindow(parent);
    inGerman(session);

    // The log viewer last, with the lines of the whole run.
    parent = openMainWindow(session);
    logViewer(session, parent);
    destroyWindow(parent);

    session.database->close();
    return session.failures == 0 ? 0 : 1;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(ScreenshotApp);

int main(int argc, char** argv) {
    // One line per picture as it is written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_screenshots <output folder>\n");
        return 2;
    }
    std::error_code error;
    const fs::path output = fs::absolute(argv[1], error);
    fs::create_directories(output, error);
    if (error) {
        std::fprintf(stderr, "qv_screenshots: cannot make %s: %s\n", output.c_str(), error.message().c_str());
        return 1;
    }

    // A private home and a private display: the user's own settings,
    // database, log and desktop stay out of it.
    qv::test::setUpPrivateEnvironment();
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("GTK_THEME");

    qv::test::XServer server;
    std::string reason;
    if (!server.start(reason)) {
        std::fprintf(stderr, "qv_screenshots: cannot start a private X server: %s\n", reason.c_str());
        qv::test::tearDownPrivateEnvironment();
        return 1;
    }

    // The toolkit sees no arguments of ours.
    int toolkitArgc = 1;
    int result = 1;
    if (wxEntryStart(toolkitArgc, argv)) {
        if (wxTheApp->CallOnInit()) {
            {
                wxEventLoop loop;
                wxEventLoopActivator activate(&loop);
                result = takePictures(output);
            }
            wxTheApp->OnExit();
        }
        wxEntryCleanup();
    } else {
        std::fprintf(stderr, "qv_screenshots: cannot initialise wxWidgets on %s\n", server.display().c_str());
    }
    server.stop();
    qv::test::tearDownPrivateEnvironment();
    return result;
}
