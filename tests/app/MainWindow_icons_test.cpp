// ctest-labels: gui
// The main window's icons under Xvfb: the aggregate state from the latest
// results, the frame's icon bundle, the tray icon following the HideToTray
// setting, hiding to the tray with and without a system tray, restoring, and
// ending the program from the tray, also while a modal dialog is open.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/iconbndl.h>
#include <wx/taskbar.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "app/MainWindow.h"
#include "app/command_ids.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/LogLevel.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "engine/ScanScheduler.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MainWindowInspector.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/FakeSensor.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/TestEnvironment.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/pictures.h"

using qv::test::pixelsOf;
using qv::test::pumpUntil;
using qv::test::targetOf;

namespace {

ScanResult resultOf(const std::string& host, const std::string& service, ProbeStatus status) {
    ScanResult result;
    result.hostname = host;
    result.svcName = service;
    result.protocol = Protocol::TCP;
    result.status = status;
    return result;
}

class MainWindowIconsTest : public qv::test::MainWindowFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MainWindowFixture::SetUp());
        // The engine's own results would race with the ones a test sets.
        sensor->hold();
    }

    void TearDown() override {
        sensor->release();
        closeWindow();
        emptyTheStore();
        config->setHideToTray(false);
    }

    void iconize(MainWindow& frame) {
        wxIconizeEvent event(frame.GetId(), true);
        event.SetEventObject(&frame);
        frame.ProcessWindowEvent(event);
    }

    // The frame over a desktop with a system tray, HideToTray on.
    MainWindow& openWithTray() {
        config->setHideToTray(true);
        desktop->systemTray = true;
        return openWindow();
    }

    // Shows the frame, then minimises it into the tray.
    void showThenHideToTray(MainWindow& frame) {
        ASSERT_TRUE(qv::test::showAndWait(&frame));
        iconize(frame);
        ASSERT_FALSE(frame.IsShown());
    }
};

// --- The aggregate state -------------------------------------------------------

TEST_F(MainWindowIconsTest, IconStateFollowsTheResultsThatArriveAndThePause) {
    // The state from each kind of result is the board's (its tests); here the
    // frame hands the results on and asks it.
    TargetStore::instance().addTarget(targetOf("a", {"ssh"}));
    TargetStore::instance().addTarget(targetOf("b", {"ssh"}, false));
    MainWindow& frame = openWindow();
    EXPECT_EQ(frame.computeIconState(), 1);
    frame.applyScanResults({resultOf("b", "ssh", ProbeStatus::Timeout)});
    EXPECT_EQ(frame.computeIconState(), 1);
    frame.applyScanResults({resultOf("a", "ssh", ProbeStatus::Timeout)});
    EXPECT_EQ(frame.computeIconState(), 3);
    frame.applyScanResults({resultOf("a", "ssh", ProbeStatus::Available)});
    EXPECT_EQ(frame.computeIconState(), 2);

    // Paused outweighs every result. (The stop waits for held probes.)
    sensor->release();
    command(qv::kIdStartStop);
    EXPECT_EQ(frame.computeIconState(), 4);
}

TEST_F(MainWindowIconsTest, FrameIconsCarryTheBadgeOfTheState) {
    TargetStore::instance().addTarget(targetOf("a", {"ssh"}));
    MainWindow& frame = openWindow();

    frame.applyScanResults({resultOf("a", "ssh", ProbeStatus::Timeout)});
    EXPECT_TRUE(qv::test::iconsShowState(frame, 3));

    frame.applyScanResults({resultOf("a", "ssh", ProbeStatus::Available)});
    EXPECT_TRUE(qv::test::iconsShowState(frame, 2));

    // An unchanged state leaves the icons alone unless forced.
    frame.SetIcons(getAppIcons());
    frame.updateStatusIcons(false);
    EXPECT_EQ(frame.GetIcons().GetIconCount(), 2u);
    frame.updateStatusIcons(true);
    EXPECT_TRUE(qv::test::iconsShowState(frame, 2));

    // Pausing turns the badge grey at once; resuming recomputes. The stop
    // waits for the held probe, which answers Available like the result set.
    sensor->release();
    command(qv::kIdStartStop);
    EXPECT_TRUE(qv::test::iconsShowState(frame, 4));
    command(qv::kIdStartStop);
    EXPECT_TRUE(qv::test::iconsShowState(frame, 2));
}

