// ctest-labels: gui
// The log viewer on real files in the program's private log folder, under a
// real X server: the first read's last 200 lines, lines appended while it is
// open, Clear (with the program's own file logger writing on), an empty and
// a missing file, carriage returns, broken UTF-8, two viewers on one file, a
// flood of lines (whole, and a bounded part of it per tick), the spinner
// over the text, and closing while following or during a long first read.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <wx/activityindicator.h>
#include <wx/eventfilter.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "core/FileLogger.h"
#include "core/Translator.h"
#include "core/log_paths.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/windows/log_files.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/system_colour.h"
#include "ui/toolkit/wxBeveledPanel.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/windows/LogWindow.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using qv::test::append;
using qv::test::freshPath;
using qv::test::makeHugeFile;
using qv::test::pumpUntil;

// Lines as the program's log writes them.
std::string numberedLines(int first, int last) {
    return qv::test::numberedLines(first, last, "[2024-05-01 13:45:07.042] [INFO] ");
}

// Writes numberedLines(first, last) through the program's file sink.
void logLines(FileLogger& logger, int first, int last) {
    for (int i = first; i <= last; ++i) {
        // Has to give the same bytes as numberedLines, because the tests compare the view with
        // that. The time and level are part of the message here, and the sink adds the newline.
        logger.write(LogLevel::Info, "[2024-05-01 13:45:07.042] [INFO] line " + std::to_string(i));
    }
}

long long millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Searches depth first: a child is tried before its own descendants, and those before the next
// sibling. The first match wins, and a tree without one gives nullptr.
template <class T>
T* findChild(wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* found = dynamic_cast<T*>(child)) return found;
        if (T* found = findChild<T>(child)) return found;
    }
    return nullptr;
}

class LogWindowTest : public testing::Test {
protected:
    // Runs once for a suite, ahead of its tests. The language has to be set before a window is
    // built, since the tests compare labels and the marker with the translator's English texts.
    static void SetUpTestSuite() {
        Translator::instance().loadLanguages(qv::test::sourceDir() / "lang");
        Translator::instance().setLanguage("en");
    }

    void TearDown() override {
        for (wxWeakRef<LogWindow>& window : windows) {
            // Destroy() puts off the deletion of a top-level window until events are handled,
            // hence the wait below. Windows that a test has closed already have a null reference
            // and are passed over.
            if (window) window->Destroy();
        }
        EXPECT_TRUE(pumpUntil([&] {
            for (wxWeakRef<LogWindow>& window : windows) {
                if (window) return false;
            }
            return true;
        }));
    }

    LogWindow* open(const std::string& path) {
        auto* window = new LogWindow(nullptr, path, themes);
        // Noted before the window is shown, so that TearDown finds it even if showing it fails.
        windows.emplace_back(window);
        EXPECT_TRUE(qv::test::showAndWait(window));
        return window;
    }

    // Opens a viewer and waits for the end of its first read.
    LogWindow* openLoaded(const std::string& path) {
        LogWindow* window = open(path);
        // The spinner being hidden is the sign that the first read is over. This holds for a
        // missing file as well, so tests can use this call before the file exists.
        EXPECT_TRUE(pumpUntil([&] { return !indicator(window)->IsShown(); })) << "the first read did not end";
        return window;
    }

    static wxTextCtrl* text(LogWindow* window) { return dynamic_cast<wxTextCtrl*>(window->FindWindow("text")); }
    static std::string shown(LogWindow* window) { return text(window)->GetValue().utf8_string(); }
    static wxGradientButton* clearButton(LogWindow* window) {
        return dynamic_cast<wxGradientButton*>(window->FindWindow(LogWindow::clearButtonId));
    }
    static wxGradientButton* closeButton(LogWindow* window) {
        return dynamic_cast<wxGradientButton*>(window->FindWindow(LogWindow::closeButtonId));
    }
    static wxActivityIndicator* indicator(LogWindow* window) { return findChild<wxActivityIndicator>(window); }

