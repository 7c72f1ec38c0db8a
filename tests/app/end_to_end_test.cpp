// ctest-labels: gui slow
// The whole program as a person meets it: the real executable in a process
// of its own, with a fresh home, on this test's private X server, in a
// network namespace of its own where the test's servers listen, with a
// private session bus whose notification service is the test's. The test
// drives it only as a user would, with the keyboard and the pointer through
// the X server, and sees only what a user sees (its windows, their pixels,
// the bell, the notifications) and what it leaves on disk.
//
// One run goes the way of a user's first days: a first start on a fresh
// home with the seeded catalogue, a host added through the Add host dialog
// and pinged, an exit; then a target on the test's servers, its services
// turning available in the database and in the grid's colours; an export
// and an import of that file through GTK's own file dialogs; pause and
// resume with the toolbar's tool; a language switch; a server that goes
// away and one that stops answering, with the alarm's bell and
// notification; and an exit that stops every engine thread and closes the
// database cleanly.
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "core/DatabaseManager.h"
#include "core/ScanResult.h"
#include "core/Service.h"
#include "core/Target.h"
#include "core/Translator.h"
#include "core/configuration_file.h"
#include "core/translate_format.h"
#include "tests/app/BellWatcher.h"
#include "tests/app/DesktopInput.h"
#include "tests/app/NotificationRecorder.h"
#include "tests/app/PrivateSessionBus.h"
#include "tests/app/ProgramProcess.h"
#include "tests/app/WindowImage.h"
#include "tests/support/ClosedTcpPort.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/SqliteConnection.h"
#include "tests/support/TcpTestListener.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UdpTestResponder.h"
#include "ui/toolkit/pictures.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace qv::test {
namespace {

// Upper bounds only: every wait ends as soon as its condition holds.
// Generous, for the sanitizer builds.
constexpr auto kStartTimeout = 60s;
constexpr auto kExitTimeout = 60s;
constexpr auto kWindowTimeout = 20s;
// A probe's own timeout is 5 s: a result that needs one comes within this.
constexpr auto kResultTimeout = 30s;

const std::string kMainTitle = "Quorvantile";

// The grid's status colours.
constexpr Rgb kAvailableColour{160, 230, 160};
constexpr Rgb kRefusedColour{255, 170, 170};
constexpr Rgb kAlarmColour{255, 50, 50};
// Enough pixels for a cell's background, not an edge that happens to match.
constexpr std::size_t kCellPixels = 200;

const std::string kHost = "127.0.0.1";
// In a group, so that the grid's first row is the group's heading: focusing
// the grid selects its first row, and a selected row hides its colours.
const std::string kGroup = "Test servers";

// The services of the test's target, one per kind of server.
const std::string kTcpService = "Echo port";
const std::string kHttpService = "Web page";
const std::string kUdpService = "Datagram";
const std::string kClosedService = "Closed port";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The shipped texts, as the program shows them in its current language.
std::string tr(const char* key) { return Translator::instance().translate(key); }

// The opaque pixels of one of the program's own pictures, as the toolbar
// shows them.
std::vector<PicturePixel> opaquePixels(const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    std::vector<PicturePixel> out;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (image.HasAlpha() && image.GetAlpha(x, y) != 255) continue;
            if (image.HasMask() && image.IsTransparent(x, y)) continue;
            out.push_back({x, y, Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}});
        }
    }
    return out;
}

// Polls a condition every few milliseconds until it holds or the time is up.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

struct ServiceRow {
    std::string name;
    Protocol protocol;
    std::uint16_t port;
    bool isDefault;
    bool operator==(const ServiceRow&) const = default;
};

std::vector<ServiceRow> rowsOf(const std::vector<Service>& services) {
    std::vector<ServiceRow> rows;
    for (const Service& service : services) {
        rows.push_back({service.name, service.protocol, service.port, service.isDefault});
    }
    return rows;
}

// The catalogue a freshly seeded database holds.
std::vector<ServiceRow> seededCatalogue() {
    const MemoryFolder folder("reference");
    const fs::path reference = folder.path() / "reference.db";
    DatabaseManager seeded;
    if (!seeded.open(reference.string()) || !seeded.initialize() || !seeded.seedDefaultServices()) return {};
    return rowsOf(seeded.loadServices());
}

class EndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(programPath())) << programPath();
        std::string why;
        space = ProgramNamespace::create(why);
        // The servers must be where the program alone reaches them, and its
        // single-instance name must meet no other program's.
        if (!space) GTEST_SKIP() << "needs a network namespace: " << why;
        ASSERT_TRUE(desktop.ok()) << "no X display";
        ASSERT_TRUE(input.ok()) << "the X server has no XTest extension";
        ASSERT_TRUE(bell.ok()) << "the X server has no keyboard extension";
        Translator::instance().loadLanguages(sourceDir() / "lang");
        Translator::instance().setLanguage("en");

        memory = std::make_unique<MemoryFolder>("e2e");
        home = std::make_unique<ProgramHome>(memory->path());
        ASSERT_TRUE(bus.start(home->root / "bus", why)) << why;
        ASSERT_TRUE(notifications.start(bus.address(), why)) << why;
        home->extraVariables["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
        // The text cursor does not blink, so that a dialog changes only when
        // a key did something.
        writeFile(home->home / ".config" / "gtk-3.0" / "settings.ini", "[Settings]\ngtk-cursor-blink=false\n");
        // No sound reaches a real device: the event-sound library is sent to
        // a sound server that does not exist, as on a desktop without one,
        // and the program falls back to the X server's bell.
        home->extraVariables["CANBERRA_DRIVER"] = "pulse";
        home->extraVariables["PULSE_SERVER"] = "unix:" + (home->root / "no-sound-server").string();

        ASSERT_TRUE(space->space().run([this] {
            tcpServer = std::make_unique<TcpTestListener>();
            webServer = std::make_unique<HttpTestServer>(
                replies::text("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"));
            udpServer = std::make_unique<UdpTestResponder>(std::string("pong"));
            closedPort = std::make_unique<ClosedTcpPort>();
        }));
    }

    void TearDown() override {
        const bool failed = HasFailure();
        if (failed && home) {
            saveScreen(home->root / "screen-at-failure.png");
            // What the screen held, for a run whose picture cannot be seen.
            for (const auto& program : programs) {
                for (const XDesktop::TopWindow& window : desktop.shownWindowsOf(program->pid())) {
                    std::printf("shown at the failure: \"%s\"%s\n", window.title.c_str(),
                                isPopup(window.id) ? " (a menu or tool tip)" : "");
                }
            }
            std::printf("keyboard focus at the failure: 0x%lx\n", input.focused());
            for (std::size_t i = 0; i < programs.size(); ++i) {
                std::printf("program %zu at the failure: %s\n", i + 1, programs[i]->state().c_str());
            }
        }
        programs.clear();
        if (failed && home) {
            for (const fs::path& output : outputs) {
                std::printf("--- %s\n%s\n", output.c_str(), readFile(output).c_str());
            }
            std::printf("--- log\n%s\n", readFile(home->logFile()).c_str());
            std::printf("--- screen at the failure: %s\n", (home->root / "screen-at-failure.png").c_str());
        }
    }

    // --- The program -------------------------------------------------------

    RunningProgram& start() {
        outputs.push_back(home->root / ("output-" + std::to_string(outputs.size() + 1) + ".txt"));
        programs.push_back(
            std::make_unique<RunningProgram>(programPath(), home->environment(), space->fd(), outputs.back()));
        return *programs.back();
    }

    std::optional<XDesktop::TopWindow> waitForMainWindow(RunningProgram& program,
                                                         const std::string& title = kMainTitle) {
        return desktop.waitForWindow(program, title, kStartTimeout);
    }

    // The program's shown windows other than the main window and its menus:
    // its dialogs.
    std::vector<XDesktop::TopWindow> dialogsOf(RunningProgram& program, ::Window mainWindow) {
        std::vector<XDesktop::TopWindow> out;
        for (const XDesktop::TopWindow& window : desktop.shownWindowsOf(program.pid())) {
            if (window.id != mainWindow && !isPopup(window.id)) out.push_back(window);
        }
        return out;
    }

    // Menus and tool tips: override-redirect windows.
    bool isPopup(::Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(desktop.display(), window, &attributes) != 0 && attributes.override_redirect;
    }

    std::size_t popupsOf(RunningProgram& program) {
        std::size_t count = 0;
        for (const XDesktop::TopWindow& window : desktop.shownWindowsOf(program.pid())) {
            count += isPopup(window.id) ? 1 : 0;
        }
        return count;
    }

    // Waits for the program's one new dialog with this title.
    std::optional<XDesktop::TopWindow> waitForDialog(RunningProgram& program, ::Window mainWindow,
                                                     const std::string& title) {
        std::optional<XDesktop::TopWindow> found;
        eventually(
            [&] {
                for (const XDesktop::TopWindow& window : dialogsOf(program, mainWindow)) {
                    if (window.title == title) found = window;
                }
                return found.has_value();
            },
            kWindowTimeout);
        return found;
    }

    std::string log() const { return readFile(home->logFile()); }

    // --- Driving it -------------------------------------------------------

    // Opens a menu of the menu bar with the keyboard (F10, then Right to
    // the menu at that position: 0 File, 1 Edit, 2 View, 3 Help).
    void openMenu(RunningProgram& program, ::Window mainWindow, int position) {
        input.focus(mainWindow);
        input.press(XK_F10);
        ASSERT_TRUE(eventually([&] { return popupsOf(program) > 0; }, kWindowTimeout)) << "no menu opened";
        for (int i = 0; i < position; ++i) input.press(XK_Right);
    }

    // Chooses an item of a menu by its place among the enabled items: the
    // first Down takes the first, each further Down the next one.
    void chooseFromMenu(RunningProgram& program, ::Window mainWindow, int menu, std::vector<KeySym> keys) {
        openMenu(program, mainWindow, menu);
        for (const KeySym key : keys) input.press(key);
        input.press(XK_Return);
    }

    // Clicks the toolbar tool that shows this picture, found on the screen;
    // false when the window does not show it.
    bool clickTool(::Window mainWindow, const wxBitmap& picture) {
        const std::vector<PicturePixel> pixels = opaquePixels(picture);
        // The pointer away from the toolbar: a hovered tool looks different.
        input.moveTo(0, 0);
        std::optional<std::pair<int, int>> at;
        WindowImage image;
        eventually(
            [&] {
                image = WindowImage::capture(desktop.display(), mainWindow);
                at = image.find(pixels, 8, 0, 200);
                return at.has_value();
            },
            kWindowTimeout);
        if (!at) return false;
        input.click(image.left() + at->first + picture.GetWidth() / 2,
                    image.top() + at->second + picture.GetHeight() / 2);
        input.moveTo(0, 0);
        return true;
    }

    bool showsPicture(::Window mainWindow, const wxBitmap& picture) {
        const std::vector<PicturePixel> pixels = opaquePixels(picture);
        return WindowImage::capture(desktop.display(), mainWindow).find(pixels, 8, 0, 200).has_value();
    }

    std::string titleOf(::Window window) {
        for (const XDesktop::TopWindow& top : desktop.topWindows()) {
            if (top.id == window) return top.title;
        }
        return std::string();
    }

    // Waits until a window has looked the same for a while: a file dialog
    // fills its list and moves its focus for some time after it is shown,
    // and keys that come meanwhile can meet a list that is still changing.
    bool settles(::Window window) {
        WindowImage before = WindowImage::capture(desktop.display(), window);
        return eventually(
            [&] {
                std::this_thread::sleep_for(300ms);
                WindowImage now = WindowImage::capture(desktop.display(), window);
                const bool same = !now.empty() && now.pixels() == before.pixels();
                before = std::move(now);
                return same;
            },
            kWindowTimeout);
    }

    // Chooses a file through the menu item that opens one of GTK's file
    // dialogs, as a person does who types the path: Ctrl+L opens the
    // location field where the chooser has none at hand, Ctrl+A takes
    // whatever the field holds, then the path and Return. A dialog still
    // there after that did not take the path (a key lost while it was
    // still coming up): it is cancelled and opened again, and the second
    // time the path's leading slash opens the location field instead (a
    // second Ctrl+L in a chooser that kept its field would hide it).
    void chooseFile(RunningProgram& program, ::Window mainWindow, const std::vector<KeySym>& menuKeys,
                    const std::string& title, const fs::path& path, bool openLocation) {
        constexpr int kAttempts = 3;
        for (int attempt = 1; attempt <= kAttempts; ++attempt) {
            chooseFromMenu(program, mainWindow, 0, menuKeys);
            const auto dialog = waitForDialog(program, mainWindow, title);
            ASSERT_TRUE(dialog) << "no dialog \"" << title << "\"";
            settles(dialog->id);
            input.focus(dialog->id);
            if (openLocation && attempt != 2) {
                input.press(XK_l, {XK_Control_L});
                settles(dialog->id);
            }
            input.press(XK_a, {XK_Control_L});
            for (const char c : path.string()) {
                input.type(std::string(1, c));
                std::this_thread::sleep_for(5ms);
            }
            settles(dialog->id);
            input.press(XK_Return);
            if (eventually([&] { return !shown(program, dialog->id); }, 5s)) return;
            std::printf("the dialog \"%s\" did not take the path at attempt %d\n", title.c_str(), attempt);
            saveScreen(home->root / ("file-dialog-" + std::to_string(attempt) + ".png"));
            eventually(
                [&] {
                    if (!shown(program, dialog->id)) return true;
                    input.focus(dialog->id);
                    input.press(XK_Escape);
                    return eventually([&] { return !shown(program, dialog->id); }, 500ms);
                },
                kWindowTimeout);
            ASSERT_FALSE(shown(program, dialog->id)) << "the dialog \"" << title << "\" could not be cancelled";
        }
        FAIL() << "the dialog \"" << title << "\" took no path in " << kAttempts << " attempts";
    }

    // Presses a key in a dialog and waits until the dialog looks different
    // (the focus has moved, a row has come), so that the next key meets what
    // this one did.
    bool pressAndSee(::Window dialog, KeySym key, const std::vector<KeySym>& modifiers = {}) {
        const WindowImage before = WindowImage::capture(desktop.display(), dialog);
        input.press(key, modifiers);
        return changes(dialog, before);
    }

    bool typeAndSee(::Window dialog, const std::string& text) {
        const WindowImage before = WindowImage::capture(desktop.display(), dialog);
        input.type(text);
        return changes(dialog, before);
    }

    bool changes(::Window dialog, const WindowImage& before) {
        return eventually(
            [&] {
                const WindowImage now = WindowImage::capture(desktop.display(), dialog);
                return !now.empty() && now.pixels() != before.pixels();
            },
            kWindowTimeout);
    }

    bool shown(RunningProgram& program, ::Window window) {
        for (const XDesktop::TopWindow& top : desktop.shownWindowsOf(program.pid())) {
            if (top.id == window) return true;
        }
        return false;
    }

    // Presses Return in a message box, which its first button (OK, or Yes)
    // takes, until the box goes: a key that comes before the box has taken
    // the keyboard is lost, so a box still up after a while gets another.
    bool pressReturnUntilGone(RunningProgram& program, ::Window box) {
        const auto deadline = std::chrono::steady_clock::now() + kWindowTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!shown(program, box)) return true;
            input.focus(box);
            input.press(XK_Return);
            eventually([&] { return !shown(program, box); }, 500ms);
        }
        return !shown(program, box);
    }

    // Waits for the message box with this caption and accepts it.
    void acceptMessage(RunningProgram& program, ::Window mainWindow, const std::string& caption) {
        const auto box = waitForDialog(program, mainWindow, caption);
        ASSERT_TRUE(box) << "no message box \"" << caption << "\"";
        ASSERT_TRUE(pressReturnUntilGone(program, box->id)) << "the message box \"" << caption << "\" stayed";
    }

    // Exits with the Exit command's accelerator and answers Yes to the
    // question whether to; waits for the end.
    void exitProgram(RunningProgram& program, ::Window mainWindow) {
        input.focus(mainWindow);
        input.press(XK_q, {XK_Control_L});
        acceptMessage(program, mainWindow, tr("dialog.confirm"));
        ASSERT_TRUE(program.waitForExit(kExitTimeout)) << "still running after Exit";
    }

    // What an orderly end leaves: exit code 0, the engine's threads joined
    // before the database closed, and a database with nothing left in a
    // write-ahead log.
    void expectCleanEnd(RunningProgram& program) {
        EXPECT_TRUE(program.exitedNormally()) << "killed by a signal";
        EXPECT_EQ(program.exitCode(), 0);
        const std::string text = log();
        const auto stopped = text.rfind("Scan scheduler stopped");
        const auto closed = text.rfind("Database closed");
        ASSERT_NE(stopped, std::string::npos) << text;
        ASSERT_NE(closed, std::string::npos) << text;
        EXPECT_LT(stopped, closed);
        const fs::path database = home->databaseFile();
        EXPECT_TRUE(fs::exists(database));
        EXPECT_FALSE(fs::exists(database.string() + "-wal")) << "the database was not closed cleanly";
        EXPECT_FALSE(fs::exists(database.string() + "-shm"));
    }

    // The datagram server stops answering but keeps its port: a silent
    // one takes the port over (a probe in between may be refused).
    void silenceUdpServer() {
        const std::uint16_t port = udpServer->port();
        udpServer.reset();
        ASSERT_TRUE(space->space().run(
            [&] { udpServer = std::make_unique<UdpTestResponder>(std::nullopt, "127.0.0.1", port); }));
        ASSERT_EQ(udpServer->port(), port);
    }

    // --- What it shows and stores ----------------------------------------

    std::vector<ScanResult> latestResults() {
        DatabaseManager database;
        if (!database.open(home->databaseFile().string())) return {};
        return database.loadLatestScanResults();
    }

    std::optional<ProbeStatus> latestStatus(const std::string& service) {
        for (const ScanResult& result : latestResults()) {
            if (result.hostname == kHost && result.svcName == service) return result.status;
        }
        return std::nullopt;
    }

    // How many results the database holds in its history.
    std::size_t resultRows() {
        SqliteConnection connection(home->databaseFile());
        return static_cast<std::size_t>(connection.integer("SELECT COUNT(*) FROM scan_results"));
    }

    bool statusIs(const std::string& service, ProbeStatus status) {
        const auto seen = latestStatus(service);
        return seen && *seen == status;
    }

    // How many pixels of this colour the window shows.
    std::size_t pixelsOf(::Window window, const Rgb& colour) {
        return WindowImage::capture(desktop.display(), window).count(colour);
    }

    void saveScreen(const fs::path& file) {
        const WindowImage image = WindowImage::capture(desktop.display(), DefaultRootWindow(desktop.display()));
        if (image.empty()) return;
        wxImage picture(image.width(), image.height());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const Rgb colour = image.at(x, y);
                picture.SetRGB(x, y, colour.red, colour.green, colour.blue);
            }
        }
        picture.SaveFile(file.string(), wxBITMAP_TYPE_PNG);
    }

    // The target on the test's servers, scanned every second, put into the
    // database while the program is not running.
    Target testTarget() const {
        Target target;
        target.hostname = kHost;
        target.ipAddress = kHost;
        target.description = "The test's servers";
        target.group = kGroup;
        target.scanPeriod = 1;
        target.services.push_back(Service(kTcpService, Protocol::TCP, tcpServer->port(), false));
        target.services.push_back(Service(kHttpService, Protocol::HTTP, webServer->port(), false));
        target.services.push_back(Service(kUdpService, Protocol::UDP, udpServer->port(), false));
        target.services.push_back(Service(kClosedService, Protocol::TCP, closedPort->port(), false));
        return target;
    }

    std::unique_ptr<ProgramNamespace> space;
    XDesktop desktop;
    DesktopInput input;
    BellWatcher bell;
    std::unique_ptr<MemoryFolder> memory;
    std::unique_ptr<ProgramHome> home;
    PrivateSessionBus bus;
    NotificationRecorder notifications;
    std::unique_ptr<TcpTestListener> tcpServer;
    std::unique_ptr<HttpTestServer> webServer;
    std::unique_ptr<UdpTestResponder> udpServer;
    std::unique_ptr<ClosedTcpPort> closedPort;
    std::vector<std::unique_ptr<RunningProgram>> programs;
    std::vector<fs::path> outputs;
};

