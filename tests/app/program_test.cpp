// ctest-labels: gui slow
// The program as a user starts it: the real executable in a process of its
// own with a fresh home, on this test's private X server, in a network
// namespace of its own. What it leaves on disk, the single-instance guard
// between two starts, a start after a killed instance, a data folder that
// cannot be made, a database that cannot be used (damaged, garbage, not a
// file) and the message that names it, a saved language that no file
// provides, and a start that prints nothing of the toolkit's. The message's
// text is read through an accessibility bus of the test's own, as a screen
// reader reads it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/DatabaseManager.h"
#include "core/Service.h"
#include "core/Target.h"
#include "platform/single_instance.h"
#include "tests/app/AccessibleTexts.h"
#include "tests/app/ProgramProcess.h"
#include "tests/support/FrameExtentsWindowManager.h"
#include "tests/support/SqliteConnection.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qv::test::ProgramHome;
using qv::test::RunningProgram;
using qv::test::XDesktop;

namespace {

// Generous: the sanitizer builds start slowly.
constexpr auto kStartTimeout = 60s;
constexpr auto kExitTimeout = 60s;

// The English texts of the shipped language file.
const std::string kMainTitle = "Quorvantile";
const std::string kWarningCaption = "Warning";
const std::string kConfirmCaption = "Confirm";
const std::string kErrorCaption = "Error";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

fs::file_time_type modifiedAt(const fs::path& file) {
    std::error_code ec;
    return fs::last_write_time(file, ec);
}

// The titles of the windows one process was seen to show, each with the
// windows that carried it, from every look the test takes while it waits.
class ShownWindows {
public:
    void record(const std::vector<XDesktop::TopWindow>& windows) {
        for (const XDesktop::TopWindow& window : windows) seen[window.title].insert(window.id);
    }
    // For the watch of XDesktop::waitForWindow.
    std::function<void(const std::vector<XDesktop::TopWindow>&)> recorder() {
        return [this](const std::vector<XDesktop::TopWindow>& windows) { record(windows); };
    }
    // How many windows titled title were seen.
    std::size_t count(const std::string& title) const {
        const auto found = seen.find(title);
        return found == seen.end() ? 0 : found->second.size();
    }

private:
    std::map<std::string, std::set<::Window>> seen;
};

// The labels of a window as one text, its lines joined by blanks.
std::string joined(const std::vector<std::string>& labels) {
    std::string text;
    for (const std::string& label : labels) text += label + " ";
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text;
}

// Every file under folder with its bytes, but SQLite's shared-memory index,
// which any reader of a write-ahead log makes.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().lexically_relative(folder).string();
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, "-shm") == 0) continue;
        files[name] = it->is_regular_file() ? qv::test::readFile(it->path()) : std::string("(folder)");
    }
    return files;
}