    // A real click in the middle of a control, its window raised first.
    void click(wxWindow* control) {
        // The pointer hits whatever lies on top at that place, so the window is raised and the
        // events handled before the position is worked out. Handling events again after the click
        // lets the button's handler run, which is why tests may check the result right after this
        // call.
        wxGetTopLevelParent(control)->Raise();
        qv::test::pumpEvents();
        const wxPoint centre =
            control->ClientToScreen(wxPoint(control->GetClientSize().x / 2, control->GetClientSize().y / 2));
        simulator.MouseMove(centre);
        qv::test::pumpEvents();
        simulator.MouseClick();
        qv::test::pumpEvents();
    }

    // Waits for the whole text to match, since lines reach the view bit by bit. A mismatch is a
    // non-fatal failure that prints at most the last 300 bytes, even when the text is megabytes
    // long; the result lets a loop stop at the first one.
    bool showsExactly(LogWindow* window, const std::string& expected, std::chrono::milliseconds timeout = 5s) {
        const bool same = pumpUntil([&] { return shown(window) == expected; }, timeout);
        if (!same) {
            const std::string now = shown(window);
            ADD_FAILURE() << "shown " << now.size() << " bytes, expected " << expected.size()
                          << "; ends with: " << now.substr(now.size() > 300 ? now.size() - 300 : 0);
        }
        return same;
    }

    std::shared_ptr<ThemeManager> themes = std::make_shared<ThemeManager>();
    std::vector<wxWeakRef<LogWindow>> windows;
    wxUIActionSimulator simulator;
};

TEST_F(LogWindowTest, BuildsItsFrameAndControls) {
    const std::string path = freshPath("frame");
    qv::test::writeFile(path, "");
    LogWindow* window = open(path);
    EXPECT_EQ(window->GetTitle(), Translator::instance().translateWx("log.title"));
    EXPECT_EQ(window->GetName(), "frame");
    EXPECT_EQ(window->GetSize(), window->FromDIP(wxSize(800, 600)));
    EXPECT_EQ(window->GetBackgroundColour(), qv::opaqueSystemColour(wxSYS_COLOUR_BTNFACE));
    EXPECT_TRUE(window->GetIcons().GetIconCount() >= 2);

    wxTextCtrl* area = text(window);
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->IsMultiLine());
    EXPECT_FALSE(area->IsEditable());
    EXPECT_TRUE(area->HasFlag(wxTE_DONTWRAP));
    EXPECT_EQ(area->GetFont().GetFamily(), wxFONTFAMILY_TELETYPE);
    EXPECT_EQ(area->GetFont().GetPointSize(), 9);
    EXPECT_TRUE(area->IsEmpty());

    ASSERT_NE(clearButton(window), nullptr);
    ASSERT_NE(closeButton(window), nullptr);
    EXPECT_EQ(clearButton(window)->GetLabel(), Translator::instance().translateWx("log.btn_clear"));
    EXPECT_EQ(closeButton(window)->GetLabel(), Translator::instance().translateWx("log.btn_close"));
    EXPECT_FALSE(clearButton(window)->IsEnabled());
    EXPECT_TRUE(closeButton(window)->IsEnabled());

    // The text area fills the window above the button row, which is centred.
    wxWindow* buttons = clearButton(window)->GetParent();
    EXPECT_LT(area->GetRect().GetBottom(), buttons->GetRect().GetTop());
    const int rowLeft = clearButton(window)->GetRect().GetLeft();
    const int rowRight = closeButton(window)->GetRect().GetRight();
    // For a centred row the left and right edges add up to the width of the panel. GetRight() is
    // the last pixel inside, so a row 200 wide in a panel of 784 gives 292 + 491 = 783; the
    // tolerance covers that and rounding.
    EXPECT_NEAR(rowLeft + rowRight, buttons->GetClientSize().x, 3);
    EXPECT_GT(area->GetSize().x, window->GetClientSize().x - 40);
}

