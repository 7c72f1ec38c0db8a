// ctest-labels: gui
// The main window's target commands, for real under Xvfb on a database file
// of the test's own: leaving with its question (and a forced close that asks
// nothing), adding, editing, deleting and pausing a target through the menu
// ids, each answered in the dialogs' own modal loops; what reaches the store,
// the database and the grid; and a write the database refuses, which the
// user is told about.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/MainWindow.h"
#include "app/command_ids.h"
#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "core/translate_format.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MainWindowInspector.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/FakeSensor.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/SqliteConnection.h"
#include "tests/support/TestEnvironment.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"
#include "ui/toolkit/wxMessageDialogEx.h"
#include "ui/windows/AddTargetWindow.h"
#include "ui/windows/HostStatisticsWindow.h"

namespace fs = std::filesystem;
using qv::test::pumpUntil;

namespace {

// The message box's buttons: Yes (or OK), No.
constexpr int kYes = 34;
constexpr int kNo = 35;

std::string utf8(const wxString& text) { return text.utf8_string(); }

// Hides nothing of the fixture's helper of the same name but differs from it: the second argument
// is a group, the address is the loopback one instead of the host name, and there is one TCP
// service on port 8000. The enabled flag stays at Target's own default, which the tests below
// expect to be true.
Target targetOf(const std::string& host, const std::string& group = "") {
    Target target;
    target.hostname = host;
    target.ipAddress = "127.0.0.1";
    target.group = group;
    target.services.push_back(Service("svc", Protocol::TCP, 8000, false));
    return target;
}

// Keeps the order of the targets, so a comparison with a literal list also checks the order, not
// just which hosts are there.
std::vector<std::string> hostnames(const std::vector<Target>& targets) {
    std::vector<std::string> names;
    for (const Target& target : targets) names.push_back(target.hostname);
    return names;
}

// The pointer points into the vector passed in, so that vector must outlive it. Tests that use the
// result over several lines keep loadTargets() in a named variable first; a call on the temporary
// is good until the end of its own statement, as in findTarget(database->loadTargets(),
// host)->enabled.
const Target* findTarget(const std::vector<Target>& targets, const std::string& host) {
    for (const Target& target : targets) {
        if (target.hostname == host) return &target;
    }
    return nullptr;
}

// The first descendant of a window of type T.
template <class T>
T* findChild(wxWindow* window) {
    // Depth first: a child is tested before its own descendants, and its whole subtree before the
    // next sibling. "First" therefore means first in the window tree, which need not be the
    // topmost on the screen.
    for (wxWindow* child : window->GetChildren()) {
        if (auto* found = dynamic_cast<T*>(child)) return found;
        if (T* found = findChild<T>(child)) return found;
    }
    return nullptr;
}

// What one modal dialog showed.
struct Seen {
    bool messageBox = false;  // else a target dialog
    std::string caption;
    std::string text;  // a message box's message
};

// Answers every modal dialog shown while it lives with the next of its
// answers, in order, and records what each dialog showed. A dialog for which
// no answer is left is cancelled and counted as unexpected.
class Answers : public wxTimer {
public:
    // Called on every tick until it returns true (it has answered).
    using Answer = std::function<bool(wxDialog&)>;

