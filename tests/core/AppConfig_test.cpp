/*
 * Runs AppConfig against a real INI file and compares its settings as a whole through the plain
 * struct Settings, whose member defaults double as the expected defaults. The fixture points
 * XDG_CONFIG_HOME at a folder of its own before a test body constructs an AppConfig, so the path
 * comes from the environment. Loading tests write a text, load it, and check the values and the
 * untouched bytes. Saving tests call a setter, read the file, and often load it into a second
 * object, so that memory and disk are judged separately. The last tests lower a process-wide limit
 * and start a second thread, and both must be undone before the test ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <tuple>
#include <vector>

#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/log.h>

#include "core/AppConfig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using qv::test::readFile;
using qv::test::writeFile;

namespace {

// The member order is a contract: settingsOf and the "every key" case fill this struct by
// position. The defaults must agree with kDefaultText, which states the same values as file text.
struct Settings {
    int theme = 1;
    std::string language = "en";
    bool hideToTray = false;
    int scanPeriod = 60;
    int alarmMode = 1;
    bool largeText = false;
    int uptimeMode = 0;
    bool themeColorsOnly = false;
    bool osNotifications = true;
    bool showGroups = true;

    // The tuple holds references into this object, so it must not outlive it. A new member has to
    // be added here as well, or two Settings that differ in it would compare equal.
    auto tie() const {
        return std::tie(theme, language, hideToTray, scanPeriod, alarmMode, largeText, uptimeMode, themeColorsOnly,
                        osNotifications, showGroups);
    }
    bool operator==(const Settings& other) const { return tie() == other.tie(); }
};

// GoogleTest finds this function by argument-dependent lookup when a comparison fails, so it has
// to stay in the namespace of Settings. Booleans print as 0 or 1, as they do in the file.
void PrintTo(const Settings& s, std::ostream* out) {
    *out << "{theme " << s.theme << ", language \"" << s.language << "\", hideToTray " << s.hideToTray
         << ", scanPeriod " << s.scanPeriod << ", alarmMode " << s.alarmMode << ", largeText " << s.largeText
         << ", uptimeMode " << s.uptimeMode << ", themeColorsOnly " << s.themeColorsOnly << ", osNotifications "
         << s.osNotifications << ", showGroups " << s.showGroups << "}";
}

// Values are matched to members by position alone. Two neighbours of compatible type, such as
// alarmMode and largeText, could be swapped without a compile error, so keep the order of the
// struct.
Settings settingsOf(const AppConfig& config) {
    return {config.getTheme(),           config.getLanguage(),  config.getHideToTray(), config.getScanPeriod(),
            config.getAlarmMode(),       config.getLargeText(), config.getUptimeMode(), config.getThemeColorsOnly(),
            config.getOsNotifications(), config.getShowGroups()};
}

// Starts from the defaults, so a case names only what should differ and at the same time asserts
// that nothing else moved. Several changes fit into one lambda statement by means of the comma
// operator.
Settings with(std::function<void(Settings&)> change) {
    Settings s;
    change(s);
    return s;
}

// Counts the wx log messages sent while it is the active target.
class CountingLog : public wxLog {
public:
    // SetActiveTarget returns the target it replaces. The destructor has to put that one back, or
    // wxWidgets would go on logging to an object that no longer exists.
    CountingLog() : old(wxLog::SetActiveTarget(this)) {}
    ~CountingLog() override { wxLog::SetActiveTarget(old); }
    int count = 0;

protected:
    // Does not call the base class, so a counted message is not displayed anywhere. The level is
    // ignored: a warning counts as much as an error.
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++count; }

private:
    wxLog* old;
};

// Each test has a configuration folder of its own.
class AppConfigTest : public testing::Test {
protected:
    // folder is declared before env and is therefore initialised first; env takes its value from
    // folder, so swapping the two declarations would read an unconstructed path.
    AppConfigTest() : folder(qv::test::makeTempDir("config")), env("XDG_CONFIG_HOME", folder.c_str()) {}

    fs::path file() const { return folder / "quorvantile.conf"; }
    // Directory iteration has no defined order. The tests compare with an empty list or a single
    // name, so no sorting is needed; a test expecting two files would have to sort.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    }
    // Uses a fresh AppConfig, so the result can only come from the file and the defaults, not from
    // values another object still holds in memory.
    Settings loaded() const {
        AppConfig config;
        EXPECT_TRUE(config.load());
        return settingsOf(config);
    }

    fs::path folder;
    qv::test::ScopedEnv env;
};

// Compared byte for byte, so the order of the keys, the spelling of booleans as 0 and 1 and the
// final newline are all part of the expectation.
const std::string kDefaultText =
    "[General]\n"
    "Theme=1\n"
    "Language=en\n"
    "HideToTray=0\n"
    "ScanPeriod=60\n"
    "AlarmMode=1\n"
    "LargeText=0\n"
    "UptimeMode=0\n"
    "ThemeColorsOnly=0\n"
    "OsNotifications=1\n"
    "ShowGroups=1\n";

}  // namespace

TEST_F(AppConfigTest, WithoutAFileEverySettingHasItsDefaultAndNoFileIsMade) {
    AppConfig config;
    // Checked before load() as well, because the constructor alone must already supply the
    // defaults. A missing file then counts as a successful load.
    EXPECT_EQ(settingsOf(config), Settings{});
    EXPECT_TRUE(config.load());
    EXPECT_EQ(settingsOf(config), Settings{});
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(AppConfigTest, LoadTakesWhatTheFileHoldsAndDefaultsTheRest) {
    // Numbers outside a range move to its nearer end: a scan period of 5 becomes 30 and 9999
    // becomes 600, an alarm mode of 7 becomes 2 and -3 becomes 0. Text that is no number gives the
    // default instead. The value 99999999999 cut to 32 bits would be 1215752191 and then clamp to
    // 600, so the expected 60 shows that it is refused, not cut.
    const std::vector<std::tuple<std::string, std::string, Settings>> cases = {
        {"empty file", "", Settings{}},
        {"every key",
         "[General]\nTheme=4\nLanguage=de\nHideToTray=1\nScanPeriod=120\nAlarmMode=2\nLargeText=1\n"
         "UptimeMode=3\nThemeColorsOnly=1\nOsNotifications=0\nShowGroups=0\n",
         Settings{4, "de", true, 120, 2, true, 3, true, false, false}},
        {"missing keys", "[General]\nScanPeriod=45\nShowGroups=0\n",
         with([](Settings& s) { s.scanPeriod = 45, s.showGroups = false; })},
        {"keys of another group", "[Other]\nScanPeriod=45\nTheme=3\n", Settings{}},
        {"scan period below range", "[General]\nScanPeriod=5\n", with([](Settings& s) { s.scanPeriod = 30; })},
        {"scan period above range", "[General]\nScanPeriod=9999\n", with([](Settings& s) { s.scanPeriod = 600; })},
        {"scan period at the ends", "[General]\nScanPeriod=30\nAlarmMode=0\nUptimeMode=3\n",
         with([](Settings& s) { s.scanPeriod = 30, s.alarmMode = 0, s.uptimeMode = 3; })},
        {"alarm mode above range", "[General]\nAlarmMode=7\n", with([](Settings& s) { s.alarmMode = 2; })},
        {"alarm mode below range", "[General]\nAlarmMode=-3\n", with([](Settings& s) { s.alarmMode = 0; })},
        {"uptime mode out of range", "[General]\nUptimeMode=9\n", with([](Settings& s) { s.uptimeMode = 3; })},
        {"uptime mode negative", "[General]\nUptimeMode=-1\n", with([](Settings& s) { s.uptimeMode = 0; })},
        {"theme is not clamped", "[General]\nTheme=42\n", with([](Settings& s) { s.theme = 42; })},
        {"negative theme", "[General]\nTheme=-5\n", with([](Settings& s) { s.theme = -5; })},
        {"numbers with blanks", "[General]\nScanPeriod =  90  \n", with([](Settings& s) { s.scanPeriod = 90; })},
        {"not a number", "[General]\nScanPeriod=abc\nTheme=3x\nAlarmMode=\n", Settings{}},
        {"beyond 32 bits", "[General]\nScanPeriod=99999999999\nTheme=4294967297\n", Settings{}},
        {"malformed booleans", "[General]\nHideToTray=yes\nOsNotifications=maybe\nShowGroups=true\n", Settings{}},
        {"booleans other than 0 and 1", "[General]\nLargeText=2\nOsNotifications=0\nThemeColorsOnly=-1\n",
         with([](Settings& s) { s.largeText = true, s.osNotifications = false, s.themeColorsOnly = true; })},
        {"empty language", "[General]\nLanguage=\n", with([](Settings& s) { s.language = ""; })},
        {"UTF-8 language after a byte order mark", "\xEF\xBB\xBF[General]\nLanguage=pt-\xC3\xA7\n",
         with([](Settings& s) { s.language = "pt-\xC3\xA7"; })},
        {"dollar sign is not expanded", "[General]\nLanguage=$HOME\n", with([](Settings& s) { s.language = "$HOME"; })},
        {"damaged lines around good ones", "not ini at all\n[General\n[General]\nTheme=3\n=novalue\n",
         with([](Settings& s) { s.theme = 3; })},
        {"group given twice", "[General]\nTheme=3\n[Other]\nX=1\n[General]\nScanPeriod=90\n",
         with([](Settings& s) { s.theme = 3, s.scanPeriod = 90; })},
        {"key given twice", "[General]\nTheme=3\nTheme=5\n", with([](Settings& s) { s.theme = 5; })},
    };
    // The cases share one file, each overwriting the text of the one before. The folder is checked
    // once at the end, which covers stray files from all the cases.
    for (const auto& [name, text, expected] : cases) {
        writeFile(file(), text);
        EXPECT_EQ(loaded(), expected) << name;
        EXPECT_EQ(readFile(file()), text) << name << ": loading must not write the file";
    }
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"quorvantile.conf"});
}

TEST_F(AppConfigTest, DamagedFileLoadsWithoutAnyWxMessage) {
    // Lines that wxFileConfig complains about, in the GUI as message boxes.
    writeFile(file(), "not ini at all\n[General\n[General]\nHideToTray=2\nLargeText=yes\n");
    {
        // Shows first that wxFileConfig itself complains about this text. Without that, a count of
        // zero for AppConfig further down could simply mean that the text was harmless.
        CountingLog log;
        wxFileConfig direct("Quorvantile", "Quorvantile", file().string(), wxString(), 3, wxConvAuto());
        bool value = false;
        direct.Read("/General/HideToTray", &value);
        // Flushed before counting, so that messages wxWidgets may still be holding back are not
        // missed.
        wxLog::FlushActive();
        ASSERT_GT(log.count, 0);
    }
    // And lines it asserts on (the test main turns an assertion into a failure).
    writeFile(file(), readFile(file()) + "=novalue\n[General]\nTheme=4\n");
    CountingLog log;
    AppConfig config;
    config.load();
    EXPECT_EQ(config.getTheme(), 4);
    wxLog::FlushActive();
    EXPECT_EQ(log.count, 0);
    // The value 2 reads as true, while "yes" is no valid boolean and leaves the default, false.
    EXPECT_TRUE(config.getHideToTray());
    EXPECT_FALSE(config.getLargeText());
}

TEST_F(AppConfigTest, ASetterWritesExactlyTheTenKeysWhateverTheFileHeld) {
    // The comment, the foreign group and the unknown key must all vanish, since a save writes the
    // whole text from memory. Setting the theme back from 5 to 1 makes every setting a default, so
    // the result can be compared with kDefaultText.
    writeFile(file(), "; hand-made\n[Window]\nWidth=900\n[General]\nExtra=1\nTheme=5\n");
    AppConfig config;
    config.load();
    EXPECT_TRUE(config.setTheme(1));
    EXPECT_EQ(readFile(file()), kDefaultText);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"quorvantile.conf"});  // no temporary file left behind
}

TEST_F(AppConfigTest, EverySetterStoresAndWritesItsValue) {
    using Setter = std::function<bool(AppConfig&)>;
    // Each case carries the full expected settings, so a setter that also changed another value
    // would be noticed. The scan period is clamped in the setter already: 10 is stored and written
    // as 30, and 601 as 600.
    const std::vector<std::tuple<std::string, Setter, Settings, std::string>> cases = {
        {"theme", [](AppConfig& c) { return c.setTheme(42); }, with([](Settings& s) { s.theme = 42; }), "Theme=42"},
        {"language", [](AppConfig& c) { return c.setLanguage("fr"); }, with([](Settings& s) { s.language = "fr"; }),
         "Language=fr"},
        {"hide to tray", [](AppConfig& c) { return c.setHideToTray(true); },
         with([](Settings& s) { s.hideToTray = true; }), "HideToTray=1"},
        {"scan period", [](AppConfig& c) { return c.setScanPeriod(300); },
         with([](Settings& s) { s.scanPeriod = 300; }), "ScanPeriod=300"},
        {"scan period below range", [](AppConfig& c) { return c.setScanPeriod(10); },
         with([](Settings& s) { s.scanPeriod = 30; }), "ScanPeriod=30"},
        {"scan period above range", [](AppConfig& c) { return c.setScanPeriod(601); },
         with([](Settings& s) { s.scanPeriod = 600; }), "ScanPeriod=600"},
        {"alarm mode", [](AppConfig& c) { return c.setAlarmMode(0); }, with([](Settings& s) { s.alarmMode = 0; }),
         "AlarmMode=0"},
        {"large text", [](AppConfig& c) { return c.setLargeText(true); }, with([](Settings& s) { s.largeText = true; }),
         "LargeText=1"},
        {"uptime mode", [](AppConfig& c) { return c.setUptimeMode(2); }, with([](Settings& s) { s.uptimeMode = 2; }),
         "UptimeMode=2"},
        {"theme colours only", [](AppConfig& c) { return c.setThemeColorsOnly(true); },
         with([](Settings& s) { s.themeColorsOnly = true; }), "ThemeColorsOnly=1"},
        {"notifications", [](AppConfig& c) { return c.setOsNotifications(false); },
         with([](Settings& s) { s.osNotifications = false; }), "OsNotifications=0"},
        {"groups", [](AppConfig& c) { return c.setShowGroups(false); }, with([](Settings& s) { s.showGroups = false; }),
         "ShowGroups=0"},
    };
    for (const auto& [name, set, expected, line] : cases) {
        // Removing the file first means that whatever is read below was written by this case's
        // setter.
        fs::remove(file());
        AppConfig config;
        EXPECT_TRUE(set(config)) << name;
        EXPECT_EQ(settingsOf(config), expected) << name;
        const std::string text = readFile(file());
        // The newlines on both sides force a match of a whole line. Without the last one,
        // "ScanPeriod=30" would also be found in "ScanPeriod=300".
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << name << ":\n" << text;
        EXPECT_EQ(loaded(), expected) << name;
    }
}

TEST_F(AppConfigTest, SettingTheSameValueStillRewritesTheFile) {
    AppConfig config;
    config.setShowGroups(true);
    // Shortens the file behind the object's back. Only a real second write can bring the other
    // nine keys back, although the value being set has not changed.
    writeFile(file(), "[General]\nShowGroups=1\n");
    config.setShowGroups(true);
    EXPECT_EQ(readFile(file()), kDefaultText);
}

TEST_F(AppConfigTest, ModesOutOfRangeAreWrittenAsGivenAndClampedOnTheNextLoad) {
    AppConfig config;
    config.setAlarmMode(5);
    config.setUptimeMode(9);
    // Unlike the scan period, the modes are not clamped by their setters; the range applies when a
    // file is loaded, where 5 becomes 2 and 9 becomes 3.
    EXPECT_EQ(config.getAlarmMode(), 5);
    EXPECT_EQ(config.getUptimeMode(), 9);
    const std::string text = readFile(file());
    EXPECT_NE(text.find("\nAlarmMode=5\n"), std::string::npos);
    EXPECT_NE(text.find("\nUptimeMode=9\n"), std::string::npos);
    EXPECT_EQ(loaded(), with([](Settings& s) { s.alarmMode = 2, s.uptimeMode = 3; }));
}

TEST_F(AppConfigTest, LanguageTextsReadBackAsWritten) {
    // These texts hold what an INI reader might trim, split, unescape or expand: blanks at the
    // ends, separators, comment signs, backslashes, quotes and a dollar sign, besides multi-byte
    // UTF-8.
    for (const std::string language : {"\xCE\xB5\xCE\xBB", "zh-\xE4\xB8\xAD\xE6\x96\x87", " padded ", "a=b;c#d",
                                       "back\\slash", "\"quoted\"", "$HOME"}) {
        AppConfig config;
        config.setLanguage(language);
        EXPECT_EQ(loaded().language, language) << readFile(file());
    }
}

TEST_F(AppConfigTest, MissingConfigurationFolderIsCreated) {
    const fs::path nested = folder / "a" / "b";
    // Overrides the fixture's value for this test and must come before the AppConfig, which should
    // see the nested path. Neither "a" nor "b" exists yet, so two levels have to be created.
    qv::test::ScopedEnv nestedHome("XDG_CONFIG_HOME", nested.c_str());
    AppConfig config;
    config.setTheme(2);
    // The first 18 bytes are the group line with 10 and the theme line with 8, newlines included.
    EXPECT_EQ(readFile(nested / "quorvantile.conf").substr(0, 18), "[General]\nTheme=2\n");
}

TEST_F(AppConfigTest, FailedSaveLeavesTheOldFileIntact) {
    AppConfig config;
    config.setScanPeriod(120);
    const std::string before = readFile(file());
    // The scan period 120 has one digit more than the default 60, hence the extra byte. This
    // confirms that a complete file is in place before the failure is provoked.
    ASSERT_EQ(before.size(), kDefaultText.size() + 1);

    qv::test::LogCapture& log = qv::test::LogCapture::instance();
    log.clear();

    // A file-size limit below the new text's size makes the write fail part-way.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered; with the hard limit unchanged, the process may raise it
    // again afterwards. The default text is 143 bytes long, so 40 stops the write within the third
    // key. With SIGXFSZ ignored, the write returns an error and the signal does not end the
    // process.
    small.rlim_cur = 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Keeps the result for later, because the limit applies to the whole process: any other file
    // written before it is lifted, such as a test report, would be hit too.
    const bool result = config.setTheme(3);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(result);              // not reported
    EXPECT_EQ(config.getTheme(), 3);  // kept in memory
    EXPECT_EQ(readFile(file()), before);
    // The unchanged bytes above and the single name here belong together: the failed attempt
    // neither touched the old file nor left a partial one beside it.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"quorvantile.conf"});
    const std::string prefix = "Settings could not be saved to " + file().string() + ": ";
    // The reason is built from the error code, so the expected text follows the wording of the
    // system's C library.
    EXPECT_EQ(log.messages(LogLevel::Warn),
              std::vector<std::string>{prefix + std::make_error_code(std::errc::file_too_large).message()});

    // A folder in the file's place cannot be replaced either.
    log.clear();
    fs::remove(file());
    fs::create_directory(file());
    // Renaming a file over a folder fails on POSIX systems, so this reaches a failure after the
    // new text has been written. The setter still returns true, and the folder must survive.
    EXPECT_TRUE(config.setTheme(4));
    EXPECT_TRUE(fs::is_directory(file()));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"quorvantile.conf"});
    EXPECT_EQ(log.messages(LogLevel::Warn),
              std::vector<std::string>{prefix + std::make_error_code(std::errc::is_a_directory).message()});

    // A save that works logs nothing.
    log.clear();
    fs::remove(file());
    EXPECT_TRUE(config.setTheme(5));
    EXPECT_TRUE(log.messages(LogLevel::Warn).empty());
}

TEST_F(AppConfigTest, ScanPeriodIsReadSafelyWhileAnotherThreadSetsIt) {
    AppConfig config;
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::atomic<long> reads{0};
    std::thread scheduler([&] {
        while (!stop.load()) {
            const int period = config.getScanPeriod();
            // The default is 60, and the setters below yield 600 from 9999, 30 from 10, and 45.
            // Seeing 10 or 9999 here would mean that a value became visible before it was clamped.
            if (period != 60 && period != 30 && period != 600 && period != 45) ++unexpected;
            ++reads;
        }
    });
    for (int i = 0; i < 50; ++i) {
        config.setScanPeriod(i % 2 ? 10 : 9999);
        config.setScanPeriod(45);
    }
    // The thread must be stopped and joined before the counters are judged, and before config,
    // which it reads by reference, is destroyed.
    stop = true;
    scheduler.join();
    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_GT(reads.load(), 0);
}