// firstShown is lines - 199 once there are more than 200 lines: 2 for 201 lines, 99801 for 100000.
// The marker is expected in just those cases.
struct FirstReadCase {
    int lines;
    bool marker;
    int firstShown;
};

// Takes WithParamInterface because LogWindowTest already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class LogWindowFirstRead : public LogWindowTest, public testing::WithParamInterface<FirstReadCase> {};

TEST_P(LogWindowFirstRead, ShowsTheLast200Lines) {
    const FirstReadCase c = GetParam();
    const std::string path = freshPath("first");
    qv::test::writeFile(path, numberedLines(1, c.lines));
    LogWindow* window = openLoaded(path);
    std::string expected = numberedLines(c.firstShown, c.lines);
    // The marker is a line of the view's own and does not count towards the 200, so 201 lines in
    // the file still show 200 of them below it.
    if (c.marker) expected = Translator::instance().translate("log.truncated") + "\n" + expected;
    showsExactly(window, expected);
    EXPECT_TRUE(pumpUntil([&] { return clearButton(window)->IsEnabled(); }));
}

INSTANTIATE_TEST_SUITE_P(Sizes, LogWindowFirstRead,
                         testing::Values(FirstReadCase{1, false, 1}, FirstReadCase{200, false, 1},
                                         FirstReadCase{201, true, 2}, FirstReadCase{100000, true, 99801}));

TEST_F(LogWindowTest, TheMarkerComesFromTheLanguageFile) {
    // The marker tests ask the translator for the expected text. If a missing entry came back as
    // its own key, they would compare key with key and pass, so the entry is checked here.
    EXPECT_NE(Translator::instance().translate("log.truncated"), "log.truncated");
}

TEST_F(LogWindowTest, LinesAppendedWhileOpenArriveInOrderAndAreScrolledTo) {
    const std::string path = freshPath("follow");
    qv::test::writeFile(path, numberedLines(1, 3));
    LogWindow* window = openLoaded(path);
    showsExactly(window, numberedLines(1, 3));

    std::thread writer([&] {
        for (int batch = 0; batch < 20; ++batch) {
            append(path, numberedLines(4 + batch * 50, 3 + (batch + 1) * 50));
            std::this_thread::sleep_for(15ms);
        }
    });
    writer.join();
    showsExactly(window, numberedLines(1, 1003));

    // The bottom of the text area shows the last lines.
    qv::test::pumpEvents();
    wxTextCtrl* area = text(window);
    long column = 0, row = 0;
    pumpUntil([&] {
        qv::test::pumpEvents();
        return area->HitTest(wxPoint(10, area->GetClientSize().y - 12), &column, &row) != wxTE_HT_UNKNOWN && row >= 995;
    });
    EXPECT_GE(row, 995) << "the view did not scroll to the end";
}

TEST_F(LogWindowTest, ClearEmptiesViewAndFileAndALaterLineEnablesItAgain) {
    // The viewer on the program's own log file while its file logger writes on.
    const std::string path = getLogFilePath();
    std::error_code ec;
    // Other tests use this same path, and lines left there would show up in the view. The error
    // code form does not throw when there is no file.
    fs::remove(path, ec);
    FileLogger logger(path);
    for (int i = 1; i <= 300; ++i) logger.write(LogLevel::Info, "before " + std::to_string(i));
    LogWindow* window = openLoaded(path);
    ASSERT_TRUE(pumpUntil([&] { return clearButton(window)->IsEnabled(); }));

    click(clearButton(window));
    EXPECT_TRUE(text(window)->IsEmpty());
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_FALSE(clearButton(window)->IsEnabled());
    // Nothing new: it stays disabled and empty.
    EXPECT_FALSE(pumpUntil([&] { return clearButton(window)->IsEnabled() || !text(window)->IsEmpty(); }, 500ms));

    logger.write(LogLevel::Info, "after clear");
    showsExactly(window, "after clear\n");
    EXPECT_TRUE(pumpUntil([&] { return clearButton(window)->IsEnabled(); }));
    // The whole file is compared because a writer that kept its old offset after the truncation
    // would leave a run of zero bytes in front of the line.
    EXPECT_EQ(qv::test::readFile(path), "after clear\n");

    logger.write(LogLevel::Info, "and on");
    showsExactly(window, "after clear\nand on\n");
}