    Answers() {
        // Successive clicks land on the same buttons; GTK would take two
        // quick ones for a double click.
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 0, nullptr);
        // Ticks every 5 ms. A modal dialog runs its own event loop inside the command that opened
        // it, and that loop delivers the ticks, so Notify can answer while the test itself is
        // still blocked in command() or Close().
        Start(5);
    }
    ~Answers() override {
        Stop();
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 400, nullptr);
    }

    // One entry answers one dialog, in the order the dialogs appear; returning the object lets a
    // test chain them. click(kNo).click(kYes) says No to the first dialog and Yes to the second.
    Answers& then(Answer answer) {
        queue.push_back(std::move(answer));
        return *this;
    }
    // A real click on the button with the id.
    Answers& click(int id) { return then(qv::test::clickChild<wxDialog>(id)); }

    // One tick of a small state machine: find the modal dialog, record it and take the next answer
    // if it is new, call that answer on each tick until it returns true, then wait for the dialog
    // to go away.
    void Notify() override {
        wxDialog* dialog = nullptr;
        // The loop keeps the last match on purpose. wxWidgets appends top-level windows as they
        // are created, so when a message box is open over another modal dialog, the box is the one
        // that gets answered.
        for (wxWindow* window : wxTopLevelWindows) {
            auto* modal = dynamic_cast<wxDialog*>(window);
            if (modal != nullptr && modal->IsModal()) dialog = modal;
        }
        // A dialog can already be modal before it is on the screen, where a real click would miss
        // it, so the tick is skipped. busy covers an answer that lets events run: a tick arriving
        // inside it must not start the same answer a second time.
        if (dialog == nullptr || busy || !dialog->IsShownOnScreen()) return;
        // current is a weak reference and turns null when its dialog is destroyed, so a later
        // dialog allocated at the same address still counts as new. The flags done and retried
        // start afresh with each new dialog.
        if (dialog != current.get()) {
            current = dialog;
            done = false;
            Seen entry;
            entry.caption = utf8(dialog->GetTitle());
            // For a message box the first static text in its window tree is taken as the message.
            // For other dialogs text stays empty and messageBox false, so a test can tell the two
            // kinds apart.
            if (dynamic_cast<wxMessageDialogEx*>(dialog) != nullptr) {
                entry.messageBox = true;
                if (auto* text = findChild<wxStaticText>(dialog)) entry.text = utf8(text->GetLabel());
            }
            seen.push_back(entry);
            retried = false;
            // next moves on only when a new dialog appears, so an answer that needs many ticks
            // still uses up one entry. An empty Answer marks a dialog nobody planned for.
            if (next < queue.size()) {
                answer = queue[next++];
            } else {
                answer = nullptr;
            }
        }
        if (done) {
            // A click can get lost on a loaded machine (the pointer reached
            // the button before it was mapped): answer again after a while,
            // and never leave a test stuck in a modal loop.
            const auto waited = std::chrono::steady_clock::now() - answeredAt;
            // The time runs from the last finished answer, so the retry restarts it. A click at 0
            // s that had no effect is repeated just after 3 s, and if the dialog is still up about
            // 15 s after that, near 18 s, it is cancelled and counted as unexpected.
            if (waited > std::chrono::seconds(15)) {
                ++unexpected;
                answeredAt = std::chrono::steady_clock::now();
                dialog->EndModal(wxID_CANCEL);
            } else if (answer && waited > std::chrono::seconds(3) && !retried) {
                // Clearing done makes the next tick call the same answer again; retried limits
                // this to one repeat per dialog.
                retried = true;
                done = false;
            }
            return;
        }
        if (!answer) {
            ++unexpected;
            done = true;
            dialog->EndModal(wxID_CANCEL);
            return;
        }
        // The guard is set around the call alone; the answer reports through its return value
        // whether it is finished or wants another tick.
        busy = true;
        done = answer(*dialog);
        busy = false;
        if (done) answeredAt = std::chrono::steady_clock::now();
    }

    // One entry per dialog in the order shown, written before the dialog is answered. Tests read
    // it once the command has returned.
    std::vector<Seen> seen;
    // Dialogs that were cancelled here because no answer was left, or because they stayed open
    // after being answered. A test that plans all its dialogs expects 0.
    int unexpected = 0;

private:
    std::vector<Answer> queue;
    std::size_t next = 0;
    wxWeakRef<wxDialog> current;
    Answer answer;
    bool busy = false;
    bool done = false;
    bool retried = false;
    std::chrono::steady_clock::time_point answeredAt;
};

// An answer to the target dialog: changes made from code, then a real click
// on the button with the id.
Answers::Answer fillThenClick(std::function<void(AddTargetWindow&)> fill, int id) {
    // The flag is shared because std::function copies the lambda, and the copy in the queue and
    // the copy being run must agree. A plain captured bool would be separate in each copy.
    auto filled = std::make_shared<bool>(false);
    auto click = qv::test::clickChild<wxDialog>(id);
    return [=](wxDialog& dialog) {
        auto* target = dynamic_cast<AddTargetWindow*>(&dialog);
        if (target == nullptr) return false;
        // The answer is called again on later ticks until the click is done, and once more on a
        // retry. The fill must still happen once: repeating hostAndFirstService, for example,
        // would send the add command for the service twice.
        if (!*filled) {
            fill(*target);
            *filled = true;
        }
        return click(dialog);
    };
}