class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(qv::test::programPath())) << qv::test::programPath();
        std::string whyNot;
        space = qv::test::ProgramNamespace::create(whyNot);
        if (!space) {
            // Without a namespace the programs share the machine's name: a
            // Quorvantile someone is running would answer for them.
            qv::platform::UniqueFd probe;
            if (qv::platform::claimInstanceName("Quorvantile_SingleInstance", probe) !=
                qv::platform::InstanceClaim::Claimed) {
                GTEST_SKIP() << "no network namespace (" << whyNot << ") and a Quorvantile runs on this machine";
            }
        }
        ASSERT_TRUE(desktop.ok()) << "no X display";
        memory = std::make_unique<qv::test::MemoryFolder>("program");
        home = std::make_unique<ProgramHome>(memory->path());
    }

    void TearDown() override {
        const bool failed = HasFailure();
        if (failed) {
            for (std::size_t i = 0; i < programs.size(); ++i) {
                std::printf("--- program %zu at the failure: %s\n", i + 1, programs[i]->state().c_str());
            }
        }
        programs.clear();
        if (failed && home) {
            for (const fs::path& output : outputs) {
                std::printf("--- %s\n%s\n", output.c_str(), qv::test::readFile(output).c_str());
            }
            std::printf("--- log\n%s\n", qv::test::readFile(home->logFile()).c_str());
        }
    }

    RunningProgram& start(const fs::path& program = qv::test::programPath()) {
        outputs.push_back(home->root / ("output-" + std::to_string(outputs.size() + 1) + ".txt"));
        programs.push_back(
            std::make_unique<RunningProgram>(program, home->environment(), space ? space->fd() : -1, outputs.back()));
        return *programs.back();
    }

    std::optional<XDesktop::TopWindow> mainWindowOf(RunningProgram& program, const std::string& title = kMainTitle) {
        return desktop.waitForWindow(program, title, kStartTimeout);
    }

    // Closes the program's main window as a close box does, answers Yes to
    // its question and waits for the orderly end.
    void closeAndWait(RunningProgram& program, const XDesktop::TopWindow& window) {
        ASSERT_TRUE(desktop.closeAnsweringYes(program, window.id, kConfirmCaption, kExitTimeout))
            << "no close question, or it was not answered";
        ASSERT_TRUE(program.waitForExit(kExitTimeout)) << "still running after its window was closed";
        EXPECT_TRUE(program.exitedNormally());
        EXPECT_EQ(program.exitCode(), 0);
    }

    std::string log() const { return qv::test::readFile(home->logFile()); }

    // Lets the programs started from now on join the accessibility bus, which
    // is started for the whole test program on first use.
    void readWindowTexts() {
        static std::unique_ptr<qv::test::AccessibleTexts> bus;
        if (!bus) {
            bus = std::make_unique<qv::test::AccessibleTexts>();
            std::string error;
            if (!bus->start(qv::test::makeTempDir("a11y"), error)) {
                bus.reset();
                FAIL() << "no accessibility bus: " << error;
            }
        }
        texts = bus.get();
        for (const auto& [name, value] : bus->programVariables()) home->extraVariables[name] = value;
    }

    // Waits for the main window and then for the error message about the
    // database, which must come while the main window is shown; the
    // message's text then, and its window in message.
    std::string databaseMessageOf(RunningProgram& program, std::optional<XDesktop::TopWindow>& message,
                                  ShownWindows& shown) {
        const auto window = desktop.waitForWindow(program.pid(), kMainTitle, kStartTimeout, shown.recorder());
        EXPECT_TRUE(window) << "no main window";
        if (!window) return {};
        bool mainShown = false;
        message = desktop.waitForWindow(program.pid(), kErrorCaption, kStartTimeout,
                                        [&](const std::vector<XDesktop::TopWindow>& windows) {
                                            shown.record(windows);
                                            mainShown = false;
                                            for (const auto& w : windows) mainShown |= w.id == window->id;
                                        });
        EXPECT_TRUE(message) << "no error message";
        if (!message) return {};
        EXPECT_TRUE(mainShown) << "the message came without the main window";
        const auto labels = texts->waitForLabels(program.pid(), kErrorCaption, kStartTimeout);
        EXPECT_TRUE(labels) << "the message's window is not on the accessibility bus";
        return labels ? joined(*labels) : std::string();
    }

    // closeAndWait, with every look at the program's windows recorded until
    // its end: a message it shows on the way is seen.
    void closeAndWaitWatching(RunningProgram& program, const XDesktop::TopWindow& window, ShownWindows& shown) {
        desktop.requestClose(window.id);
        const auto question = desktop.waitForWindow(program.pid(), kConfirmCaption, kExitTimeout, shown.recorder());
        ASSERT_TRUE(question) << "no close question";
        const auto deadline = std::chrono::steady_clock::now() + kExitTimeout;
        while (program.running()) {
            const auto windows = desktop.shownWindowsOf(program.pid());
            shown.record(windows);
            bool asking = false;
            for (const auto& w : windows) asking |= w.id == question->id;
            if (asking) desktop.pressReturnOver(question->id);
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "still running after its window was closed";
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(program.exitedNormally());
        EXPECT_EQ(program.exitCode(), 0);
    }

    // Answers a message box with its close box and waits until it is gone.
    void dismiss(RunningProgram& program, const XDesktop::TopWindow& message) {
        desktop.requestClose(message.id);
        const auto deadline = std::chrono::steady_clock::now() + kExitTimeout;
        for (;;) {
            bool shown = false;
            for (const auto& w : desktop.shownWindowsOf(program.pid())) shown |= w.id == message.id;
            if (!shown) return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the message stays up";
            std::this_thread::sleep_for(5ms);
        }
    }

    bool waitForLog(const std::string& part, std::chrono::milliseconds timeout = kStartTimeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!contains(log(), part)) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    std::unique_ptr<qv::test::ProgramNamespace> space;
    XDesktop desktop;
    std::unique_ptr<qv::test::MemoryFolder> memory;
    std::unique_ptr<ProgramHome> home;
    qv::test::AccessibleTexts* texts = nullptr;
    std::vector<std::unique_ptr<RunningProgram>> programs;
    std::vector<fs::path> outputs;
};