TEST_F(LogWindowTest, ClearRightAfterALongFileShowsOnlyLinesWrittenAfterIt) {
    // The emptied file grows past where the reader was before it reads again:
    // what it shows still starts at the new beginning.
    const std::string path = freshPath("regrow");
    qv::test::writeFile(path, numberedLines(1, 20));
    LogWindow* window = openLoaded(path);
    showsExactly(window, numberedLines(1, 20));
    click(clearButton(window));
    ASSERT_EQ(fs::file_size(path), 0u);
    // These 101 lines take over 4 KB against some 800 bytes for the first 20, so the file's size
    // alone does not tell that it was emptied in between.
    append(path, numberedLines(1000, 1100));
    showsExactly(window, numberedLines(1000, 1100));
}

TEST_F(LogWindowTest, FollowsTheLogAcrossSetAsidesWithoutLossOrRepeats) {
    // The program's file sink with a small bound: the file is set aside and
    // begun anew every few hundred lines while the viewer follows it.
    const std::string path = freshPath("setaside");
    FileLogger logger(path, 16 * 1024);
    logLines(logger, 1, 100);
    LogWindow* window = openLoaded(path);
    showsExactly(window, numberedLines(1, 100));
    // Twenty rounds, the last from 2951 to 3100. 150 lines are about 6 KB, less than half the
    // bound, and the view has to catch up before the next round, so the file is not set aside
    // twice between two looks at it. The loop ends at the first mismatch, as later rounds would
    // fail too.
    for (int from = 101; from <= 3000; from += 150) {
        logLines(logger, from, from + 149);
        if (!showsExactly(window, numberedLines(1, from + 149))) break;
    }
    EXPECT_GT(fs::file_size(path + ".1"), 16u * 1024);
}

TEST_F(LogWindowTest, ClearRightAfterASetAsideEmptiesOnlyTheNewFile) {
    // The program's own log file, set aside just before Clear is pressed:
    // the view starts again with the lines written after the Clear, and the
    // set-aside file keeps its lines.
    const std::string path = getLogFilePath();
    const std::string setAside = path + ".1";
    std::error_code ec;
    fs::remove(path, ec);
    // A set-aside file left by another test would end the loop below before this logger had set
    // anything aside.
    fs::remove(setAside, ec);
    FileLogger logger(path, 32 * 1024);
    logLines(logger, 1, 100);
    LogWindow* window = openLoaded(path);
    ASSERT_TRUE(pumpUntil([&] { return clearButton(window)->IsEnabled(); }));

    int written = 100;
    while (!fs::exists(setAside) && written < 10000) {
        ++written;
        logLines(logger, written, written);
    }
    ASSERT_TRUE(fs::exists(setAside));
    const std::string kept = qv::test::readFile(setAside);
    click(clearButton(window));
    EXPECT_TRUE(text(window)->IsEmpty());
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_FALSE(clearButton(window)->IsEnabled());
    EXPECT_FALSE(pumpUntil([&] { return !text(window)->IsEmpty(); }, 500ms)) << "old lines came back";

    logger.write(LogLevel::Info, "after clear");
    showsExactly(window, "after clear\n");
    EXPECT_TRUE(pumpUntil([&] { return clearButton(window)->IsEnabled(); }));
    EXPECT_TRUE(qv::test::readFile(setAside) == kept);

    // And on across the next setting aside (about 43 KB of lines).
    logLines(logger, 1, 1000);
    showsExactly(window, "after clear\n" + numberedLines(1, 1000));
    // The lines since the Clear outgrow the 32 KiB bound, so the set-aside file must by now have
    // been replaced by a newer one.
    EXPECT_TRUE(qv::test::readFile(setAside) != kept) << "not set aside again";
}