// The text fields of a window, in the order of the window tree.
void collectTextFields(wxWindow* window, std::vector<wxTextCtrl*>& fields) {
    // Adds each field before going down into that child, so the list has the same order as
    // findChild's search: entry 0 is the field that findChild<wxTextCtrl> returns.
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) fields.push_back(text);
        collectTextFields(child, fields);
    }
}

// The edit mode's description field: host name, address, description.
wxTextCtrl* description(AddTargetWindow& dialog) {
    std::vector<wxTextCtrl*> fields;
    collectTextFields(&dialog, fields);
    // Index 2 is the third field. at() throws if the dialog has fewer fields, instead of reading
    // past the end of the list.
    return fields.at(2);
}

// Types a host name and adds catalogue entry 0, from code.
void hostAndFirstService(AddTargetWindow& dialog, const std::string& host) {
    // The host name is the first text field in the window tree. ChangeValue sets the text without
    // sending a text event, unlike SetValue.
    findChild<wxTextCtrl>(&dialog)->ChangeValue(wxString::FromUTF8(host));
    auto* catalogue = dynamic_cast<wxChoice*>(dialog.FindWindow(AddTargetWindow::ID_CATALOGUE));
    catalogue->SetSelection(0);
    // SetSelection sends no event, so the button's event is built by hand. ProcessWindowEvent runs
    // the handler before it returns, so the add command has been handled by the time the answer
    // goes on to click the dialog's button.
    wxCommandEvent add(wxEVT_BUTTON, AddTargetWindow::ID_ADD_SERVICE);
    add.SetEventObject(dialog.FindWindow(AddTargetWindow::ID_ADD_SERVICE));
    dialog.ProcessWindowEvent(add);
}

// Works on a real database file attached to the process-wide store, so each command can be checked
// in three places: the store, the file and the grid. It replaces the base SetUp and TearDown
// instead of calling them, because both need a different order of steps.
class MainWindowCommandsTest : public qv::test::MainWindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(useShippedLanguages());
        // The database comes before makeParts(), which creates an unopened one only when none is
        // set. The store and the window then share this one object, and what a command saves can
        // be read back through database.
        ASSERT_NO_FATAL_FAILURE(openDatabaseFile("commands"));
        ASSERT_TRUE(database->seedDefaultServices());
        store().setDatabase(database);
        makeParts();
        desktop->addresses = {{"new.example", "127.0.0.9"}};
        // Results of the engine's first pass would change the grid while a
        // dialog's loop runs, whatever the command did: the probes wait.
        sensor->hold();
    }

    void TearDown() override {
        // The timer goes first, because closeWindow() pumps events and would otherwise let it tick
        // during the shutdown.
        answers.reset();
        // The engine's stop waits for the probes inside the sensor.
        sensor->release();
        // Does nothing when the test has closed the window itself: the weak reference is null by
        // then.
        closeWindow();
        // A closed database: the store empties and writes nowhere.
        detachTheStore();
    }

    // The window over the targets stored so far.
    MainWindow& openWindow() {
        // Hides the fixture's openWindow() and adds a full rebuild, so that rows exist for the
        // targets the test put in the store before this call.
        MainWindow& frame = MainWindowFixture::openWindow();
        frame.refreshGrid(true);
        return frame;
    }

    Answers& answer() {
        // Each call starts with an empty queue and an empty record, so counts of seen begin again
        // at 0. Called without adding answers it acts as a detector: any modal dialog is recorded
        // and cancelled instead of blocking the test.
        answers = std::make_unique<Answers>();
        return *answers;
    }

    wxCellViewDefaultDataSource* source() { return gridSource(); }

    // The grid row of a host's target; -1 when none shows it.
    int rowOf(const std::string& host) {
        for (std::uint32_t row = 0; row < source()->getRowCount(); ++row) {
            // Asks the window for the target behind the row instead of comparing cell text, since
            // the first cell of a paused target carries an extra note after the host name. A group
            // header gives a negative index and is skipped before it could be used on the store.
            const std::int32_t index = window->targetIndexForRow(static_cast<std::int32_t>(row));
            if (index >= 0 && store().targetAt(static_cast<std::size_t>(index)).hostname == host) {
                return static_cast<int>(row);
            }
        }
        return -1;
    }
    int firstHeaderRow() {
        for (std::uint32_t row = 0; row < source()->getRowCount(); ++row) {
            if (window->targetIndexForRow(static_cast<std::int32_t>(row)) < 0) return static_cast<int>(row);
        }
        return -1;
    }
    void select(int row) {
        // A negative row stands for "nothing selected" and is passed as an empty key; the check
        // below then expects getSelectedRow() to be -1. The assertions leave only this helper when
        // they fail, not the test that called it.
        ASSERT_TRUE(
            grid()->selectRowByKey(row < 0 ? wxString() : source()->getRowKey(static_cast<std::uint32_t>(row))));
        ASSERT_EQ(grid()->getSelectedRow(), row);
    }
    void selectHost(const std::string& host) {
        const int row = rowOf(host);
        ASSERT_GE(row, 0) << host << " has no row";
        select(row);
    }

    // The grid's rows, each its cell texts joined by '|'.
    std::vector<std::string> gridRows() {
        // A snapshot for before-and-after comparisons: a changed text, a missing row or another
        // row order all make the two lists differ. Cells "a", "b" and "c" become "a|b|c".
        std::vector<std::string> rows;
        for (std::uint32_t row = 0; row < source()->getRowCount(); ++row) {
            std::string line;
            for (std::uint32_t column = 0; column < source()->getColumnCount(); ++column) {
                line += (column > 0 ? "|" : "") + utf8(source()->getCellText(row, column));
            }
            rows.push_back(line);
        }
        return rows;
    }

    // A second connection to the database file, for triggers and counts.
    qv::test::SqliteConnection file() const { return qv::test::SqliteConnection(databasePath); }

    std::unique_ptr<Answers> answers;
};