TEST_F(EndToEndTest, HarnessHearsTheBellAndTakesNotifications) {
    // The bell any other client of the X server rings.
    const std::size_t before = bell.rings();
    {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XkbBell(display, None, 0, None);
        XCloseDisplay(display);
    }
    EXPECT_TRUE(eventually([&] { return bell.rings() > before; }, 5s));

    // A notification sent over the private bus.
    GError* failure = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        bus.address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &failure);
    ASSERT_NE(connection, nullptr) << (failure ? failure->message : "");
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify", g_variant_new("(susssasa{sv}i)", "tester", 0u, "", "Title", "Body", nullptr, nullptr, 0),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &failure);
    ASSERT_NE(reply, nullptr) << (failure ? failure->message : "");
    g_variant_unref(reply);
    g_object_unref(connection);
    const auto received = notifications.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].appName, "tester");
    EXPECT_EQ(received[0].summary, "Title");
    EXPECT_EQ(received[0].body, "Body");
}

TEST_F(EndToEndTest, FromAFreshHomeThroughMonitoringToACleanExit) {
    // A fresh home: the program makes its data folder and seeds the
    // service catalogue, and leaves a cleanly closed database at the exit.
    {
        ASSERT_FALSE(fs::exists(home->home / ".local"));
        RunningProgram& program = start();
        const auto window = waitForMainWindow(program);
        ASSERT_TRUE(window) << "no main window";
        ASSERT_TRUE(eventually([&] { return contains(log(), "Scan scheduler started"); }, kStartTimeout));
        {
            DatabaseManager database;
            ASSERT_TRUE(database.open(home->databaseFile().string()));
            const auto catalogue = rowsOf(database.loadServices());
            EXPECT_FALSE(catalogue.empty());
            EXPECT_EQ(catalogue, seededCatalogue());
        }
        // A target added through Edit > Add host, typed in as a person
        // does, each key once the dialog shows what the one before did: a
        // group, the host name, then backwards from the host name (Cancel,
        // OK, alarm mode, period, monitoring) to Add for the catalogue's
        // first service, the ping, and forwards again to OK.
        chooseFromMenu(program, window->id, 1, {XK_Down});
        const auto dialog = waitForDialog(program, window->id, tr("add_target.title"));
        ASSERT_TRUE(dialog) << "no add dialog";
        input.focus(dialog->id);
        ASSERT_TRUE(
            eventually([&] { return !WindowImage::capture(desktop.display(), dialog->id).empty(); }, kWindowTimeout));
        ASSERT_TRUE(pressAndSee(dialog->id, XK_Tab));  // description
        ASSERT_TRUE(pressAndSee(dialog->id, XK_Tab));  // group
        ASSERT_TRUE(typeAndSee(dialog->id, kGroup));
        ASSERT_TRUE(pressAndSee(dialog->id, XK_Tab, {XK_Shift_L}));  // description
        ASSERT_TRUE(pressAndSee(dialog->id, XK_Tab, {XK_Shift_L}));  // host name
        ASSERT_TRUE(typeAndSee(dialog->id, kHost));
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(pressAndSee(dialog->id, XK_Tab, {XK_Shift_L}));
        ASSERT_TRUE(pressAndSee(dialog->id, XK_space));  // the service's row
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(pressAndSee(dialog->id, XK_Tab));
        input.press(XK_space);
        ASSERT_TRUE(eventually([&] { return !shown(program, dialog->id); }, kWindowTimeout)) << "the dialog stayed";
        // Stored once the dialog has ended, a moment after it left the
        // screen.
        std::vector<Target> targets;
        ASSERT_TRUE(eventually(
            [&] {
                DatabaseManager database;
                if (database.open(home->databaseFile().string())) targets = database.loadTargets();
                return !targets.empty();
            },
            kWindowTimeout))
            << "no target stored";
        std::string pingService;
        {
            ASSERT_EQ(targets.size(), 1u);
            EXPECT_EQ(targets[0].hostname, kHost);
            EXPECT_EQ(targets[0].group, kGroup);
            ASSERT_EQ(targets[0].services.size(), 1u);
            EXPECT_EQ(targets[0].services[0].protocol, Protocol::ICMP);
            pingService = targets[0].services[0].name;
        }
        // It is probed at once: the ping answers, in the database and in
        // the grid.
        EXPECT_TRUE(eventually([&] { return statusIs(pingService, ProbeStatus::Available); }, kResultTimeout));
        EXPECT_TRUE(eventually([&] { return pixelsOf(window->id, kAvailableColour) > kCellPixels; }, kResultTimeout));

        exitProgram(program, window->id);
        expectCleanEnd(program);
    }

    // The test's servers as the target's services instead, read at the next
    // start.
    {
        DatabaseManager database;
        ASSERT_TRUE(database.open(home->databaseFile().string()));
        ASSERT_TRUE(database.saveTarget(testTarget()));
        ASSERT_EQ(database.loadTargets().size(), 1u);
    }
    // The log goes on from the first run.
    const std::size_t stopsBefore = occurrences(log(), "Scan scheduler stopped");
    const std::size_t startsBefore = occurrences(log(), "Scan scheduler started");
    RunningProgram& program = start();
    const auto window = waitForMainWindow(program);
    ASSERT_TRUE(window) << "no main window";
    const auto stops = [&] { return occurrences(log(), "Scan scheduler stopped") - stopsBefore; };
    const auto starts = [&] { return occurrences(log(), "Scan scheduler started") - startsBefore; };

    // Each service answers as its server does.
    ASSERT_TRUE(eventually(
        [&] {
            return statusIs(kTcpService, ProbeStatus::Available) && statusIs(kHttpService, ProbeStatus::Available) &&
                   statusIs(kUdpService, ProbeStatus::Available) && statusIs(kClosedService, ProbeStatus::Refused);
        },
        kResultTimeout))
        << "not every service reached its status";
    EXPECT_GT(tcpServer->acceptedCount(), 0u);
    EXPECT_FALSE(webServer->requests().empty());
    // The grid shows them in their colours: three available cells, one
    // refused.
    EXPECT_TRUE(eventually([&] { return pixelsOf(window->id, kAvailableColour) > 3 * kCellPixels; }, kResultTimeout));
    EXPECT_TRUE(eventually([&] { return pixelsOf(window->id, kRefusedColour) > kCellPixels; }, kResultTimeout));
    EXPECT_EQ(pixelsOf(window->id, kAlarmColour), 0u);

    // Export through File > Save configuration and GTK's file dialog.
    const fs::path exported = home->root / "exported.json";
    chooseFile(program, window->id, {XK_Down}, "Save configuration", exported, false);
    if (HasFatalFailure()) return;
    acceptMessage(program, window->id, tr("dialog.information"));
    ASSERT_TRUE(fs::exists(exported));
    const Configuration saved = loadConfiguration(exported.string());
    ASSERT_EQ(saved.targets.size(), 1u);
    EXPECT_EQ(saved.targets[0].hostname, kHost);
    EXPECT_EQ(saved.targets[0].group, kGroup);
    EXPECT_EQ(saved.targets[0].scanPeriod, 1);
    EXPECT_EQ(rowsOf(saved.targets[0].services), rowsOf(testTarget().services));
    {
        DatabaseManager database;
        ASSERT_TRUE(database.open(home->databaseFile().string()));
        EXPECT_EQ(rowsOf(saved.services), rowsOf(database.loadServices()));
    }

    // Import of that file through File > Load configuration: the question,
    // the engine stopped and started again around the replacement, the
    // same targets and catalogue, and scanning on.
    chooseFile(program, window->id, {XK_Down, XK_Down}, "Load configuration", exported, true);
    if (HasFatalFailure()) return;
    acceptMessage(program, window->id, tr("dialog.confirm"));
    acceptMessage(program, window->id, tr("dialog.information"));
    EXPECT_EQ(stops(), 1u);
    EXPECT_EQ(starts(), 2u);
    {
        DatabaseManager database;
        ASSERT_TRUE(database.open(home->databaseFile().string()));
        EXPECT_EQ(rowsOf(database.loadServices()), rowsOf(saved.services));
        const auto targets = database.loadTargets();
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets[0].hostname, kHost);
        EXPECT_EQ(targets[0].group, kGroup);
        EXPECT_EQ(targets[0].scanPeriod, 1);
        EXPECT_EQ(rowsOf(targets[0].services), rowsOf(saved.targets[0].services));
    }
    const std::size_t resultsAfterImport = resultRows();
    EXPECT_TRUE(eventually([&] { return resultRows() > resultsAfterImport; }, kResultTimeout))
        << "no scan after the import";

    // Pause with the toolbar's start/stop tool: the title says paused, the
    // tool shows the start picture; then resume with it (after a language
    // switch, below): results come again.
    const std::string pausedTitle = qv::translateFormat("main.title_paused", tr("app.window_title"));
    ASSERT_TRUE(clickTool(window->id, getStopBitmap(32))) << "no stop tool on the screen";
    EXPECT_TRUE(eventually([&] { return titleOf(window->id) == pausedTitle; }, kWindowTimeout))
        << "title: " << titleOf(window->id);
    EXPECT_TRUE(eventually([&] { return showsPicture(window->id, getStartBitmap(32)); }, kWindowTimeout));
    EXPECT_TRUE(eventually([&] { return stops() == 2; }, kWindowTimeout));
    // Paused, the grid's colours are dimmed.
    EXPECT_TRUE(eventually([&] { return pixelsOf(window->id, kAvailableColour) == 0; }, kWindowTimeout));

    // A language switch through View > Language, while paused: the paused
    // title comes in the new language at once, and the choice is saved.
    const std::string language = "de";
    const auto& languages = Translator::instance().languages();
    const auto entry = std::find_if(languages.begin(), languages.end(),
                                    [&](const LanguageInfo& info) { return info.code == language; });
    ASSERT_NE(entry, languages.end()) << "no language file " << language;
    std::vector<KeySym> toLanguage{XK_Up, XK_Right};  // the last item, Language, and into its submenu
    for (auto i = languages.begin(); i != entry; ++i) toLanguage.push_back(XK_Down);
    chooseFromMenu(program, window->id, 2, toLanguage);
    ASSERT_TRUE(Translator::instance().setLanguage(language));
    const std::string germanPausedTitle = qv::translateFormat("main.title_paused", tr("app.window_title"));
    EXPECT_NE(germanPausedTitle, pausedTitle);
    EXPECT_TRUE(eventually([&] { return titleOf(window->id) == germanPausedTitle; }, kWindowTimeout))
        << "title: " << titleOf(window->id);
    EXPECT_TRUE(
        eventually([&] { return contains(readFile(home->configFile()), "Language=" + language); }, kWindowTimeout))
        << readFile(home->configFile());

    ASSERT_TRUE(clickTool(window->id, getStartBitmap(32))) << "no start tool on the screen";
    EXPECT_TRUE(eventually([&] { return titleOf(window->id) == tr("app.window_title"); }, kWindowTimeout))
        << "title: " << titleOf(window->id);
    EXPECT_TRUE(eventually([&] { return showsPicture(window->id, getStopBitmap(32)); }, kWindowTimeout));
    EXPECT_TRUE(eventually([&] { return pixelsOf(window->id, kAvailableColour) > 3 * kCellPixels; }, kWindowTimeout));
    EXPECT_EQ(starts(), 3u);
    const std::size_t resultsBefore = resultRows();
    EXPECT_TRUE(eventually([&] { return resultRows() > resultsBefore; }, kResultTimeout)) << "no scan after resuming";

    // A server that goes away is refused: its cell turns from available to
    // refused, and no alarm comes of it.
    const std::size_t availablePixels = pixelsOf(window->id, kAvailableColour);
    const std::size_t refusedPixels = pixelsOf(window->id, kRefusedColour);
    const std::size_t bellsBefore = bell.rings();
    tcpServer.reset();
    EXPECT_TRUE(eventually([&] { return statusIs(kTcpService, ProbeStatus::Refused); }, kResultTimeout));
    EXPECT_TRUE(eventually(
        [&] {
            return pixelsOf(window->id, kAvailableColour) < availablePixels &&
                   pixelsOf(window->id, kRefusedColour) > refusedPixels + kCellPixels;
        },
        kResultTimeout));
    EXPECT_EQ(notifications.count(), 0u);

    // One that stops answering times out, and that raises the alarm: the
    // cell in the alarm colour, the bell, and one notification naming the
    // host and the service, in the language now chosen.
    silenceUdpServer();
    EXPECT_TRUE(eventually([&] { return statusIs(kUdpService, ProbeStatus::Timeout); }, kResultTimeout));
    EXPECT_TRUE(eventually([&] { return pixelsOf(window->id, kAlarmColour) > kCellPixels; }, kResultTimeout));
    EXPECT_TRUE(eventually([&] { return bell.rings() > bellsBefore; }, kWindowTimeout)) << "no bell";
    ASSERT_TRUE(eventually([&] { return notifications.count() > 0; }, kWindowTimeout)) << "no notification";
    {
        const auto received = notifications.received();
        EXPECT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].summary, tr("notification.outage_title"));
        EXPECT_EQ(received[0].body, qv::translateFormat("notification.outage_one", kHost, kUdpService));
    }

    exitProgram(program, window->id);
    expectCleanEnd(program);
}

}  // namespace
}  // namespace qv::test