struct ServiceRow {
    std::string name;
    Protocol protocol;
    std::uint16_t port;
    bool isDefault;
    bool operator==(const ServiceRow&) const = default;
};

std::vector<ServiceRow> servicesIn(const fs::path& file) {
    DatabaseManager database;
    std::vector<ServiceRow> rows;
    if (!database.open(file.string())) return rows;
    for (const Service& service : database.loadServices()) {
        rows.push_back({service.name, service.protocol, service.port, service.isDefault});
    }
    return rows;
}

TEST_F(ProgramTest, FreshHomeGetsItsDataFolderAndSeededDatabaseButNoSettingsFile) {
    ASSERT_FALSE(fs::exists(home->home / ".local"));
    RunningProgram& program = start();
    const auto window = mainWindowOf(program);
    // The title is the language file's text, not its key: the program found
    // lang/ from the build tree.
    ASSERT_TRUE(window) << "no main window titled " << kMainTitle;

    EXPECT_TRUE(fs::is_directory(home->dataFolder()));
    EXPECT_TRUE(fs::is_regular_file(home->databaseFile()));
    ASSERT_TRUE(waitForLog("Scan scheduler started"));
    // The log is kept in the state folder, private to the user; nothing of
    // it in the runtime folder, which is memory the whole desktop shares.
    EXPECT_EQ(fs::status(home->logFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(home->logFile()).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    EXPECT_FALSE(fs::exists(home->runtime / "quorvantile"));
    EXPECT_FALSE(fs::exists(home->configFile())) << "loading the settings wrote them";

    closeAndWait(program, *window);
    EXPECT_FALSE(fs::exists(home->configFile()));

    // The catalogue a freshly seeded database holds.
    const qv::test::MemoryFolder referenceFolder("reference");
    const fs::path reference = referenceFolder.path() / "reference.db";
    {
        DatabaseManager seeded;
        ASSERT_TRUE(seeded.open(reference.string()));
        ASSERT_TRUE(seeded.initialize());
        ASSERT_TRUE(seeded.seedDefaultServices());
    }
    const std::vector<ServiceRow> expected = servicesIn(reference);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(servicesIn(home->databaseFile()), expected);

    // Shutdown in order: the engine ends before the database closes.
    const std::string text = log();
    EXPECT_TRUE(contains(text, "Database opened: " + home->databaseFile().string())) << text;
    const auto stopped = text.find("Scan scheduler stopped");
    const auto closed = text.find("Database closed");
    ASSERT_NE(stopped, std::string::npos) << text;
    ASSERT_NE(closed, std::string::npos) << text;
    EXPECT_LT(stopped, closed);
}

TEST_F(ProgramTest, SecondStartWarnsAndEndsWithoutTouchingTheFirst) {
    const std::string settings = "[General]\nTheme=3\nLanguage=en\n";
    qv::test::writeFile(home->configFile(), settings);
    const auto settingsTime = modifiedAt(home->configFile());

    RunningProgram& first = start();
    const auto firstWindow = mainWindowOf(first);
    ASSERT_TRUE(firstWindow);
    ASSERT_TRUE(waitForLog("Scan scheduler started"));
    const std::string logBefore = log();

    RunningProgram& second = start();
    bool secondShowedMain = false;
    const auto watchForMain = [&](const std::vector<XDesktop::TopWindow>& windows) {
        for (const auto& w : windows) secondShowedMain |= w.title == kMainTitle;
    };
    const auto warning = desktop.waitForWindow(second, kWarningCaption, kStartTimeout, watchForMain);
    ASSERT_TRUE(warning) << "the second start showed no warning";
    EXPECT_EQ(desktop.shownWindowsOf(second.pid()).size(), 1u) << "only the warning";

    desktop.requestClose(warning->id);
    ASSERT_TRUE(second.waitForExit(kExitTimeout));
    EXPECT_TRUE(second.exitedNormally());
    EXPECT_NE(second.exitCode(), 0) << "a refused start is a failed start";
    EXPECT_FALSE(secondShowedMain);

    // The first runs on, its window still up, and nothing of it was touched.
    EXPECT_TRUE(first.running());
    bool firstStillShown = false;
    for (const auto& w : desktop.shownWindowsOf(first.pid())) firstStillShown |= w.id == firstWindow->id;
    EXPECT_TRUE(firstStillShown);
    EXPECT_EQ(log(), logBefore);
    EXPECT_EQ(qv::test::readFile(home->configFile()), settings);
    EXPECT_EQ(modifiedAt(home->configFile()), settingsTime);

    closeAndWait(first, *firstWindow);
    EXPECT_EQ(qv::test::readFile(home->configFile()), settings);
    EXPECT_EQ(modifiedAt(home->configFile()), settingsTime);
}

TEST_F(ProgramTest, KilledInstanceDoesNotBlockTheNextStart) {
    RunningProgram& first = start();
    ASSERT_TRUE(mainWindowOf(first));
    first.kill();
    ASSERT_TRUE(first.killedBySignal());

    RunningProgram& next = start();
    bool warned = false;
    const auto watchForWarning = [&](const std::vector<XDesktop::TopWindow>& windows) {
        for (const auto& w : windows) warned |= w.title == kWarningCaption;
    };
    const auto window = desktop.waitForWindow(next, kMainTitle, kStartTimeout, watchForWarning);
    ASSERT_TRUE(window);
    EXPECT_FALSE(warned);
    closeAndWait(next, *window);
}

TEST_F(ProgramTest, DataFolderThatIsAFileStillGivesTheWindowAnErrorLineAndTheMessage) {
    readWindowTexts();
    qv::test::writeFile(home->dataFolder(), "not a folder");
    RunningProgram& program = start();
    ShownWindows shown;
    std::optional<XDesktop::TopWindow> message;
    const std::string text = databaseMessageOf(program, message, shown);
    ASSERT_TRUE(message);
    EXPECT_TRUE(contains(text, home->databaseFile().string())) << text;
    ASSERT_TRUE(waitForLog("Scan scheduler started"));

    const std::string logText = log();
    EXPECT_TRUE(contains(logText, "[ERROR] Failed to open database '" + home->databaseFile().string() + "'"))
        << logText;
    EXPECT_FALSE(contains(logText, "Default services seeded")) << logText;
    EXPECT_TRUE(program.running());

    dismiss(program, *message);
    closeAndWaitWatching(program, *mainWindowOf(program), shown);
    EXPECT_EQ(shown.count(kErrorCaption), 1u) << "told once";
    EXPECT_EQ(qv::test::readFile(home->dataFolder()), "not a folder");
}

TEST_F(ProgramTest, UnusableDatabaseOpensTheWindowAndTellsOnceWhichFileToMove) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> make;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"damaged write-ahead log",
         [](const fs::path& folder) {
             const fs::path pair = qv::test::sourceDir() / "tests" / "data" / "damaged-wal";
             for (const char* name : {"quorvantile.db", "quorvantile.db-wal"}) {
                 fs::copy_file(pair / name, folder / name);
                 fs::permissions(folder / name, fs::perms::owner_read | fs::perms::owner_write);
             }
         },
         "failed its integrity check"},
        {"garbage",
         [](const fs::path& folder) {
             std::string garbage;
             for (int i = 0; i < 16384; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
             qv::test::writeFile(folder / "quorvantile.db", garbage);
         },
         "file is not a database"},
        // Root reads any file whatever its mode: a folder is what no open can
        // take.
        {"a folder in its place",
         [](const fs::path& folder) { fs::create_directories(folder / "quorvantile.db" / "kept"); },
         "unable to open database file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        programs.clear();
        home = std::make_unique<ProgramHome>(qv::test::makeTempDir("program"));
        readWindowTexts();
        fs::create_directories(home->dataFolder());
        c.make(home->dataFolder());
        const auto before = filesUnder(home->dataFolder());

        RunningProgram& program = start();
        ShownWindows shown;
        std::optional<XDesktop::TopWindow> message;
        const std::string text = databaseMessageOf(program, message, shown);
        ASSERT_TRUE(message);
        // The file, and what to do with it.
        EXPECT_TRUE(contains(text, home->databaseFile().string() + " ")) << text;
        EXPECT_TRUE(contains(text, "move this file")) << text;
        ASSERT_TRUE(waitForLog(c.logged)) << log();
        EXPECT_FALSE(contains(log(), "Default services seeded")) << log();

        dismiss(program, *message);
        const auto window = mainWindowOf(program);
        ASSERT_TRUE(window);
        closeAndWaitWatching(program, *window, shown);
        EXPECT_EQ(shown.count(kErrorCaption), 1u) << "told once";
        EXPECT_EQ(filesUnder(home->dataFolder()), before) << "the files were changed";
    }
}

TEST_F(ProgramTest, UsableDatabaseShowsNoMessageAfterACleanEndOrAKill) {
    // A first start makes the database, a second finds it as the first left
    // it and is killed, a third finds the write-ahead log of the killed run
    // (and checks it).
    struct Run {
        const char* name;
        bool leftLog;  // a log lies beside the file at the start
        bool kill;
    };
    for (const Run run :
         {Run{"first start", false, false}, Run{"after a clean end", false, true}, Run{"after a kill", true, false}}) {
        SCOPED_TRACE(run.name);
        EXPECT_EQ(fs::exists(home->databaseFile().string() + "-wal"), run.leftLog);
        RunningProgram& program = start();
        ShownWindows shown;
        const auto window = desktop.waitForWindow(program.pid(), kMainTitle, kStartTimeout, shown.recorder());
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitForLog("Scan scheduler started"));
        if (run.kill) {
            // A change that the killed run leaves in its log alone: a target
            // without services, so nothing is probed.
            qv::test::SqliteConnection(home->databaseFile())
                .exec("INSERT INTO targets (hostname, ip_address) VALUES ('127.0.0.2', '127.0.0.2');");
            program.kill();
        } else {
            closeAndWaitWatching(program, *window, shown);
        }
        EXPECT_EQ(shown.count(kErrorCaption), 0u);
        EXPECT_EQ(shown.count(kMainTitle), 1u);
    }
    EXPECT_FALSE(contains(log(), "integrity check")) << log();
    DatabaseManager database;
    ASSERT_TRUE(database.open(home->databaseFile().string()));
    const std::vector<Target> targets = database.loadTargets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].hostname, "127.0.0.2");
}