// ------------------------------------------------------------ leaving

TEST_F(MainWindowCommandsTest, CloseAndExitAskFirstAndNoKeepsTheProgram) {
    struct Case {
        const char* name;
        std::function<void(MainWindow&)> close;
    };
    const Case cases[] = {
        {"close box", [](MainWindow& frame) { frame.Close(false); }},
        {"File > Exit",
         [](MainWindow& frame) {
             wxCommandEvent event(wxEVT_MENU, wxID_EXIT);
             frame.ProcessWindowEvent(event);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow& frame = openWindow();
        // Both answers are queued ahead because the two close attempts below each raise the
        // question once: the first gets No, the second Yes.
        answer().click(kNo).click(kYes);

        c.close(frame);
        ASSERT_EQ(answers->seen.size(), 1u);
        EXPECT_TRUE(answers->seen[0].messageBox);
        EXPECT_EQ(answers->seen[0].caption, utf8(tr("dialog.confirm")));
        EXPECT_EQ(answers->seen[0].text, utf8(tr("main.confirm_exit")));
        // No: the window stays and the engine goes on.
        qv::test::pumpEvents();
        ASSERT_NE(window.get(), nullptr);
        // Destroy() on a frame only puts it on the pending list and deletes it later, so a window
        // that still exists could already be on its way out. This rules that out.
        EXPECT_FALSE(wxPendingDelete.Member(&frame));
        EXPECT_TRUE(MainWindowInspector::scheduler(frame).isRunning());

        c.close(frame);
        EXPECT_EQ(answers->seen.size(), 2u);
        // The frame is deleted from the event loop after the close was accepted, so the test has
        // to pump events before the weak reference turns null.
        EXPECT_TRUE(pumpUntil([&] { return window.get() == nullptr; })) << "Yes left the window up";
        EXPECT_EQ(answers->unexpected, 0);
        answers.reset();
    }
}

TEST_F(MainWindowCommandsTest, ForcedCloseAsksNothing) {
    MainWindow& frame = openWindow();
    answer();
    frame.Close(true);
    EXPECT_TRUE(pumpUntil([&] { return window.get() == nullptr; }));
    EXPECT_TRUE(answers->seen.empty());
}

// ------------------------------------------------------------ no target

TEST_F(MainWindowCommandsTest, TargetCommandsWithoutATargetRowDoNothing) {
    // Grouping is needed for the grid to have a header row, the second of the two selections tried
    // below. Both targets share one group.
    ASSERT_TRUE(config->setShowGroups(true));
    for (const Target& target : {targetOf("a.example", "Servers"), targetOf("b.example", "Servers")}) {
        store().addTarget(target);
    }
    MainWindow& frame = openWindow();
    const int header = firstHeaderRow();
    ASSERT_GE(header, 0) << "no group header row";
    const std::vector<std::string> rowsBefore = gridRows();
    const std::vector<Target> storedBefore = database->loadTargets();
    const std::size_t windowsBefore = wxTopLevelWindows.size();

    // Two selections without a target, none (-1) and the group header, times four commands: eight
    // rounds, all compared with the same snapshots. A change made in one round would also show in
    // those after it.
    for (const int row : {-1, header}) {
        for (const int id : {qv::kIdEditHost, qv::kIdDeleteHost, qv::kIdToggleMonitoring, qv::kIdViewStatistics}) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", command " << id);
            select(row);
            answer();
            command(id);
            // Runs what a command may have queued for later, so that a delayed effect is seen by
            // the checks of its own round.
            wxTheApp->ProcessPendingEvents();
            EXPECT_TRUE(answers->seen.empty());
            EXPECT_EQ(gridRows(), rowsBefore);
            EXPECT_EQ(hostnames(store().targets()), (std::vector<std::string>{"a.example", "b.example"}));
            for (const Target& target : store().targets()) EXPECT_TRUE(target.enabled) << target.hostname;
            EXPECT_EQ(hostnames(database->loadTargets()), hostnames(storedBefore));
            // A statistics window is not modal and so would not appear in seen; the number of
            // top-level windows gives it away.
            EXPECT_EQ(wxTopLevelWindows.size(), windowsBefore);
        }
    }
    (void)frame;
}