TEST_F(MainWindowIconsTest, NoTargetsGiveThePlainApplicationPicture) {
    MainWindow& frame = openWindow();
    frame.updateStatusIcons(true);
    EXPECT_EQ(frame.computeIconState(), 1);
    EXPECT_TRUE(qv::test::iconsShowState(frame, 1));
    const wxIcon icon = frame.GetIcons().GetIconOfExactSize(wxSize(32, 32));
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(pixelsOf(icon), pixelsOf(getAppBitmap(32)));
}

// --- The tray icon -------------------------------------------------------------

TEST_F(MainWindowIconsTest, TrayIconExistsExactlyWhileHideToTrayIsOn) {
    MainWindow& frame = openWindow();
    EXPECT_EQ(MainWindowInspector::trayIcon(frame), nullptr);

    config->setHideToTray(true);
    frame.updateTrayIcon();
    wxTaskBarIcon* tray = MainWindowInspector::trayIcon(frame);
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->IsIconInstalled());
    frame.updateTrayIcon();
    EXPECT_EQ(MainWindowInspector::trayIcon(frame), tray) << "kept, not made again";

    config->setHideToTray(false);
    frame.updateTrayIcon();
    EXPECT_EQ(MainWindowInspector::trayIcon(frame), nullptr);
}

TEST_F(MainWindowIconsTest, TrayIconIsMadeAtConstructionWhenHideToTrayIsOn) {
    config->setHideToTray(true);
    MainWindow& frame = openWindow();
    ASSERT_NE(MainWindowInspector::trayIcon(frame), nullptr);
    EXPECT_TRUE(MainWindowInspector::trayIcon(frame)->IsIconInstalled());
}

TEST_F(MainWindowIconsTest, MinimisingHidesToTheTrayWhenThereIsOne) {
    MainWindow& frame = openWithTray();
    ASSERT_TRUE(qv::test::showAndWait(&frame));

    iconize(frame);
    EXPECT_FALSE(frame.IsShown());
    EXPECT_NE(MainWindowInspector::trayIcon(frame), nullptr);
    // Hidden, it keeps monitoring.
    EXPECT_TRUE(MainWindowInspector::scheduler(frame).isRunning());

    MainWindowInspector::trayRestore(frame);
    EXPECT_TRUE(frame.IsShown());
    EXPECT_FALSE(frame.IsIconized());
}