TEST_F(ProgramTest, SavedLanguageWithoutAFileLeavesEnglishAndKeepsTheCode) {
    // A copy of the program with a language folder of its own beside it, in
    // a folder programs may run from.
    const fs::path install = qv::test::makeTempDir("install");
    fs::create_directories(install / "bin");
    fs::copy_file(qv::test::programPath(), install / "bin" / "quorvantile");
    qv::test::writeFile(install / "lang" / "en.lng", qv::test::readFile(qv::test::sourceDir() / "lang" / "en.lng"));
    qv::test::writeFile(install / "lang" / "de.lng", "_language_name = Deutsch\napp.window_title = Quorvantile (de)\n");

    struct Case {
        const char* code;
        const char* title;
    };
    for (const Case c : {Case{"xx", "Quorvantile"}, Case{"de", "Quorvantile (de)"}}) {
        SCOPED_TRACE(c.code);
        const std::string settings = std::string("[General]\nLanguage=") + c.code + "\n";
        qv::test::writeFile(home->configFile(), settings);
        RunningProgram& program = start(install / "bin" / "quorvantile");
        const auto window = mainWindowOf(program, c.title);
        ASSERT_TRUE(window) << "no window titled " << c.title;
        closeAndWait(program, *window);
        EXPECT_EQ(qv::test::readFile(home->configFile()), settings);
    }
}