// ------------------------------------------------------------ add

TEST_F(MainWindowCommandsTest, AddStoresTheResolvedTargetAndShowsItsRow) {
    store().addTarget(targetOf("a.example"));
    openWindow();
    answer().then(
        fillThenClick([](AddTargetWindow& d) { hostAndFirstService(d, "  new.example "); }, AddTargetWindow::ID_OK));
    command(qv::kIdAddHost);

    ASSERT_EQ(answers->seen.size(), 1u);
    EXPECT_FALSE(answers->seen[0].messageBox);
    EXPECT_EQ(answers->seen[0].caption, utf8(tr("add_target.title")));
    // The name was typed with spaces around it, "  new.example ", yet the lookup was asked for the
    // trimmed name, and once only.
    EXPECT_EQ(desktop->resolvedNames, (std::vector<std::string>{"new.example"}));
    ASSERT_EQ(hostnames(store().targets()), (std::vector<std::string>{"a.example", "new.example"}));
    EXPECT_EQ(store().targetAt(1).ipAddress, "127.0.0.9");
    EXPECT_EQ(store().targetAt(1).services.size(), 1u);
    const std::vector<Target> storedTargets = database->loadTargets();
    const Target* stored = findTarget(storedTargets, "new.example");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->ipAddress, "127.0.0.9");
    EXPECT_GE(rowOf("new.example"), 0);
    EXPECT_GE(rowOf("a.example"), 0);
}

TEST_F(MainWindowCommandsTest, AddThenCancelChangesNothing) {
    store().addTarget(targetOf("a.example"));
    openWindow();
    const std::vector<std::string> rowsBefore = gridRows();
    answer().then(
        fillThenClick([](AddTargetWindow& d) { hostAndFirstService(d, "new.example"); }, AddTargetWindow::ID_CANCEL));
    command(qv::kIdAddHost);

    ASSERT_EQ(answers->seen.size(), 1u);
    EXPECT_EQ(hostnames(store().targets()), (std::vector<std::string>{"a.example"}));
    EXPECT_EQ(hostnames(database->loadTargets()), (std::vector<std::string>{"a.example"}));
    EXPECT_EQ(gridRows(), rowsBefore);
    // A cancelled dialog must not even have asked for the address.
    EXPECT_TRUE(desktop->resolvedNames.empty());
}