TEST_F(LogWindowTest, AnEmptyFileShowsNothingUntilLinesArrive) {
    const std::string path = freshPath("empty");
    qv::test::writeFile(path, "");
    LogWindow* window = openLoaded(path);
    EXPECT_FALSE(pumpUntil([&] { return clearButton(window)->IsEnabled() || !text(window)->IsEmpty(); }, 500ms));
    append(path, "first line\n");
    showsExactly(window, "first line\n");
    EXPECT_TRUE(pumpUntil([&] { return clearButton(window)->IsEnabled(); }));
}

TEST_F(LogWindowTest, AMissingFileCreatedLaterIsShownWhole) {
    const std::string path = freshPath("missing");
    LogWindow* window = openLoaded(path);
    EXPECT_TRUE(text(window)->IsEmpty());
    EXPECT_FALSE(clearButton(window)->IsEnabled());
    EXPECT_FALSE(pumpUntil([&] { return !text(window)->IsEmpty(); }, 400ms));
    // All 500 lines are expected and no marker: the cut to 200 lines applies to what is in the
    // file at the first read, and there was no file then.
    qv::test::writeFile(path, numberedLines(1, 500));
    showsExactly(window, numberedLines(1, 500));
    EXPECT_TRUE(pumpUntil([&] { return clearButton(window)->IsEnabled(); }));
}

TEST_F(LogWindowTest, CarriageReturnsAtLineEndsAreNotShown) {
    const std::string path = freshPath("crlf");
    qv::test::writeFile(path, "one\r\ntwo\r\n");
    LogWindow* window = openLoaded(path);
    showsExactly(window, "one\ntwo\n");
    append(path, "three\r\nfour\r\n");
    showsExactly(window, "one\ntwo\nthree\nfour\n");
}

TEST_F(LogWindowTest, ALineCutInsideACharacterDoesNotHideTheOthers) {
    const std::string path = freshPath("utf8");
    // The bad bytes sit between two good lines because a strict conversion can reject a whole
    // block of text for one bad sequence, which would take the neighbours with it.
    qv::test::writeFile(path, "caf\xC3\xA9\ncut \xE2\x82\nafter\n");
    LogWindow* window = openLoaded(path);
    showsExactly(window, "caf\xC3\xA9\ncut \xEF\xBF\xBD\nafter\n");
}

TEST_F(LogWindowTest, TwoViewersFollowOneFileAndClearInOneLeavesTheOther) {
    const std::string path = freshPath("two");
    qv::test::writeFile(path, numberedLines(1, 250));
    LogWindow* first = openLoaded(path);
    LogWindow* second = openLoaded(path);
    // Moved aside so that it does not cover the first viewer's Clear button, which gets a real
    // click below.
    second->Move(480, 400);
    const std::string initial = Translator::instance().translate("log.truncated") + "\n" + numberedLines(51, 250);
    showsExactly(first, initial);
    showsExactly(second, initial);

    append(path, numberedLines(251, 260));
    showsExactly(first, initial + numberedLines(251, 260));
    showsExactly(second, initial + numberedLines(251, 260));

    click(clearButton(first));
    EXPECT_TRUE(text(first)->IsEmpty());
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_TRUE(clearButton(second)->IsEnabled());

    // The other viewer keeps its text and follows the emptied file from its start.
    append(path, "after clear\n");
    showsExactly(first, "after clear\n");
    showsExactly(second, initial + numberedLines(251, 260) + "after clear\n");
    EXPECT_TRUE(pumpUntil([&] { return clearButton(first)->IsEnabled(); }));
}

TEST_F(LogWindowTest, AFloodOfLinesArrivesWholeAndInOrder) {
    // About 11 MB at once: more than one flush shows and more than the reader
    // hands over before the view catches up.
    const std::string path = freshPath("flood");
    qv::test::writeFile(path, "");
    LogWindow* window = openLoaded(path);
    const std::string flood = numberedLines(1, 200000);
    append(path, flood);
    showsExactly(window, flood, 60s);
}