// The lines of a program's output that GLib's logging wrote: GTK's, GDK's
// and GLib's own warnings, criticals and messages, such as
// "(quorvantile:4711): Gtk-CRITICAL **: 12:00:00.000: gtk_...: assertion ... failed".
std::vector<std::string> toolkitLines(const std::string& output) {
    static const std::regex glibLine(
        R"(^(\*\* )?(\([^()]*:[0-9]+\): )?([A-Za-z][A-Za-z0-9_-]*-)?(ERROR|CRITICAL|WARNING|Message|INFO|DEBUG)( \*\*)?: )");
    std::vector<std::string> lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);) {
        if (std::regex_search(line, glibLine)) lines.push_back(line);
    }
    return lines;
}

// Lines of output as one text, each ended by a line break.
std::string linesText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(ToolkitLinesTest, TellsGlibLinesFromTheProgramsOwn) {
    const std::string output =
        "\x1b[32m[2027-01-03 22:19:16.823] [INFO] Scan scheduler started with 16 probe workers\x1b[0m\n"
        "\n"
        "(quorvantile:21814): Gtk-CRITICAL **: 22:19:16.849: gtk_distribute_natural_allocation: assertion failed\n"
        "(quorvantile:21814): Gtk-WARNING **: 22:19:16.849: Negative content width -5 (allocation 2)\n"
        "(quorvantile:7): GLib-GObject-WARNING **: 22:19:16.850: invalid cast\n"
        "Gtk-Message: 22:19:16.851: Failed to load module \"canberra-gtk-module\"\n"
        "** (quorvantile:7): WARNING **: 22:19:16.852: without a domain\n"
        "[2027-01-03 22:19:17.000] [WARN] Toolbar icon bitmap 2 failed to load\n";
    EXPECT_EQ(toolkitLines(output).size(), 5u) << linesText(toolkitLines(output));
}