// ------------------------------------------------------------ edit

TEST_F(MainWindowCommandsTest, EditStoresTheChangesAndKeepsTheHttpOverrides) {
    Target web = targetOf("web.example");
    web.services.push_back(makeHttpProbeService("Web", 80, 200));
    web.httpProbeOverrides["Web"].expectedStatus = 404;
    web.ipAddress = "10.0.0.5";
    store().addTarget(targetOf("a.example"));
    store().addTarget(web);
    openWindow();
    selectHost("web.example");

    answer().then(
        fillThenClick([](AddTargetWindow& d) { description(d)->ChangeValue("  edited "); }, AddTargetWindow::ID_OK));
    command(qv::kIdEditHost);

    ASSERT_EQ(answers->seen.size(), 1u);
    EXPECT_EQ(answers->seen[0].caption, utf8(tr("edit_target.title")));
    EXPECT_TRUE(desktop->resolvedNames.empty());
    ASSERT_EQ(hostnames(store().targets()), (std::vector<std::string>{"a.example", "web.example"}));
    const Target& edited = store().targetAt(1);
    EXPECT_EQ(edited.description, "edited");
    EXPECT_EQ(edited.ipAddress, "10.0.0.5");
    ASSERT_EQ(edited.httpProbeOverrides.count("Web"), 1u);
    EXPECT_EQ(edited.httpProbeOverrides.at("Web").expectedStatus, 404);
    EXPECT_EQ(edited.services.size(), 2u);
    const std::vector<Target> storedTargets = database->loadTargets();
    const Target* stored = findTarget(storedTargets, "web.example");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->description, "edited");
    EXPECT_GE(rowOf("web.example"), 0);
}

TEST_F(MainWindowCommandsTest, EditCancelledChangesNothing) {
    store().addTarget(targetOf("a.example"));
    openWindow();
    selectHost("a.example");
    const std::vector<std::string> rowsBefore = gridRows();
    // Writes straight into the target the dialog is editing and then cancels. This shows that the
    // dialog's changes do not reach the store unless they are accepted.
    answer().then(fillThenClick([](AddTargetWindow& d) { d.editedTarget().description = "not taken"; },
                                AddTargetWindow::ID_CANCEL));
    command(qv::kIdEditHost);
    ASSERT_EQ(answers->seen.size(), 1u);
    EXPECT_EQ(store().targetAt(0).description, "");
    EXPECT_EQ(database->loadTargets().at(0).description, "");
    EXPECT_EQ(gridRows(), rowsBefore);
}

// ------------------------------------------------------------ delete