// Notes the length of a text area at every timer event, that is before
// every flush of the viewer.
class TickRecorder : public wxEventFilter {
public:
    // A filter sees events before their handlers do. wxWidgets keeps just the pointer, so the
    // destructor has to take it out again, and the recorder must not outlive the text area it
    // reads.
    explicit TickRecorder(wxTextCtrl* area) : area(area) { wxEvtHandler::AddFilter(this); }
    ~TickRecorder() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        // Timers other than the viewer's are noted as well. They do no harm: an extra entry
        // repeats a length or splits a growth in two, and cannot make a step look larger.
        if (event.GetEventType() == wxEVT_TIMER) lengths.push_back(area->GetLastPosition());
        return Event_Skip;
    }
    wxTextCtrl* area;
    std::vector<long> lengths;
};

TEST_F(LogWindowTest, EachTickShowsOnlyABoundedPartOfAFlood) {
    const std::string path = freshPath("ticks");
    qv::test::writeFile(path, "");
    LogWindow* window = openLoaded(path);
    const std::string flood = numberedLines(1, 100000);  // about 5.5 MB
    // Made after the first read and before the append, so that the lengths cover the flood from
    // its start.
    TickRecorder ticks(text(window));
    append(path, flood);
    showsExactly(window, flood, 60s);
    long largest = 0;
    int growing = 0;
    for (std::size_t i = 1; i < ticks.lengths.size(); ++i) {
        // An entry is taken before the flush, so the difference between two neighbours is what the
        // earlier tick added. Lengths of 0, 0, 400000 and 800000 give a largest step of 400000 and
        // two growing ones.
        largest = std::max(largest, ticks.lengths[i] - ticks.lengths[i - 1]);
        if (ticks.lengths[i] > ticks.lengths[i - 1]) ++growing;
    }
    EXPECT_LE(largest, 512 * 1024) << "one tick showed too much at once";
    EXPECT_GE(growing, 10);
}

TEST_F(LogWindowTest, TheSpinnerTurnsCentredOverTheTextDuringTheFirstRead) {
    const std::string path = freshPath("spinner");
    makeHugeFile(path);
    LogWindow* window = open(path);
    wxActivityIndicator* spinner = indicator(window);
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->GetSize(), window->FromDIP(wxSize(32, 32)));
    // Both rectangles are relative to the same parent. With an area 780 wide starting at 10 and a
    // spinner 32 wide, x has to be (780 - 32) / 2 + 10 = 384.
    const auto centred = [&] {
        const wxRect area = text(window)->GetRect();
        const wxRect spin = spinner->GetRect();
        return spin.x == (area.width - spin.width) / 2 + area.x && spin.y == (area.height - spin.height) / 2 + area.y;
    };
    EXPECT_TRUE(pumpUntil(centred));
    EXPECT_TRUE(spinner->IsShown());
    EXPECT_TRUE(spinner->IsRunning());
    EXPECT_FALSE(clearButton(window)->IsEnabled());

    // Visible over the text area: its pixels differ from the text background.
    const wxColour background = text(window)->GetBackgroundColour();
    bool drawn = false;
    pumpUntil([&] {
        const wxImage image = qv::test::captureWindow(spinner->GetParent());
        const wxRect spin = spinner->GetRect();
        // A pixel counts when its three colour differences add up to more than 90, which leaves
        // out faint edges. The picture is taken anew until enough pixels count, as the spinner's
        // look changes while it turns.
        int differing = 0;
        for (int y = spin.y; y < spin.GetBottom(); ++y) {
            for (int x = spin.x; x < spin.GetRight(); ++x) {
                const wxColour c = qv::test::pixelAt(image, x, y);
                if (std::abs(c.Red() - background.Red()) + std::abs(c.Green() - background.Green()) +
                        std::abs(c.Blue() - background.Blue()) >
                    90)
                    ++differing;
            }
        }
        drawn = differing > 10;
        return drawn;
    });
    EXPECT_TRUE(drawn) << "the spinner is hidden behind the text area";

    window->SetSize(window->FromDIP(wxSize(640, 420)));
    // The old layout is centred too and would pass at once, so the narrower text area is awaited
    // first as proof that the new size has been laid out.
    EXPECT_TRUE(pumpUntil([&] { return text(window)->GetSize().x < 640 && centred(); }));
}

