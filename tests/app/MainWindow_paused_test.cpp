// ctest-labels: gui
// The main window's scan state under Xvfb with a scripted sensor and the
// desktop's clock in the test's hands: pausing and resuming with the banner,
// the title, the status texts and the one-second age timer; scan now; the
// dimmed grid colours and the colour mixing behind them.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include "app/MainWindow.h"
#include "app/command_ids.h"
#include "app/mix_colours.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "core/translate_format.h"
#include "engine/ScanScheduler.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MainWindowInspector.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/FakeSensor.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestEnvironment.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/wxBeveledPanel.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxGradientButton.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qv::test::pumpUntil;
using qv::test::targetOf;

namespace {

// The start/stop command toggles, so the tests send it once to pause and again to resume. The
// clock desktop->now is a plain count of Unix seconds set by hand, while the frame's age timer
// still runs in real time: a test can jump ten minutes ahead, but has to pump events to see a
// tick.
class MainWindowPausedTest : public qv::test::MainWindowFixture {
protected:
    void TearDown() override {
        // Pausing or closing waits for a probe in flight. A test that stops at a failed ASSERT
        // after hold() would leave one waiting, so the sensor is let go before the base class
        // tears down.
        sensor->release();
        MainWindowFixture::TearDown();
    }

    wxString status(int field) { return window->GetStatusBar()->GetStatusText(field); }
    bool bannerShown() { return MainWindowInspector::bannerPanel(*window)->IsShown(); }
    // The time of day of the fake clock's moment plus offset, as shown.
    wxString timeAt(std::int64_t unixSeconds) { return wxDateTime(static_cast<time_t>(unixSeconds)).Format("%X"); }
};

// --- Pausing and resuming ------------------------------------------------------

TEST_F(MainWindowPausedTest, PausingBeforeAnyPassShowsThatNoScanHasFinished) {
    // No targets: the engine runs no pass.
    MainWindow& frame = openWindow();
    ASSERT_TRUE(qv::test::showAndWait(&frame));
    EXPECT_FALSE(bannerShown());
    // Checked before the pause so that the later check shows the pause itself started the timer.
    EXPECT_FALSE(MainWindowInspector::pausedTimer(frame).IsRunning());

    command(qv::kIdStartStop);
    ASSERT_TRUE(frame.isPaused());
    // An invalid date is the mark for "no pass has finished". It selects the no_data texts below,
    // which take no time argument.
    EXPECT_FALSE(MainWindowInspector::lastScanCompleted(frame).IsValid());
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(MainWindowInspector::bannerText(frame)->GetLabel(), tr("main.paused_banner_no_data"));
    EXPECT_EQ(resumeButton()->GetLabel(), tr("main.paused_resume"));
    EXPECT_EQ(status(0), tr("main.status_paused_no_data"));
    // Field 1 belongs to the last finished pass, so without one it stays empty instead of showing
    // a made-up time.
    EXPECT_EQ(status(1), "");
    EXPECT_EQ(frame.GetTitle(), qv::translateFormatWx("main.title_paused", tr("app.window_title")));
    EXPECT_TRUE(MainWindowInspector::pausedTimer(frame).IsRunning());
    // The interval is in milliseconds. The timer must also repeat, as checked next: a one-shot
    // timer would move the age once and then freeze it.
    EXPECT_EQ(MainWindowInspector::pausedTimer(frame).GetInterval(), 1000);
    EXPECT_FALSE(MainWindowInspector::pausedTimer(frame).IsOneShot());
    EXPECT_TRUE(qv::test::iconsShowState(frame, 4));
    EXPECT_FALSE(frame.GetToolBar()->GetToolEnabled(qv::kIdScanNow));
    // The tooltip names what the next click will do, hence "start" while paused.
    EXPECT_EQ(frame.GetToolBar()->GetToolShortHelp(qv::kIdStartStop), tr("toolbar.start_help"));

    command(qv::kIdStartStop);
    EXPECT_FALSE(frame.isPaused());
    // Resuming has to restart the engine itself; the banner and title alone could look right over
    // a scheduler that stands still.
    EXPECT_TRUE(MainWindowInspector::scheduler(frame).isRunning());
    EXPECT_FALSE(bannerShown());
    EXPECT_EQ(frame.GetTitle(), tr("app.window_title"));
    EXPECT_FALSE(MainWindowInspector::pausedTimer(frame).IsRunning());
    // No pass was cut short here, so the status returns to idle. After a pause in the middle of a
    // pass the same command gives the scanning text.
    EXPECT_EQ(status(0), tr("main.status_idle"));
    EXPECT_TRUE(qv::test::iconsShowState(frame, 1));
}

TEST_F(MainWindowPausedTest, BannerSitsBetweenTitleAndGridAndPushesTheGridDown) {
    MainWindow& frame = openWindow();
    ASSERT_TRUE(qv::test::showAndWait(&frame));
    wxBeveledPanel* banner = MainWindowInspector::bannerPanel(frame);
    wxCellView* view = grid();
    ASSERT_NE(banner, nullptr);
    // Both are children of one panel, so their rectangles share a coordinate system and can be
    // compared directly below.
    EXPECT_EQ(banner->GetParent(), view->GetParent());
    const wxRect gridBefore = view->GetRect();

    command(qv::kIdStartStop);
    qv::test::pumpEvents();
    const wxRect bannerRect = banner->GetRect();
    const wxRect gridPaused = view->GetRect();
    // 6 pixels left, right and top; the grid 6 pixels below it.
    EXPECT_EQ(bannerRect.x, 6);
    // GetRight() is the last pixel inside the rectangle. In a panel 400 pixels wide the last pixel
    // is 399, so the banner ends at 393.
    EXPECT_EQ(bannerRect.GetRight(), view->GetParent()->GetClientSize().x - 1 - 6);
    EXPECT_EQ(bannerRect.y, gridBefore.y);
    // For example, a banner at y 40 and 36 high has its bottom at 75, and the grid starts at 75 +
    // 1 + 6 = 82.
    EXPECT_EQ(gridPaused.y, bannerRect.GetBottom() + 1 + 6);
    // The panel keeps its size, so the banner's room has to come out of the grid's height.
    EXPECT_LT(gridPaused.height, gridBefore.height);

    wxGradientButton* resume = resumeButton();  // found by its id
    ASSERT_NE(resume, nullptr);
    // As the banner's child, the button appears and disappears with it and needs no showing or
    // hiding of its own.
    EXPECT_EQ(resume->GetParent(), banner);
    // Made at 90 x 26 DIPs; the button keeps its label's height as its minimum.
    EXPECT_EQ(resume->GetSize().x, frame.FromDIP(90));
    EXPECT_GE(resume->GetSize().y, frame.FromDIP(26));
    // 5 pixels from the banner's right edge, centred vertically.
    EXPECT_EQ(resume->GetRect().GetRight(), banner->GetClientSize().x - 1 - 5);
    wxStaticText* text = MainWindowInspector::bannerText(frame);
    EXPECT_EQ(text->GetParent(), banner);
    EXPECT_EQ(text->GetName(), "staticText");
    EXPECT_EQ(text->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(text->GetPosition().x, 10);

    command(qv::kIdStartStop);
    qv::test::pumpEvents();
    // The whole rectangle must come back, not just its top, or repeated pauses would make the grid
    // creep.
    EXPECT_EQ(view->GetRect(), gridBefore);
}

TEST_F(MainWindowPausedTest, ResumeButtonResumesMonitoring) {
    MainWindow& frame = openWindow();
    ASSERT_TRUE(qv::test::showAndWait(&frame));
    command(qv::kIdStartStop);
    ASSERT_TRUE(frame.isPaused());

    // The button's click is a button event with its id, handled by the frame.
    wxGradientButton* resume = resumeButton();
    wxCommandEvent click(wxEVT_BUTTON, resume->GetId());
    click.SetEventObject(resume);
    // A button event is a command event: if the button does not handle it, it climbs through the
    // banner and the panel to the frame. Sending it this way leaves out the mouse but keeps that
    // route.
    resume->ProcessWindowEvent(click);
    EXPECT_FALSE(frame.isPaused());
    EXPECT_FALSE(bannerShown());
}

TEST_F(MainWindowPausedTest, BannerTakesTheThemesColours) {
    MainWindow& frame = openWindow();
    for (const int index : {1, 4, 5}) {
        SCOPED_TRACE(index);
        themes->setTheme(index);
        // The window is not paused here, so the colours are applied to a hidden banner. They must
        // be in place before it is shown.
        frame.applyBannerColours();
        const Theme* theme = themes->currentTheme();
        EXPECT_EQ(MainWindowInspector::bannerPanel(frame)->GetBackgroundColour(), theme->getBannerBackground());
        EXPECT_EQ(MainWindowInspector::bannerText(frame)->GetForegroundColour(), theme->getBannerText());
        // The button looks like one made with the theme.
        wxGradientButton* resume = resumeButton();
        // The reference button is built from the same theme, which saves repeating the theme's
        // colours here. It lives on the stack, so it leaves the banner's children at the end of
        // each round, before the window goes.
        wxGradientButton fresh(MainWindowInspector::bannerPanel(frame), wxID_ANY, "x", themes->currentTheme());
        for (const ButtonState state : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed}) {
            EXPECT_EQ(resume->stateStyle(state).gradientTop, fresh.stateStyle(state).gradientTop);
            EXPECT_EQ(resume->stateStyle(state).border, fresh.stateStyle(state).border);
            EXPECT_EQ(resume->stateStyle(state).text, fresh.stateStyle(state).text);
        }
    }
}

TEST_F(MainWindowPausedTest, AgeOfTheLastPassCountsSecondsThenWholeMinutes) {
    MainWindow& frame = openWindow();
    const std::int64_t finished = desktop->now;
    // The end of the pass is planted directly, so no probe has to run and the age starts from an
    // exact second.
    MainWindowInspector::setLastScanCompleted(frame, wxDateTime(static_cast<time_t>(finished)));
    command(qv::kIdStartStop);
    ASSERT_TRUE(frame.isPaused());
    const wxString time = timeAt(finished);
    EXPECT_EQ(MainWindowInspector::bannerText(frame)->GetLabel(), qv::translateFormatWx("main.paused_banner", time));

    struct Case {
        std::int64_t elapsed;
        const char* key;
        int shown;
    };
    // Sixty seconds is where the unit changes: 59 is shown in seconds, 60 as 1 minute. Minutes are
    // cut down, so 119 / 60 gives 1, and there is no step to hours: 7260 / 60 gives 121. A
    // negative age is shown as 0 seconds.
    const Case cases[] = {
        {0, "main.status_paused_age_sec", 0},
        {59, "main.status_paused_age_sec", 59},
        {60, "main.status_paused_age_min", 1},
        {119, "main.status_paused_age_min", 1},
        {120, "main.status_paused_age_min", 2},
        {7260, "main.status_paused_age_min", 121},
        // The clock was set back after the pass.
        {-30, "main.status_paused_age_sec", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        // Counted from the end of the pass and not from the previous case, so the cases do not
        // depend on their order.
        desktop->now = finished + c.elapsed;
        frame.updatePausedAge();
        EXPECT_EQ(status(0), qv::translateFormatWx(c.key, time, c.shown));
    }
}

TEST_F(MainWindowPausedTest, TimerTicksTheAgeOnEverySecond) {
    MainWindow& frame = openWindow();
    const std::int64_t finished = desktop->now;
    MainWindowInspector::setLastScanCompleted(frame, wxDateTime(static_cast<time_t>(finished)));
    // The clock is moved before the pause, so the first status text must already carry an age of
    // 59 without waiting for a tick.
    desktop->now = finished + 59;
    command(qv::kIdStartStop);
    const wxString time = timeAt(finished);
    EXPECT_EQ(status(0), qv::translateFormatWx("main.status_paused_age_sec", time, 59));

    desktop->now = finished + 60;
    // The fake clock has jumped, but the text changes only when the real timer fires, which takes
    // up to a second. The three seconds leave room for a slow machine.
    EXPECT_TRUE(
        pumpUntil([&] { return status(0) == qv::translateFormatWx("main.status_paused_age_min", time, 1); }, 3s));

    // Once resumed, the timer is stopped and touches nothing.
    command(qv::kIdStartStop);
    EXPECT_FALSE(MainWindowInspector::pausedTimer(frame).IsRunning());
    frame.SetStatusText("kept", 0);
    desktop->now = finished + 600;
    // Called by hand as a late tick would call it. Outside a pause it must leave the field alone,
    // or it would write a paused text over the scan status.
    frame.updatePausedAge();
    EXPECT_EQ(status(0), "kept");
}

TEST_F(MainWindowPausedTest, FinishedPassBeforePauseGivesTheBannerItsTime) {
    TargetStore::instance().addTarget(targetOf("alpha"));
    // The clock is set before the window opens because the first pass starts without being asked
    // and takes its finishing time from this clock.
    desktop->now = qv::test::FakeDesktopServices::kStartUnixSeconds + 45;
    MainWindow& frame = openWindow();
    ASSERT_TRUE(pumpUntil([&] { return MainWindowInspector::lastScanCompleted(frame).IsValid(); }));
    const wxString lastScan = status(1);
    EXPECT_EQ(lastScan, qv::translateFormatWx("main.status_last_scan", timeAt(desktop->now)));

    // The pass ended at start + 45 and the pause comes at start + 50. The banner must show the
    // former, and the age is 50 - 45 = 5 seconds.
    desktop->now += 5;
    command(qv::kIdStartStop);
    EXPECT_EQ(MainWindowInspector::bannerText(frame)->GetLabel(),
              qv::translateFormatWx("main.paused_banner", timeAt(desktop->now - 5)));
    EXPECT_EQ(status(0), qv::translateFormatWx("main.status_paused_age_sec", timeAt(desktop->now - 5), 5));
    // Field 1 stays as the pass left it.
    EXPECT_EQ(status(1), lastScan);
}

TEST_F(MainWindowPausedTest, ResumingAfterAStopInTheMiddleOfAPassSaysScanning) {
    TargetStore::instance().addTarget(targetOf("alpha"));
    sensor->hold();
    MainWindow& frame = openWindow();
    ASSERT_TRUE(pumpUntil([&] { return sensor->running() == 1; }));
    // The probe starts on an engine thread, while this flag changes when the window handles the
    // engine's event, so one wait does not cover the other.
    ASSERT_TRUE(pumpUntil([&] { return MainWindowInspector::scanning(frame); }));

    // The stop waits for the probe in flight.
    std::thread releaser([&] {
        std::this_thread::sleep_for(150ms);
        sensor->release();
    });
    const auto started = std::chrono::steady_clock::now();
    // This call blocks the test's own thread until the probe ends, so the release has to come from
    // the other thread; without it the test would hang.
    command(qv::kIdStartStop);
    const auto took = std::chrono::steady_clock::now() - started;
    releaser.join();
    // The releaser may begin its 150 ms sleep before the measurement starts, so the lower bound is
    // kept at 100 ms.
    EXPECT_GE(took, 100ms);
    ASSERT_TRUE(frame.isPaused());
    // The cut pass never finishes: still scanning, no pass has ended yet.
    EXPECT_TRUE(MainWindowInspector::scanning(frame));
    EXPECT_EQ(status(0), tr("main.status_paused_no_data"));

    // Held again so that the pass begun by the resume cannot finish and turn the status to idle
    // before it is read.
    sensor->hold();
    command(qv::kIdStartStop);
    EXPECT_FALSE(frame.isPaused());
    EXPECT_FALSE(bannerShown());
    EXPECT_EQ(status(0), tr("main.status_scanning"));
    sensor->release();
}

TEST_F(MainWindowPausedTest, ScanNowRunsAPassOnlyWhileMonitoring) {
    TargetStore::instance().addTarget(targetOf("alpha"));
    MainWindow& frame = openWindow();
    ASSERT_TRUE(pumpUntil([&] { return MainWindowInspector::lastScanCompleted(frame).IsValid(); }));
    const std::size_t afterFirstPass = sensor->callCount();

    // The target's period (30 s) has not passed: only the request brings
    // another pass.
    command(qv::kIdScanNow);
    EXPECT_TRUE(pumpUntil([&] { return sensor->callCount() > afterFirstPass; }, 4s));

    // Stopping during a pass would cut it short. Waiting for its end keeps this part about the
    // request alone.
    ASSERT_TRUE(pumpUntil([&] { return !MainWindowInspector::scanning(frame); }));
    command(qv::kIdStartStop);
    const std::size_t paused = sensor->callCount();
    command(qv::kIdScanNow);
    // The command is sent although its tool is disabled during a pause, so its handler must ignore
    // it too and must not start the engine.
    EXPECT_FALSE(MainWindowInspector::scheduler(frame).isRunning());
    // The wait is expected to run out, so a passing run spends the full 1.5 seconds here.
    EXPECT_FALSE(pumpUntil([&] { return sensor->callCount() > paused; }, 1500ms));
}

TEST_F(MainWindowPausedTest, LanguageChangeWhilePausedReformatsBannerButtonAndTitle) {
    useEnglishAnd(
        "_language_name = Other\n"
        "app.window_title = Andere\n"
        "main.title_paused = [%s] angehalten\n"
        "main.paused_banner_no_data = Angehalten, nichts\n"
        "main.paused_resume = Weiter\n");
    MainWindow& frame = openWindow();
    command(qv::kIdStartStop);

    ASSERT_TRUE(Translator::instance().setLanguage("xx"));
    // The language was switched in the translator alone; this call makes the window fetch its
    // texts again without leaving the pause.
    frame.updatePausedState();
    EXPECT_EQ(MainWindowInspector::bannerText(frame)->GetLabel(), "Angehalten, nichts");
    EXPECT_EQ(resumeButton()->GetLabel(), "Weiter");
    // Two translations are nested: the window title "Andere" takes the place of %s in the paused
    // title.
    EXPECT_EQ(frame.GetTitle(), "[Andere] angehalten");
    EXPECT_TRUE(bannerShown());
}

// --- Dimming -------------------------------------------------------------------

TEST(MixColours, EachChannelMovesTowardsTheSecondAndIsTruncated) {
    struct Case {
        wxColour a;
        wxColour b;
        double t;
        wxColour expected;
    };
    // The last number is the share of the second colour. At 0.25 the final case gives 100 + 100 x
    // 0.25 = 125, 100 - 100 x 0.25 = 75 and 100 - 50 x 0.25 = 87.5, cut to 87.
    const Case cases[] = {
        {wxColour(200, 100, 0), wxColour(0, 0, 0), 0.5, wxColour(100, 50, 0)},
        // 0 + 255 x 0.62 = 158.1; 255 - 255 x 0.62 = 96.9: truncated, not rounded.
        {wxColour(0, 0, 0), wxColour(255, 255, 255), 0.62, wxColour(158, 158, 158)},
        {wxColour(255, 255, 255), wxColour(0, 0, 0), 0.62, wxColour(96, 96, 96)},
        {wxColour(10, 20, 30), wxColour(240, 240, 240), 0.0, wxColour(10, 20, 30)},
        {wxColour(10, 20, 30), wxColour(240, 240, 240), 1.0, wxColour(240, 240, 240)},
        // The result is opaque whatever the inputs' alpha.
        {wxColour(100, 100, 100, 40), wxColour(200, 0, 50, 0), 0.25, wxColour(125, 75, 87, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qv::test::colourText(c.a) + " " + qv::test::colourText(c.b) + " " + std::to_string(c.t));
        const wxColour mixed = mixColours(c.a, c.b, c.t);
        EXPECT_EQ(mixed, c.expected) << qv::test::colourText(mixed);
        EXPECT_EQ(mixed.Alpha(), 255);
    }
}

TEST(MixColours, AnInvalidColourGivesACopyOfTheFirst) {
    EXPECT_EQ(mixColours(wxColour(200, 100, 0), wxColour(), 0.5), wxColour(200, 100, 0));
    // Nothing is mixed on this path, so the first colour keeps its alpha of 40 instead of becoming
    // opaque.
    EXPECT_EQ(mixColours(wxColour(200, 100, 0, 40), wxNullColour, 0.5), wxColour(200, 100, 0, 40));
    EXPECT_FALSE(mixColours(wxColour(), wxColour(1, 2, 3), 0.5).IsOk());
}

TEST_F(MainWindowPausedTest, GridColoursAreDimmedTowardsTheButtonFaceOnlyWhilePaused) {
    MainWindow& frame = openWindow();
    // The face colour depends on the desktop theme, so it is read at run time and the expected
    // values are worked out from it.
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // By hand: channel + (face - channel) x 0.62, truncated.
    const auto byHand = [&](int r, int g, int b) {
        return wxColour(static_cast<unsigned char>(r + (face.Red() - r) * 0.62),
                        static_cast<unsigned char>(g + (face.Green() - g) * 0.62),
                        static_cast<unsigned char>(b + (face.Blue() - b) * 0.62));
    };
    const wxColour colours[] = {wxColour(214, 54, 44), wxColour(48, 178, 72), wxColour(0, 0, 0),
                                wxColour(255, 255, 255)};
    for (const wxColour& colour : colours) EXPECT_EQ(frame.dimWhenPaused(colour), colour);

    command(qv::kIdStartStop);
    for (const wxColour& colour : colours) {
        SCOPED_TRACE(qv::test::colourText(colour));
        EXPECT_EQ(frame.dimWhenPaused(colour), byHand(colour.Red(), colour.Green(), colour.Blue()));
    }
    // The system's usual light grey face, worked out in full for one colour.
    if (face == wxColour(246, 245, 244)) {
        // Red 214 + 32 x 0.62 = 233.84, green 54 + 191 x 0.62 = 172.42, blue 44 + 200 x 0.62 =
        // 168. Under another face colour this check is skipped and the loop above stands alone.
        EXPECT_EQ(frame.dimWhenPaused(wxColour(214, 54, 44)), wxColour(233, 172, 168));
    }

    command(qv::kIdStartStop);
    for (const wxColour& colour : colours) EXPECT_EQ(frame.dimWhenPaused(colour), colour);
}

}  // namespace