TEST_F(MainWindowCommandsTest, DeleteAsksAndYesRemovesTheTargetButNotItsHistory) {
    store().addTarget(targetOf("a.example"));
    store().addTarget(targetOf("b.example"));
    // One saved result gives the host a history that the deletion could wrongly take along; the
    // assertion on historyBefore makes sure there is something to lose.
    ScanResult result;
    result.hostname = "b.example";
    result.svcName = "svc";
    result.protocol = Protocol::TCP;
    result.port = 8000;
    result.status = ProbeStatus::Available;
    result.latencyMs = 3;
    result.scannedAt = 1'700'000'000;
    ASSERT_TRUE(database->saveScanResult(result));
    const auto history = [&] {
        // Counts through a new connection at each call, so the number comes from the database file
        // and not from anything the program holds in memory.
        return file().integer("SELECT COUNT(*) FROM scan_results WHERE hostname = 'b.example';");
    };
    const std::int64_t historyBefore = history();
    ASSERT_GE(historyBefore, 1);
    openWindow();
    selectHost("b.example");
    const std::vector<std::string> rowsBefore = gridRows();

    answer().click(kNo);
    command(qv::kIdDeleteHost);
    ASSERT_EQ(answers->seen.size(), 1u);
    EXPECT_TRUE(answers->seen[0].messageBox);
    EXPECT_EQ(answers->seen[0].caption, utf8(tr("dialog.confirm")));
    EXPECT_EQ(answers->seen[0].text, utf8(qv::translateFormatWx("main.confirm_delete_target", "b.example")));
    EXPECT_EQ(hostnames(store().targets()), (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(hostnames(database->loadTargets()), (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(gridRows(), rowsBefore);

    answer().click(kYes);
    command(qv::kIdDeleteHost);
    ASSERT_EQ(answers->seen.size(), 1u);
    EXPECT_EQ(answers->unexpected, 0);
    EXPECT_EQ(hostnames(store().targets()), (std::vector<std::string>{"a.example"}));
    EXPECT_EQ(hostnames(database->loadTargets()), (std::vector<std::string>{"a.example"}));
    EXPECT_EQ(rowOf("b.example"), -1);
    EXPECT_GE(rowOf("a.example"), 0);
    EXPECT_GE(history(), historyBefore);
}

// ------------------------------------------------------------ monitoring

TEST_F(MainWindowCommandsTest, ToggleMonitoringTwiceStoresEachStepAndKeepsTheRow) {
    store().addTarget(targetOf("a.example"));
    store().addTarget(targetOf("b.example"));
    openWindow();
    selectHost("b.example");
    const int row = grid()->getSelectedRow();
    const wxString key = source()->getRowKey(static_cast<std::uint32_t>(row));
    const std::uint32_t rows = source()->getRowCount();
    // A rebuilt grid would lose this.
    const std::uint32_t lastColumn = source()->getColumnCount() - 1;
    // Plants a text that no command writes. Toggling should update the row in place, so the text
    // must still be there after both steps.
    source()->setCellText("kept", static_cast<std::uint32_t>(row), lastColumn);

    answer();
    // The first command pauses the target and the second resumes it. Stored flag, first cell, row
    // key and selection are checked after each step, and the other target must stay enabled.
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        command(qv::kIdToggleMonitoring);
        EXPECT_EQ(store().targetAt(1).enabled, enabled);
        EXPECT_TRUE(store().targetAt(0).enabled);
        const std::vector<Target> storedTargets = database->loadTargets();
        const Target* stored = findTarget(storedTargets, "b.example");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->enabled, enabled);
        const wxString expected =
            enabled ? wxString("b.example") : wxString("b.example ") + tr("target.monitoring_disabled");
        EXPECT_EQ(source()->getCellText(static_cast<std::uint32_t>(row), 0), expected);
        EXPECT_EQ(source()->getRowCount(), rows);
        EXPECT_EQ(source()->getRowKey(static_cast<std::uint32_t>(row)), key);
        EXPECT_EQ(grid()->getSelectedRow(), row);
        EXPECT_EQ(source()->getCellText(static_cast<std::uint32_t>(row), lastColumn), "kept");
    }
    EXPECT_TRUE(answers->seen.empty());
}

// ------------------------------------------------------------ statistics

TEST_F(MainWindowCommandsTest, ViewStatisticsOpensAWindowEachTime) {
    store().addTarget(targetOf("a.example"));
    store().addTarget(targetOf("b.example"));
    openWindow();
    selectHost("b.example");
    // Searches the live top-level windows at each call. The pointers from an earlier call may be
    // dangling once a window has closed, which is why the wait at the end counts anew.
    const auto statisticsWindows = [] {
        std::vector<HostStatisticsWindow*> found;
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* statistics = dynamic_cast<HostStatisticsWindow*>(window)) found.push_back(statistics);
        }
        return found;
    };
    ASSERT_TRUE(statisticsWindows().empty());

    answer();
    command(qv::kIdViewStatistics);
    // The same command on the same selection opens a second window instead of raising the first.
    command(qv::kIdViewStatistics);
    const std::vector<HostStatisticsWindow*> opened = statisticsWindows();
    ASSERT_EQ(opened.size(), 2u);
    for (HostStatisticsWindow* statistics : opened) {
        EXPECT_TRUE(statistics->IsShown());
        EXPECT_EQ(statistics->GetParent(), window.get());
        // The window of the selected target: its one service card.
        EXPECT_EQ(statistics->serviceCards().size(), 1u);
        EXPECT_EQ(statistics->GetTitle(), qv::translateFormatWx("stats.title", "b.example"));
    }
    EXPECT_TRUE(answers->seen.empty());
    // Closing one leaves the other.
    opened[0]->Close();
    EXPECT_TRUE(pumpUntil([&] { return statisticsWindows().size() == 1u; }));
}

