// ctest-labels: gui slow
// Hiding to the tray and coming back, as a person does it on a desktop with a
// window manager (openbox) and a system tray (trayer): the window manager
// minimises the frame, which then hides; the tray icon's menu item "Restore",
// chosen with the pointer or with the keyboard, or a double click on the icon,
// brings it back, shown, not minimised, every time, several times in a row.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "core/AppConfig.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestEnvironment.h"

// Xlib's macros (None, Status, ...) after every other header.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "tests/app/DesktopInput.h"
#include "tests/app/ManagedDesktop.h"

using namespace std::chrono_literals;
using qv::test::DesktopInput;
using qv::test::ManagedDesktop;
using qv::test::pumpUntil;
using qv::test::ScreenWindow;

namespace {

// Generous: a loaded machine and the sanitizer builds are slow.
constexpr auto kDesktopTimeout = 30s;
constexpr auto kStepTimeout = 30s;
constexpr int kRoundsInARow = 3;

enum class RestoreBy { MenuWithPointer, MenuWithKeyboard, DoubleClick };

const char* nameOf(RestoreBy way) {
    switch (way) {
        case RestoreBy::MenuWithPointer: return "the tray menu with the pointer";
        case RestoreBy::MenuWithKeyboard: return "the tray menu with the keyboard";
        case RestoreBy::DoubleClick: return "a double click on the tray icon";
    }
    return "";
}

void PrintTo(RestoreBy way, std::ostream* out) { *out << nameOf(way); }

class MainWindowTrayRestoreTest : public qv::test::MainWindowFixture, public testing::WithParamInterface<RestoreBy> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MainWindowFixture::SetUp());
        logFolder = qv::test::makeTempDir("desktop");
        std::string error;
        ASSERT_TRUE(desktopPrograms.startWindowManager(logFolder / "openbox.log", kDesktopTimeout, error)) << error;
        ASSERT_TRUE(desktopPrograms.startTray(logFolder / "trayer.log", kDesktopTimeout, error)) << error;

        config->setHideToTray(true);
        desktop->systemTray = true;
        openWindow();
        window->Show();
        ASSERT_TRUE(pumpUntil([&] { return frameXid() != 0; }, kStepTimeout));
        ASSERT_TRUE(pumpUntil([&] { return restored(); }, kStepTimeout)) << "the frame never showed";
        ASSERT_TRUE(pumpUntil([&] { return desktopPrograms.trayIcon().has_value(); }, kStepTimeout))
            << "no icon in the tray";
    }

    void TearDown() override {
        MainWindowFixture::TearDown();
        if (HasFailure()) {
            for (const char* log : {"openbox.log", "trayer.log"}) {
                std::printf("--- %s\n%s\n", log, qv::test::readFile(logFolder / log).c_str());
            }
        }
    }

    ::Window frameXid() const {
        GdkWindow* gdkWindow = window != nullptr ? gtk_widget_get_window(window->GetHandle()) : nullptr;
        return gdkWindow != nullptr ? gdk_x11_window_get_xid(gdkWindow) : 0;
    }

    // Shown, not minimised, mapped on the screen and in the window
    // manager's normal state.
    bool restored() {
        if (window == nullptr || !window->IsShown() || window->IsIconized()) return false;
        const std::optional<ScreenWindow> seen = desktopPrograms.describe(frameXid());
        return seen && seen->viewable && desktopPrograms.wmState(frameXid()) == NormalState;
    }

    bool hidden() {
        if (window == nullptr || window->IsShown()) return false;
        const std::optional<ScreenWindow> seen = desktopPrograms.describe(frameXid());
        return seen && !seen->viewable;
    }

    // Lets the window manager and the toolkit finish what is under way: a
    // round trip through the window manager, then every event the X server
    // has for the toolkit, handled.
    void settle() {
        ASSERT_TRUE(desktopPrograms.syncWithWindowManager(kStepTimeout));
        gdk_display_sync(gdk_display_get_default());
        qv::test::pumpEvents();
    }

    void minimiseToTray() {
        desktopPrograms.minimise(frameXid());
        ASSERT_TRUE(pumpUntil([&] { return hidden(); }, kStepTimeout)) << "minimising did not hide the frame";
        for (int round = 0; round < 3; ++round) {
            ASSERT_NO_FATAL_FAILURE(settle());
            ASSERT_TRUE(hidden()) << "the frame came back by itself";
        }
    }

    // What a person's hand does to bring the window back, on a thread of its
    // own: the tray menu runs a loop of its own on this thread until an item
    // is chosen.
    void restore(RestoreBy way) {
        std::atomic<bool> done{false};
        std::string failure;
        std::thread hand([&] {
            failure = useTheTray(way);
            done = true;
        });
        const bool back = pumpUntil([&] { return restored() || (done && !failure.empty()); }, kStepTimeout);
        // The hand finishes its last step whatever the frame did.
        pumpUntil([&] { return done.load(); }, kStepTimeout);
        hand.join();
        ASSERT_TRUE(failure.empty()) << failure;
        ASSERT_TRUE(back) << "the frame did not come back after " << nameOf(way);
        for (int round = 0; round < 3; ++round) {
            ASSERT_NO_FATAL_FAILURE(settle());
            ASSERT_TRUE(restored()) << "the frame went away again after " << nameOf(way) << " (shown "
                                    << window->IsShown() << ", iconized " << window->IsIconized() << ")";
        }
    }

    // Runs on the hand's thread, with connections of its own; the reason
    // when a step could not be done.
    static std::string useTheTray(RestoreBy way) {
        ManagedDesktop screen;
        DesktopInput keys;
        if (screen.display() == nullptr || !keys.ok()) return "no X connection for the input";
        std::optional<ScreenWindow> icon;
        if (!ManagedDesktop::waitUntil([&] { return (icon = screen.trayIcon()).has_value(); }, kStepTimeout)) {
            return "the tray icon is gone";
        }
        Display* display = screen.display();
        keys.moveTo(icon->centreX(), icon->centreY());
        if (way == RestoreBy::DoubleClick) {
            for (int click = 0; click < 2; ++click) {
                XTestFakeButtonEvent(display, 1, True, CurrentTime);
                XTestFakeButtonEvent(display, 1, False, CurrentTime);
            }
            XSync(display, False);
            return {};
        }

        XTestFakeButtonEvent(display, 3, True, CurrentTime);
        XTestFakeButtonEvent(display, 3, False, CurrentTime);
        XSync(display, False);
        const char* menuType = "_NET_WM_WINDOW_TYPE_POPUP_MENU";
        std::optional<ScreenWindow> menu;
        if (!ManagedDesktop::waitUntil(
                [&] {
                    const auto menus = screen.shownPopups(menuType);
                    if (!menus.empty()) menu = menus.front();
                    return menu.has_value();
                },
                kStepTimeout)) {
            return "no menu came up on the tray icon";
        }

        const auto menuShown = [&] { return !screen.shownPopups(menuType).empty(); };
        if (way == RestoreBy::MenuWithKeyboard) {
            // The menu holds the keyboard from the moment it shows: Down
            // marks its first item, Return chooses it.
            keys.press(XK_Down);
            keys.press(XK_Return);
        } else {
            // The first of its two items, separated by a line: "Restore".
            // A click that comes too soon after the menu opened is taken as
            // the end of the opening click; it is given again while the
            // menu stays up.
            keys.moveTo(menu->centreX(), menu->top + menu->height / 4);
            const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
            while (menuShown() && std::chrono::steady_clock::now() < deadline) {
                keys.moveTo(menu->centreX() + 1, menu->top + menu->height / 4);
                keys.click(menu->centreX(), menu->top + menu->height / 4);
                ManagedDesktop::waitUntil([&] { return !menuShown(); }, 1s);
            }
        }
        if (!ManagedDesktop::waitUntil([&] { return !menuShown(); }, kStepTimeout)) return "the tray menu stayed up";
        return {};
    }

    std::filesystem::path logFolder;
    ManagedDesktop desktopPrograms;
};

TEST_P(MainWindowTrayRestoreTest, MinimisedToTheTrayComesBackEveryTime) {
    for (int round = 1; round <= kRoundsInARow; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", by " + nameOf(GetParam()));
        ASSERT_NO_FATAL_FAILURE(minimiseToTray());
        ASSERT_NO_FATAL_FAILURE(restore(GetParam()));
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, MainWindowTrayRestoreTest,
                         testing::Values(RestoreBy::MenuWithPointer, RestoreBy::MenuWithKeyboard,
                                         RestoreBy::DoubleClick),
                         [](const testing::TestParamInfo<RestoreBy>& info) {
                             switch (info.param) {
                                 case RestoreBy::MenuWithPointer: return std::string("MenuWithPointer");
                                 case RestoreBy::MenuWithKeyboard: return std::string("MenuWithKeyboard");
                                 case RestoreBy::DoubleClick: return std::string("DoubleClick");
                             }
                             return std::string();
                         });

}  // namespace