TEST_F(MainWindowIconsTest, MinimisingWithoutASystemTrayKeepsTheWindow) {
    config->setHideToTray(true);
    desktop->systemTray = false;
    MainWindow& frame = openWindow();
    ASSERT_TRUE(qv::test::showAndWait(&frame));
    qv::test::LogCapture::instance().clear();

    iconize(frame);
    EXPECT_TRUE(frame.IsShown());
    const auto warnings = qv::test::LogCapture::instance().messages(LogLevel::Warn);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(MainWindowIconsTest, MinimisingWithHideToTrayOffKeepsTheWindow) {
    desktop->systemTray = true;
    MainWindow& frame = openWindow();
    ASSERT_TRUE(qv::test::showAndWait(&frame));
    qv::test::LogCapture::instance().clear();

    iconize(frame);
    EXPECT_TRUE(frame.IsShown());
    EXPECT_EQ(MainWindowInspector::trayIcon(frame), nullptr);
    EXPECT_TRUE(qv::test::LogCapture::instance().messages(LogLevel::Warn).empty());
}

// Types keys, one per tick, into whatever has the keyboard (here the tray's
// popup menu, which runs its own loop), until every key is typed.
class KeyTyper : public wxTimer {
public:
    explicit KeyTyper(std::vector<int> keys) : keys(std::move(keys)) { Start(100); }
    ~KeyTyper() override { Stop(); }
    void Notify() override {
        if (next >= keys.size()) return;
        simulator.Char(keys[next++]);
    }
    bool done() const { return next >= keys.size(); }

private:
    wxUIActionSimulator simulator;
    std::vector<int> keys;
    std::size_t next = 0;
};

TEST_F(MainWindowIconsTest, ClickOnTheTrayIconOpensItsMenuWhoseRestoreShowsTheWindow) {
    MainWindow& frame = openWithTray();
    ASSERT_NO_FATAL_FAILURE(showThenHideToTray(frame));
    wxTaskBarIcon* tray = MainWindowInspector::trayIcon(frame);
    ASSERT_NE(tray, nullptr);

    // GTK reports a right click on the tray icon as this click event. The
    // menu's first item is "tray.restore".
    KeyTyper typer({WXK_DOWN, WXK_RETURN});
    wxTaskBarIconEvent click(wxEVT_TASKBAR_CLICK, tray);
    tray->ProcessEvent(click);
    EXPECT_TRUE(pumpUntil([&] { return frame.IsShown(); }));
    EXPECT_TRUE(typer.done());
    EXPECT_FALSE(frame.IsIconized());
}

TEST_F(MainWindowIconsTest, DoubleClickOnTheTrayIconShowsTheWindow) {
    MainWindow& frame = openWithTray();
    ASSERT_NO_FATAL_FAILURE(showThenHideToTray(frame));

    wxTaskBarIconEvent doubleClick(wxEVT_TASKBAR_LEFT_DCLICK, MainWindowInspector::trayIcon(frame));
    MainWindowInspector::trayIcon(frame)->ProcessEvent(doubleClick);
    EXPECT_TRUE(frame.IsShown());
    EXPECT_FALSE(frame.IsIconized());
}

TEST_F(MainWindowIconsTest, TrayExitEndsTheHiddenWindow) {
    MainWindow& frame = openWithTray();
    ASSERT_NO_FATAL_FAILURE(showThenHideToTray(frame));

    wxWeakRef<wxWindow> watch(&frame);
    MainWindowInspector::trayExit(frame);
    EXPECT_TRUE(pumpUntil([&] { return watch.get() == nullptr; }));
    window = nullptr;
}

TEST_F(MainWindowIconsTest, TrayExitWhileAModalDialogIsOpenClosesAfterTheDialogReturns) {
    MainWindow& frame = openWithTray();
    ASSERT_TRUE(qv::test::showAndWait(&frame));
    wxWeakRef<wxWindow> watch(&frame);

    // The dialog lives on the stack of a call the frame runs, as a command's
    // dialog does; the tray's exit comes while it is modal.
    bool returned = false;
    bool frameAliveAfterDialog = false;
    int answer = 0;
    qv::test::ModalResponder<wxDialog> responder([&](wxDialog&) {
        MainWindowInspector::trayExit(frame);
        return true;
    });
    frame.CallAfter([&] {
        wxDialog dialog(&frame, wxID_ANY, "modal");
        answer = dialog.ShowModal();
        frameAliveAfterDialog = watch.get() != nullptr;
        // The opener goes on using its frame after the dialog.
        if (frameAliveAfterDialog) frame.SetStatusText("after the dialog", 0);
        returned = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return returned; }));
    EXPECT_TRUE(responder.answered());
    EXPECT_FALSE(responder.timedOut());
    EXPECT_EQ(answer, wxID_CANCEL);
    EXPECT_TRUE(frameAliveAfterDialog);
    EXPECT_TRUE(pumpUntil([&] { return watch.get() == nullptr; }));
    window = nullptr;
}

}  // namespace