TEST_F(LogWindowTest, ClosingWhileFollowingIsPrompt) {
    const std::string path = freshPath("close");
    qv::test::writeFile(path, numberedLines(1, 10));
    LogWindow* window = openLoaded(path);
    showsExactly(window, numberedLines(1, 10));
    // Let the reader settle into its pause between two reads.
    pumpUntil([] { return false; }, 250ms);
    // Turns null when the window is really deleted, not merely hidden. The plain pointer must not
    // be used after the click.
    wxWeakRef<LogWindow> watched(window);
    const auto start = std::chrono::steady_clock::now();
    click(closeButton(window));
    EXPECT_TRUE(pumpUntil([&] { return !watched; }, 5s));
    EXPECT_LT(millisecondsSince(start), 500);
}

TEST_F(LogWindowTest, ClosingDuringTheFirstReadOfAHugeFileIsPrompt) {
    const std::string path = freshPath("huge");
    makeHugeFile(path);
    LogWindow* window = open(path);
    // Still reading a moment later.
    pumpUntil([] { return false; }, 300ms);
    // Had the read already ended, closing would be quick for another reason and the time below
    // would mean nothing.
    ASSERT_TRUE(indicator(window)->IsShown());
    wxWeakRef<LogWindow> watched(window);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(window->Close());
    EXPECT_TRUE(pumpUntil([&] { return !watched; }, 5s));
    EXPECT_LT(millisecondsSince(start), 500);
    fs::remove(path);
}

TEST_F(LogWindowTest, DeletingTheWindowDirectlyStopsItsReader) {
    const std::string path = freshPath("delete");
    makeHugeFile(path);
    LogWindow* window = open(path);
    windows.clear();
    const auto start = std::chrono::steady_clock::now();
    // No close event is sent on this way out, so the destructor alone has to end the running read,
    // and the time measured is the destructor's.
    delete window;
    EXPECT_LT(millisecondsSince(start), 500);
    fs::remove(path);
}

TEST_F(LogWindowTest, ButtonsTakeTheCurrentThemeAndASystemColourChangeKeepsThem) {
    themes->setTheme(2);
    const std::string path = freshPath("theme");
    qv::test::writeFile(path, "");
    LogWindow* window = open(path);
    // Lives on the stack although it is a child of the window. That works because it is destroyed
    // at the end of the test, which takes it off its parent's list, before TearDown destroys the
    // window; the other way round the window would delete it.
    wxGradientButton reference(window, wxID_ANY, "x", themes->currentTheme());
    const auto sameLook = [&](wxGradientButton* button) {
        const ButtonStateStyle& a = button->stateStyle(ButtonState::Normal);
        const ButtonStateStyle& b = reference.stateStyle(ButtonState::Normal);
        return a.gradientTop == b.gradientTop && a.gradientBottom == b.gradientBottom && a.border == b.border &&
               a.text == b.text;
    };
    EXPECT_TRUE(sameLook(clearButton(window)));
    EXPECT_TRUE(sameLook(closeButton(window)));

    // Sent by hand, as the desktop's colours do not change during the test. The handler may set
    // the window's background anew but must leave the theme's colours on the buttons.
    wxSysColourChangedEvent event;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
    EXPECT_TRUE(sameLook(clearButton(window)));
    EXPECT_EQ(window->GetBackgroundColour(), qv::opaqueSystemColour(wxSYS_COLOUR_BTNFACE));
    themes->setTheme(1);
}

}  // namespace