// ------------------------------------------------------------ refused writes

TEST_F(MainWindowCommandsTest, WriteTheDatabaseRefusesIsReportedAndTheChangeStillShows) {
    store().addTarget(targetOf("a.example"));
    store().addTarget(targetOf("b.example"));
    // Created after the two targets were stored, so those writes pass. The triggers live in the
    // file and so also act on the program's own connection. Pausing and editing are caught on
    // INSERT as well, which works because saving a known target writes its row through an INSERT.
    // RAISE(ABORT) makes the statement fail and undoes it.
    file().exec(
        "CREATE TRIGGER refuse_new BEFORE INSERT ON targets WHEN new.hostname = 'new.example' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER refuse_pause BEFORE INSERT ON targets WHEN new.enabled = 0 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER refuse_edit BEFORE INSERT ON targets WHEN new.description = 'refused' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER refuse_delete BEFORE DELETE ON targets WHEN old.hostname = 'b.example' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    openWindow();
    // For commands that open two dialogs: entry 0 is the target dialog or the question, entry 1
    // the error box naming the host. The toggle step has no first dialog and therefore checks
    // entry 0 itself.
    const auto expectReported = [&](const std::string& host) {
        ASSERT_EQ(answers->seen.size(), 2u);
        EXPECT_TRUE(answers->seen[1].messageBox);
        EXPECT_EQ(answers->seen[1].caption, utf8(tr("dialog.error")));
        EXPECT_EQ(answers->seen[1].text, utf8(qv::translateFormatWx("main.save_failed", host)));
        EXPECT_EQ(answers->unexpected, 0);
    };

    {
        // The four steps share one window, store and file, and each starts from what the one
        // before left behind, so their order matters.
        SCOPED_TRACE("add");
        answer()
            .then(fillThenClick([](AddTargetWindow& d) { hostAndFirstService(d, "new.example"); },
                                AddTargetWindow::ID_OK))
            .click(kYes);
        command(qv::kIdAddHost);
        expectReported("new.example");
        EXPECT_GE(rowOf("new.example"), 0);
        // The new target is in the store and has a row, but the file does not have it: memory and
        // file differ after a refused write.
        EXPECT_EQ(findTarget(database->loadTargets(), "new.example"), nullptr);
    }
    {
        SCOPED_TRACE("edit");
        selectHost("a.example");
        answer()
            .then(fillThenClick([](AddTargetWindow& d) { description(d)->ChangeValue("refused"); },
                                AddTargetWindow::ID_OK))
            .click(kYes);
        command(qv::kIdEditHost);
        expectReported("a.example");
        EXPECT_EQ(store().targetAt(0).description, "refused");
        EXPECT_EQ(findTarget(database->loadTargets(), "a.example")->description, "");
    }
    {
        SCOPED_TRACE("toggle");
        selectHost("a.example");
        // The only dialog here is the error box. a.example still carries the description "refused"
        // in the store from the edit step, so this write meets the condition of the edit trigger
        // as well as that of the pause trigger.
        answer().click(kYes);
        command(qv::kIdToggleMonitoring);
        ASSERT_EQ(answers->seen.size(), 1u);
        EXPECT_EQ(answers->seen[0].caption, utf8(tr("dialog.error")));
        EXPECT_EQ(answers->seen[0].text, utf8(qv::translateFormatWx("main.save_failed", "a.example")));
        EXPECT_FALSE(store().targetAt(0).enabled);
        EXPECT_TRUE(findTarget(database->loadTargets(), "a.example")->enabled);
    }
    {
        SCOPED_TRACE("delete");
        selectHost("b.example");
        // The first click confirms the deletion, the second dismisses the error box, whose button
        // has the same id as Yes.
        answer().click(kYes).click(kYes);
        command(qv::kIdDeleteHost);
        expectReported("b.example");
        EXPECT_EQ(rowOf("b.example"), -1);
        // The row is gone from the grid while the target is still in the file, because the DELETE
        // was refused.
        EXPECT_NE(findTarget(database->loadTargets(), "b.example"), nullptr);
    }
}

}  // namespace