// Under a window manager wxGTK holds a window's first show back until it
// knows the size of the window's frame; a bare X server shows at once. Both
// starts print the program's own lines only, nothing of the toolkit's.
TEST_F(ProgramTest, StartPrintsNoToolkitWarningsWithOrWithoutAWindowManager) {
    for (const bool windowManager : {false, true}) {
        SCOPED_TRACE(windowManager ? "under a window manager" : "on a bare X server");
        qv::test::FrameExtentsWindowManager manager;
        if (windowManager) {
            std::string error;
            ASSERT_TRUE(manager.start(error)) << error;
        }
        RunningProgram& program = start();
        const auto window = mainWindowOf(program);
        ASSERT_TRUE(window);
        if (windowManager) {
            EXPECT_GE(manager.answered(), 1) << "the program did not ask for its frame";
        }
        ASSERT_TRUE(waitForLog("Scan scheduler started"));
        closeAndWait(program, *window);
        const std::string output = qv::test::readFile(outputs.back());
        EXPECT_EQ(linesText(toolkitLines(output)), "") << output;
        manager.stop();
    }
}

// TCP probes waiting on a silent host 127.0.1.x (SYN_SENT), from the
// process's own view of its network namespace.
int connectsInFlight(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/net/tcp");
    std::string line;
    std::getline(file, line);
    int count = 0;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "02" && remote.size() >= 8 && remote.compare(2, 6, "01007F") == 0) ++count;
    }
    return count;
}

TEST_F(ProgramTest, ClosingWithProbesInFlightTakesTheWindowAwayAtOnce) {
    if (!space) GTEST_SKIP() << "needs a network namespace";
    std::string error;
    if (!space->space().addInputRule("ip daddr 127.0.1.0/24 drop", &error)) GTEST_SKIP() << error;
    {
        fs::create_directories(home->dataFolder());
        DatabaseManager database;
        ASSERT_TRUE(database.open(home->databaseFile().string()));
        ASSERT_TRUE(database.initialize());
        for (int i = 1; i <= 4; ++i) {
            Target target;
            target.hostname = "127.0.1." + std::to_string(i);
            target.ipAddress = target.hostname;
            target.services.push_back(Service("Silent", Protocol::TCP, 9, false));
            ASSERT_TRUE(database.saveTarget(target));
        }
    }
    RunningProgram& program = start();
    const auto window = mainWindowOf(program);
    ASSERT_TRUE(window);
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (connectsInFlight(program.pid()) < 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(connectsInFlight(program.pid()), 4) << "the probes are not waiting on the silent hosts";

    ASSERT_TRUE(desktop.closeAnsweringYes(program, window->id, kConfirmCaption, kExitTimeout));
    const auto closedAt = std::chrono::steady_clock::now();
    // The window leaves the screen while the engine still waits on its
    // probes: once it is seen gone, their connections are still open.
    bool gone = false;
    int stillInFlight = 0;
    const auto goneBy = closedAt + kExitTimeout;
    while (!gone && program.running() && std::chrono::steady_clock::now() < goneBy) {
        gone = desktop.shownWindowsOf(program.pid()).empty();
        if (gone) {
            stillInFlight = connectsInFlight(program.pid());
        } else {
            std::this_thread::sleep_for(2ms);
        }
    }
    EXPECT_TRUE(gone);
    EXPECT_GT(stillInFlight, 0) << "the window stayed until the probes had ended";
    EXPECT_TRUE(program.running()) << "ended before its probes could have";

    ASSERT_TRUE(program.waitForExit(kExitTimeout));
    EXPECT_TRUE(program.exitedNormally());
    EXPECT_EQ(program.exitCode(), 0);
    // It waits for the probes that run at the close, which end within their
    // 5000 ms timeout, and for nothing after them: well before a second such
    // timeout could have passed, however busy the machine.
    EXPECT_LT(program.endedAt - closedAt, 10s);
    const std::string text = log();
    EXPECT_LT(text.find("Scan scheduler stopped"), text.find("Database closed")) << text;
}

}  // namespace
