// ctest-labels: gui
// The preferences dialog on a real settings file, run modally and answered
// with real clicks and typing under Xvfb: the controls show the stored
// settings, OK stores all eight (rewriting the file each time), Cancel
// stores nothing, every choice maps to its stored value and changes only its
// own key, the scan period stays in 30..600, and without a system tray the
// hide-to-tray box is disabled, explained and stored as it was.
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/AppConfig.h"
#include "core/Translator.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/windows/dialog_input.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/wxBeveledPanel.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/windows/DesktopServices.h"
#include "ui/windows/PreferencesWindow.h"

namespace fs = std::filesystem;

namespace {

using Step = qv::test::DialogStep<PreferencesWindow>;
using Responder = qv::test::ModalResponder<PreferencesWindow>;
using qv::test::act;
using qv::test::clickStep;
using qv::test::waitFor;

// Looks the key up in the shared Translator at the moment of the call. SetUp has already chosen
// "en" by then, so the tests find controls by the wording in the language files and not by
// literals of their own.
wxString tr(const char* key) { return Translator::instance().translateWx(key); }

// The eight settings of the dialog, plus the two it leaves alone.
struct Settings {
    // These defaults must equal what AppConfig yields when there is no file: the tests that remove
    // the file compare the result with a plain Settings{}.
    int theme = 1;
    std::string language = "en";
    bool hideToTray = false;
    int scanPeriod = 60;
    // The index of the chosen radio button: 0 for every alarm, 1 for once, 2 for after retries, in
    // the order of Controls::alarm.
    int alarmMode = 1;
    bool largeText = false;
    // The index of the chosen uptime entry: 0 none, 1 last 24 hours, 2 last 7 days, 3 all time.
    int uptimeMode = 0;
    bool themeColorsOnly = false;
    bool osNotifications = true;
    bool showGroups = true;
};

// The settings file as AppConfig writes it.
std::string fileText(const Settings& s) {
    // The tests compare this text with the file byte for byte, so the key order, the 0 and 1 for
    // booleans and the final newline all count. It also serves to compare two Settings, which have
    // no operator== of their own: a difference in one field shows up as a different line.
    return "[General]\nTheme=" + std::to_string(s.theme) + "\nLanguage=" + s.language +
           "\nHideToTray=" + std::to_string(int(s.hideToTray)) + "\nScanPeriod=" + std::to_string(s.scanPeriod) +
           "\nAlarmMode=" + std::to_string(s.alarmMode) + "\nLargeText=" + std::to_string(int(s.largeText)) +
           "\nUptimeMode=" + std::to_string(s.uptimeMode) +
           "\nThemeColorsOnly=" + std::to_string(int(s.themeColorsOnly)) +
           "\nOsNotifications=" + std::to_string(int(s.osNotifications)) +
           "\nShowGroups=" + std::to_string(int(s.showGroups)) + "\n";
}

// Counts the files renamed into a folder: AppConfig writes each save to a
// new file and renames it over the settings file. The moves out of the
// temporary names are watched too: the kernel merges identical events in a
// row, and they keep the moves in apart.
class RenameCounter {
public:
    // The watch starts here, so only renames made after construction are counted; build the
    // counter after the settings file has been prepared. The descriptor is non-blocking so that
    // count() can empty the queue and return instead of waiting for another event.
    explicit RenameCounter(const fs::path& folder) : watchDescriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(watchDescriptor, 0);
        // A failed watch would leave the count at 0 and let the "stores nothing" tests pass for no
        // reason, so it is reported. EXPECT is used because the ASSERT macros return from the
        // function, which a constructor does not allow.
        EXPECT_GE(inotify_add_watch(watchDescriptor, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO), 0);
    }
    ~RenameCounter() { ::close(watchDescriptor); }
    // The object owns its descriptor, and a copy would close it a second time.
    RenameCounter(const RenameCounter&) = delete;
    RenameCounter& operator=(const RenameCounter&) = delete;

    // Drains the events queued so far and adds the matches to a running total. A second call
    // therefore returns the old count plus the new renames, not the new ones alone.
    int count(const std::string& name) {
        // The bytes are read in place as inotify_event structures, so the buffer needs their
        // alignment.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(watchDescriptor, buffer, sizeof buffer);
            // Once the queue is empty the non-blocking read returns -1, which is the normal way
            // out of the loop.
            if (got <= 0) break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Moves out of a temporary name only separate the events and are not counted. The
                // name is padded with null bytes, so it is compared as a C string and not by len.
                if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && name == event->name) ++renameCount;
                // Events vary in size: a fixed header followed by len bytes of name. With a
                // 16-byte header and a padded name of 32 bytes, the next event starts 48 bytes
                // further on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return renameCount;
    }

private:
    int watchDescriptor;
    int renameCount = 0;
};

// The static text that shows text, wrapped onto lines or not.
wxStaticText* findWrappedText(wxWindow& parent, const wxString& text) {
    // Searches depth first, because the controls sit inside a panel and are not direct children of
    // the dialog. Returns null when no label matches.
    for (wxWindow* child : parent.GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            wxString shown = label->GetLabelText();
            // Wrapping puts a newline where a space was, so turning newlines back into spaces
            // makes "no\ntray" equal to "no tray".
            shown.Replace("\n", " ");
            if (shown == text) return label;
        }
        if (wxStaticText* found = findWrappedText(*child, text)) return found;
    }
    return nullptr;
}

// The dialog's controls, found as a user finds them: by their texts.
struct Controls {
    // Steps are put together before run() creates the dialog, so they cannot hold pointers to
    // controls. Each step builds a Controls from the dialog it is handed instead. The pointers are
    // valid only while that dialog lives, and one that finds nothing, or a control of another
    // type, is null.
    explicit Controls(wxWindow& dialog) {
        const auto box = [&](const char* key) {
            return dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByLabel(tr(key), &dialog));
        };
        hideToTray = box("preferences.hide_to_tray");
        largeText = box("preferences.large_text");
        themeColorsOnly = box("preferences.theme_colors_only");
        notifications = box("preferences.os_notifications");
        showGroups = box("preferences.show_groups");
        // The choice carries no label text of its own, so it is found by its window name.
        uptime = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("choice", &dialog));
        scanPeriod = dynamic_cast<wxSpinCtrl*>(dialog.FindWindow(PreferencesWindow::scanPeriodSpinId));
        const char* radioKeys[] = {"preferences.alarm_every", "preferences.alarm_once",
                                   "preferences.alarm_after_retries"};
        for (std::size_t i = 0; i < 3; ++i) {
            alarm[i] = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByLabel(tr(radioKeys[i]), &dialog));
        }
        ok = dynamic_cast<wxGradientButton*>(dialog.FindWindow(PreferencesWindow::okButtonId));
        cancel = dynamic_cast<wxGradientButton*>(dialog.FindWindow(PreferencesWindow::cancelButtonId));
        // Null as long as the dialog shows no explanation, which is the expected state when a tray
        // exists.
        noTray = findWrappedText(dialog, tr("preferences.no_tray"));
    }
    // Tests check this before they use the pointers. noTray is left out because its absence is not
    // an error.
    bool complete() const {
        return hideToTray && largeText && themeColorsOnly && notifications && showGroups && uptime && scanPeriod &&
               alarm[0] && alarm[1] && alarm[2] && ok && cancel;
    }
    // The index of the first radio button that is set, or -1 when none is. The three alarm
    // pointers must not be null.
    int alarmMode() const {
        for (int i = 0; i < 3; ++i) {
            if (alarm[static_cast<std::size_t>(i)]->GetValue()) return i;
        }
        return -1;
    }

    wxCheckBox* hideToTray;
    wxCheckBox* largeText;
    wxCheckBox* themeColorsOnly;
    wxCheckBox* notifications;
    wxCheckBox* showGroups;
    wxChoice* uptime;
    wxSpinCtrl* scanPeriod;
    // Same order as radioKeys in the constructor, which is also the order of the stored alarm
    // mode.
    std::array<wxRadioButton*, 3> alarm{};
    wxGradientButton* ok;
    wxGradientButton* cancel;
    wxStaticText* noTray;
};

// Steps that click a control the finder gives and wait until the click took.
Step clickUntil(std::function<wxWindow*(Controls&)> find, std::function<bool(Controls&)> took) {
    // A simulated click takes effect only when the event loop delivers it. Without the wait the
    // next step could run against the old state. Both functions are captured by value because the
    // steps run long after this call has returned.
    return qv::test::script<PreferencesWindow>({
        clickStep<PreferencesWindow>([find](PreferencesWindow& d) {
            Controls c(d);
            return find(c);
        }),
        waitFor<PreferencesWindow>([took](PreferencesWindow& d) {
            Controls c(d);
            return took(c);
        }),
    });
}

// Flips a check box whatever its state: the first step notes the value, then the click is repeated
// to the wait until the value differs. A box that starts at false is done when it reads true.
Step toggle(wxCheckBox* Controls::*box) {
    // Shared because two separate steps use it, and empty until the first of them runs. The
    // reading step must stay in front, since value() throws on an empty optional.
    auto before = std::make_shared<std::optional<bool>>();
    return qv::test::script<PreferencesWindow>({
        act<PreferencesWindow>([box, before](PreferencesWindow& d) { *before = (Controls(d).*box)->GetValue(); }),
        clickUntil([box](Controls& c) { return c.*box; },
                   [box, before](Controls& c) { return (c.*box)->GetValue() != before->value(); }),
    });
}

Step chooseAlarm(int mode) {
    // The wait looks at the whole group through alarmMode(), not only at the clicked button.
    // Choosing the mode that is already set finishes as well, as the condition then holds from the
    // start.
    return clickUntil([mode](Controls& c) { return c.alarm[static_cast<std::size_t>(mode)]; },
                      [mode](Controls& c) { return c.alarmMode() == mode; });
}

// Chooses an uptime entry with the keyboard, as a user without a mouse does.
Step chooseUptime(int entry) {
    // The last step is called again and again until it returns true, and it types at most one key
    // per call. Going from entry 0 to entry 3 takes three Down keys, with the selection read
    // afresh before each one, so a step too far would be answered with a key in the other
    // direction.
    return qv::test::script<PreferencesWindow>({
        act<PreferencesWindow>([](PreferencesWindow& d) { Controls(d).uptime->SetFocus(); }),
        waitFor<PreferencesWindow>([](PreferencesWindow& d) { return wxWindow::FindFocus() == Controls(d).uptime; }),
        [entry, moved = std::make_shared<bool>(false)](PreferencesWindow& d) {
            Controls c(d);
            const int now = c.uptime->GetSelection();
            // Tested before anything is moved or typed, so asking for the entry already selected
            // sends no input.
            if (now == entry) return true;
            const wxPoint screen = d.ClientToScreen(wxPoint(3, 3));
            // The pointer is moved once and the flag is kept in shared state, because the step is
            // entered many times.
            if (!*moved) {
                wxUIActionSimulator().MouseMove(screen);
                *moved = true;
                return false;
            }
            // The move is asynchronous too: no key is typed until the pointer has arrived.
            if (wxGetMousePosition() != screen) return false;
            qv::test::typeKey(now < entry ? WXK_DOWN : WXK_UP);
            return false;
        },
    });
}

// Types a scan period into the spin control, replacing its text.
Step typeScanPeriod(const wxString& text) {
    // Selecting the whole text first makes the typing replace it; otherwise "90" would be added to
    // the "60" already there. The last wait compares the raw text and not the number, so that
    // entries outside the range, such as "5", also count as typed.
    return qv::test::script<PreferencesWindow>({
        act<PreferencesWindow>([](PreferencesWindow& d) { Controls(d).scanPeriod->SetFocus(); }),
        waitFor<PreferencesWindow>(
            [](PreferencesWindow& d) { return wxWindow::FindFocus() == Controls(d).scanPeriod; }),
        act<PreferencesWindow>([](PreferencesWindow& d) { Controls(d).scanPeriod->SetSelection(-1, -1); }),
        qv::test::textStep<PreferencesWindow>(text),
        waitFor<PreferencesWindow>(
            [text](PreferencesWindow& d) { return Controls(d).scanPeriod->GetTextValue() == text; }),
    });
}

// Has no wait after it because the click is meant to end the modal dialog. It has to be the last
// step of a script.
Step pressOk() {
    return clickStep<PreferencesWindow>([](PreferencesWindow& d) { return Controls(d).ok; });
}
Step pressCancel() {
    return clickStep<PreferencesWindow>([](PreferencesWindow& d) { return Controls(d).cancel; });
}

class PreferencesWindowTest : public ::testing::Test {
protected:
    // The environment variable is set before any AppConfig is created, so loading and saving stay
    // in the temporary folder and the user's own settings are not touched.
    PreferencesWindowTest() : folder(qv::test::makeTempDir("config")), env("XDG_CONFIG_HOME", folder.c_str()) {}

    void SetUp() override {
        Translator::instance().loadLanguages(qv::test::sourceDir() / "lang");
        ASSERT_TRUE(Translator::instance().setLanguage("en"));
        // With a double-click time of 0, GTK does not join quick clicks in a row into a double
        // click, so each simulated click counts as a single one. The setting holds for the whole
        // process, which is why TearDown puts it back.
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 0, nullptr);
        themes = std::make_shared<ThemeManager>();
        desktop = std::make_shared<qv::test::FakeDesktopServices>();
        // A tray is the normal case here; a test that wants none changes this before it creates
        // the dialog.
        desktop->systemTray = true;
        // No settings file exists yet at this point, so the tests start from the defaults unless
        // they call store().
        loadConfig();
    }
    // 400 milliseconds is GTK's default.
    void TearDown() override { g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 400, nullptr); }

    fs::path file() const { return folder / "quorvantile.conf"; }

    // Stores the settings in the file and loads them as start-up does.
    void store(const Settings& settings) {
        // The file is written first and then read by a new AppConfig, so nothing from an earlier
        // case in the same test stays in memory.
        qv::test::writeFile(file(), fileText(settings));
        loadConfig();
    }
    void loadConfig() {
        // Replaces the shared config, so call this before run(): a dialog is given the object that
        // is current when it is created.
        config = std::make_shared<AppConfig>();
        ASSERT_TRUE(config->load());
    }

    // Runs the dialog modally through the steps; its result.
    int run(std::vector<Step> steps) {
        // The responder has to exist before ShowModal(), which does not return until the dialog is
        // closed. The steps run inside that call, and this is why they may refer to local
        // variables of the test.
        PreferencesWindow dialog(nullptr, config, themes, desktop);
        Responder responder(qv::test::script<PreferencesWindow>(std::move(steps)));
        const int result = dialog.ShowModal();
        // Without these two checks, a dialog that never appeared or a script that got stuck could
        // pass for an ordinary result.
        EXPECT_TRUE(responder.sawDialog());
        EXPECT_FALSE(responder.timedOut()) << "the script did not finish";
        return result;
    }

    // Reads the settings back from the config in memory. Tests compare this as well as the file,
    // since the two could differ.
    Settings stored() const {
        Settings s;
        s.theme = config->getTheme();
        s.language = config->getLanguage();
        s.hideToTray = config->getHideToTray();
        s.scanPeriod = config->getScanPeriod();
        s.alarmMode = config->getAlarmMode();
        s.largeText = config->getLargeText();
        s.uptimeMode = config->getUptimeMode();
        s.themeColorsOnly = config->getThemeColorsOnly();
        s.osNotifications = config->getOsNotifications();
        s.showGroups = config->getShowGroups();
        return s;
    }

    fs::path folder;
    qv::test::ScopedEnv env;
    std::shared_ptr<ThemeManager> themes;
    std::shared_ptr<qv::test::FakeDesktopServices> desktop;
    std::shared_ptr<AppConfig> config;
};

TEST_F(PreferencesWindowTest, DialogGeometryAndControls) {
    PreferencesWindow dialog(nullptr, config, themes, desktop);
    ASSERT_TRUE(qv::test::showAndWait(&dialog));
    EXPECT_EQ(dialog.GetTitle(), tr("preferences.title"));
    EXPECT_EQ(dialog.GetName(), "dialog");
    // 400 x 440, no Fit and no minimum; taller only as far as the controls
    // need (GTK's controls are taller than the size was made for).
    EXPECT_EQ(dialog.GetSize().x, dialog.FromDIP(400));
    EXPECT_GE(dialog.GetSize().y, dialog.FromDIP(440));
    // The space the sizer needs must fit into the client area.
    EXPECT_LE(dialog.GetSizer()->GetMinSize().y, dialog.GetClientSize().y) << "nothing is cut off";
    // When the dialog is taller than its nominal height, it must be exactly as tall as its
    // contents ask for, with no spare room.
    if (dialog.GetSize().y > dialog.FromDIP(440)) {
        EXPECT_EQ(dialog.GetSizer()->GetMinSize().y, dialog.GetClientSize().y);
    }
    // wxDefaultSize here means that no minimum size was set.
    EXPECT_EQ(dialog.GetMinSize(), wxDefaultSize);
    EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(dialog.HasFlag(wxCAPTION));
    EXPECT_EQ(dialog.GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // The panel is the only direct child, and the other controls lie inside it.
    ASSERT_EQ(dialog.GetChildren().size(), 1u);
    EXPECT_NE(dynamic_cast<wxBeveledPanel*>(dialog.GetChildren().front()), nullptr);

    Controls c(dialog);
    ASSERT_TRUE(c.complete());
    EXPECT_EQ(c.hideToTray->GetId(), PreferencesWindow::hideToTrayBoxId);
    EXPECT_EQ(c.hideToTray->GetName(), "check");
    EXPECT_EQ(c.scanPeriod->GetName(), "wxSpinCtrl");
    EXPECT_EQ(c.alarm[0]->GetName(), "radioButton");
    // The group flag on the first button starts the group in which the three radio buttons exclude
    // each other.
    EXPECT_TRUE(c.alarm[0]->HasFlag(wxRB_GROUP));
    EXPECT_EQ(c.ok->GetLabel(), tr("dlg.btn_ok"));
    EXPECT_EQ(c.cancel->GetLabel(), tr("dlg.btn_cancel"));
    EXPECT_EQ(c.noTray, nullptr) << "a tray exists: nothing to explain";
    EXPECT_TRUE(c.hideToTray->IsEnabled());

    // Fatal on a mismatch, as the loop below reads four entries by index. Their order matters
    // because the index is the stored value.
    ASSERT_EQ(c.uptime->GetCount(), 4u);
    const char* uptimeKeys[] = {"preferences.uptime_none", "stats.time_range_24h", "stats.time_range_7d",
                                "stats.time_range_all"};
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(c.uptime->GetString(i), tr(uptimeKeys[i])) << i;

    for (const char* key : {"preferences.general", "preferences.alarm_sound"}) {
        auto* heading = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByLabel(tr(key), &dialog));
        ASSERT_NE(heading, nullptr) << key;
        EXPECT_EQ(heading->GetFont().GetWeight(), wxFONTWEIGHT_BOLD) << key;
    }
    for (const char* key : {"preferences.uptime_column", "preferences.scan_period"}) {
        EXPECT_NE(wxWindow::FindWindowByLabel(tr(key), &dialog), nullptr) << key;
    }

    // The buttons sit side by side, centred, at the bottom.
    const wxRect okRect(c.ok->GetScreenPosition(), c.ok->GetSize());
    const wxRect cancelRect(c.cancel->GetScreenPosition(), c.cancel->GetSize());
    // Client area in screen coordinates, to match the button rectangles, which are also taken on
    // the screen.
    const wxRect client(dialog.GetClientAreaOrigin() + dialog.GetScreenPosition(), dialog.GetClientSize());
    EXPECT_EQ(okRect.y, cancelRect.y);
    EXPECT_LT(okRect.GetRight(), cancelRect.x);
    // Compares the middle of the button pair with the middle of the client area and allows 3
    // pixels for rounding. With a client area from 0 to 400, a pair reaching from 110 to 289 has
    // its middle at 199.5, close enough to 200.
    EXPECT_NEAR((okRect.x + cancelRect.GetRight()) / 2.0, client.x + client.width / 2.0, 3.0);
    // The buttons must start in the lowest quarter: below 330 in a client area 440 high.
    EXPECT_GT(okRect.y, client.y + client.height * 3 / 4);
    EXPECT_LE(okRect.GetBottom(), client.GetBottom());
    // Nothing is cut off: the last radio and the spin lie above the buttons.
    for (wxWindow* control : {static_cast<wxWindow*>(c.alarm[2]), static_cast<wxWindow*>(c.scanPeriod)}) {
        EXPECT_LT(control->GetScreenRect().GetBottom(), okRect.y);
    }
}

struct OpenCase {
    const char* what;
    Settings settings;
};

// The dialogs are created but not shown, so this checks what the constructor alone puts into the
// controls.
TEST_F(PreferencesWindowTest, ControlsShowTheStoredSettings) {
    Settings allOn;
    allOn.hideToTray = true;
    allOn.largeText = true;
    allOn.themeColorsOnly = true;
    allOn.alarmMode = 2;
    allOn.uptimeMode = 3;
    allOn.scanPeriod = 600;
    Settings allOff;
    allOff.osNotifications = false;
    allOff.showGroups = false;
    allOff.alarmMode = 0;
    allOff.uptimeMode = 1;
    allOff.scanPeriod = 30;
    Settings middle;
    middle.uptimeMode = 2;
    middle.scanPeriod = 125;
    // Together the cases cover the four uptime entries, the three alarm modes, both states of each
    // box, and both ends and the inside of the scan period range.
    const OpenCase cases[] = {{"defaults", Settings{}}, {"all on", allOn}, {"all off", allOff}, {"middle", middle}};
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        store(c.settings);
        PreferencesWindow dialog(nullptr, config, themes, desktop);
        Controls shown(dialog);
        ASSERT_TRUE(shown.complete());
        EXPECT_EQ(shown.hideToTray->GetValue(), c.settings.hideToTray);
        EXPECT_EQ(shown.largeText->GetValue(), c.settings.largeText);
        EXPECT_EQ(shown.themeColorsOnly->GetValue(), c.settings.themeColorsOnly);
        EXPECT_EQ(shown.notifications->GetValue(), c.settings.osNotifications);
        EXPECT_EQ(shown.showGroups->GetValue(), c.settings.showGroups);
        EXPECT_EQ(shown.uptime->GetSelection(), c.settings.uptimeMode);
        const char* uptimeKeys[] = {"preferences.uptime_none", "stats.time_range_24h", "stats.time_range_7d",
                                    "stats.time_range_all"};
        // Checks the text as well as the index, which would catch entries that were put in another
        // order.
        EXPECT_EQ(shown.uptime->GetStringSelection(), tr(uptimeKeys[c.settings.uptimeMode]));
        EXPECT_EQ(shown.scanPeriod->GetValue(), c.settings.scanPeriod);
        EXPECT_EQ(shown.alarmMode(), c.settings.alarmMode);
    }
}

TEST_F(PreferencesWindowTest, OkWithoutChangesStoresEverySettingAgain) {
    for (bool fileExists : {false, true}) {
        SCOPED_TRACE(fileExists ? "file exists" : "no file yet");
        Settings settings;
        settings.alarmMode = 2;
        settings.uptimeMode = 3;
        if (fileExists) {
            store(settings);
        } else {
            std::filesystem::remove(file());
            loadConfig();
            // Without a file the config holds the defaults, so these and not the values set above
            // are what OK must write.
            settings = Settings{};
        }
        ASSERT_EQ(fs::exists(file()), fileExists);
        // Created after store(), so that preparing the file cannot add to the count.
        RenameCounter renames(folder);

        EXPECT_EQ(run({pressOk()}), wxID_OK);

        EXPECT_EQ(renames.count("quorvantile.conf"), 8) << "each of the eight setters rewrote the file";
        // Even when there was no file, the result holds all ten keys, including the theme and
        // language that the dialog does not offer.
        EXPECT_EQ(qv::test::readFile(file()), fileText(settings));
    }
}

TEST_F(PreferencesWindowTest, CancelAfterChangingEverythingStoresNothing) {
    for (bool fileExists : {false, true}) {
        SCOPED_TRACE(fileExists ? "file exists" : "no file yet");
        std::string before;
        if (fileExists) {
            // Hand-made extras that any save would drop.
            before = fileText(Settings{}) + "Extra=kept\n[Other]\nKey=1\n";
            // Written directly because store() would write only the known keys, without the
            // extras.
            qv::test::writeFile(file(), before);
        } else {
            std::filesystem::remove(file());
        }
        // Needed in both branches, as the config from the previous round must not carry over.
        loadConfig();
        RenameCounter renames(folder);

        const int result = run({
            toggle(&Controls::hideToTray),
            toggle(&Controls::largeText),
            toggle(&Controls::themeColorsOnly),
            toggle(&Controls::notifications),
            toggle(&Controls::showGroups),
            chooseUptime(2),
            typeScanPeriod("90"),
            chooseAlarm(2),
            waitFor<PreferencesWindow>([](PreferencesWindow& d) {
                // Makes sure that every change is in place at once before Cancel is pressed;
                // otherwise the test could pass with nothing to discard. The defaults start with
                // the first three boxes off and the last two on, hence the negations.
                Controls c(d);
                return c.hideToTray->GetValue() && c.largeText->GetValue() && c.themeColorsOnly->GetValue() &&
                       !c.notifications->GetValue() && !c.showGroups->GetValue() && c.uptime->GetSelection() == 2 &&
                       c.scanPeriod->GetValue() == 90 && c.alarmMode() == 2;
            }),
            pressCancel(),
        });

        EXPECT_EQ(result, wxID_CANCEL);
        // No rename means that no save took place, and the comparison of bytes below would also
        // notice a file written in place.
        EXPECT_EQ(renames.count("quorvantile.conf"), 0);
        EXPECT_EQ(fs::exists(file()), fileExists);
        if (fileExists) {
            EXPECT_EQ(qv::test::readFile(file()), before) << "the file keeps its bytes";
        }
        Settings unchanged;
        // The changes must not reach the config in memory either, where a later save would pick
        // them up.
        EXPECT_EQ(fileText(stored()), fileText(unchanged));
    }
}

TEST_F(PreferencesWindowTest, CloseBoxCancels) {
    // The test uses the config from SetUp, which was loaded without a file, so any file present at
    // the end was written by the dialog.
    RenameCounter renames(folder);
    const int result = run({
        toggle(&Controls::largeText),
        act<PreferencesWindow>([](PreferencesWindow& d) { d.Close(); }),
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(renames.count("quorvantile.conf"), 0);
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_FALSE(config->getLargeText());
}

// Puts the keyboard focus on a control and waits until it has it.
Step focusOn(std::function<wxWindow*(Controls&)> find) {
    // Focus may arrive later than the call that asks for it. A key sent too early would go to the
    // control that had the focus before.
    return qv::test::script<PreferencesWindow>({
        act<PreferencesWindow>([find](PreferencesWindow& d) {
            Controls c(d);
            find(c)->SetFocus();
        }),
        waitFor<PreferencesWindow>([find](PreferencesWindow& d) {
            Controls c(d);
            return wxWindow::FindFocus() == find(c);
        }),
    });
}

TEST_F(PreferencesWindowTest, EscapeCancelsWhereverTheFocusIsAndStoresNothing) {
    using Find = std::function<wxWindow*(Controls&)>;
    const std::pair<const char*, Find> cases[] = {
        {"scan period, typed into", [](Controls& c) -> wxWindow* { return c.scanPeriod; }},
        {"uptime choice", [](Controls& c) -> wxWindow* { return c.uptime; }},
        {"check box", [](Controls& c) -> wxWindow* { return c.notifications; }},
        {"alarm radio", [](Controls& c) -> wxWindow* { return c.alarm[2]; }},
        {"OK button", [](Controls& c) -> wxWindow* { return c.ok; }},
        {"Cancel button", [](Controls& c) -> wxWindow* { return c.cancel; }},
    };
    for (const auto& [what, find] : cases) {
        SCOPED_TRACE(what);
        // Each round starts without a file, so the check at its end speaks for that round alone.
        std::filesystem::remove(file());
        loadConfig();
        RenameCounter renames(folder);
        // The dialog holds unsaved changes before Escape is sent, so there is something that could
        // be stored by mistake. The focus is set last because the earlier steps move it.
        const int result = run({
            toggle(&Controls::largeText),
            chooseAlarm(2),
            typeScanPeriod("90"),
            focusOn(find),
            qv::test::keyStep<PreferencesWindow>(WXK_ESCAPE),
        });
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_EQ(renames.count("quorvantile.conf"), 0);
        EXPECT_FALSE(fs::exists(file()));
        EXPECT_EQ(fileText(stored()), fileText(Settings{}));
    }
}

// One change to try: change builds the step, and expect makes the same change to a copy of the
// starting settings. It is a function and not a finished step because steps such as toggle() keep
// state, so each run gets a new one.
struct ChoiceCase {
    const char* what;
    Settings start;
    std::function<Step()> change;
    std::function<void(Settings&)> expect;
};

TEST_F(PreferencesWindowTest, EachChoiceStoresItsValueAndOnlyItsKey) {
    Settings allOn;
    allOn.hideToTray = allOn.largeText = allOn.themeColorsOnly = true;
    allOn.alarmMode = 2;
    allOn.uptimeMode = 3;
    // Theme and language are not offered by the dialog. Values other than the defaults show that
    // OK leaves them alone; the Translator itself stays on English, so the labels are still found.
    allOn.theme = 4;
    allOn.language = "de";
    const ChoiceCase cases[] = {
        {"hide to tray on", Settings{}, [] { return toggle(&Controls::hideToTray); },
         [](Settings& s) { s.hideToTray = true; }},
        {"hide to tray off", allOn, [] { return toggle(&Controls::hideToTray); },
         [](Settings& s) { s.hideToTray = false; }},
        {"large text on", Settings{}, [] { return toggle(&Controls::largeText); },
         [](Settings& s) { s.largeText = true; }},
        {"large text off", allOn, [] { return toggle(&Controls::largeText); },
         [](Settings& s) { s.largeText = false; }},
        {"theme colours only on", Settings{}, [] { return toggle(&Controls::themeColorsOnly); },
         [](Settings& s) { s.themeColorsOnly = true; }},
        {"theme colours only off", allOn, [] { return toggle(&Controls::themeColorsOnly); },
         [](Settings& s) { s.themeColorsOnly = false; }},
        {"notifications off", Settings{}, [] { return toggle(&Controls::notifications); },
         [](Settings& s) { s.osNotifications = false; }},
        {"show groups off", Settings{}, [] { return toggle(&Controls::showGroups); },
         [](Settings& s) { s.showGroups = false; }},
        {"alarm every", Settings{}, [] { return chooseAlarm(0); }, [](Settings& s) { s.alarmMode = 0; }},
        {"alarm after retries", Settings{}, [] { return chooseAlarm(2); }, [](Settings& s) { s.alarmMode = 2; }},
        {"alarm once from after retries", allOn, [] { return chooseAlarm(1); }, [](Settings& s) { s.alarmMode = 1; }},
        {"uptime last 24 hours", Settings{}, [] { return chooseUptime(1); }, [](Settings& s) { s.uptimeMode = 1; }},
        {"uptime last 7 days", Settings{}, [] { return chooseUptime(2); }, [](Settings& s) { s.uptimeMode = 2; }},
        {"uptime all time", Settings{}, [] { return chooseUptime(3); }, [](Settings& s) { s.uptimeMode = 3; }},
        {"uptime hidden", allOn, [] { return chooseUptime(0); }, [](Settings& s) { s.uptimeMode = 0; }},
        {"scan period typed", Settings{}, [] { return typeScanPeriod("45"); }, [](Settings& s) { s.scanPeriod = 45; }},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        store(c.start);
        EXPECT_EQ(run({c.change(), pressOk()}), wxID_OK);
        // The whole file is compared, not just the changed key. In "large text off" only LargeText
        // may go from 1 to 0, and a change to any other key fails the case.
        Settings expected = c.start;
        c.expect(expected);
        EXPECT_EQ(qv::test::readFile(file()), fileText(expected));
        EXPECT_EQ(fileText(stored()), fileText(expected));
    }
}

TEST_F(PreferencesWindowTest, ScanPeriodStaysWithinItsRange) {
    {
        PreferencesWindow dialog(nullptr, config, themes, desktop);
        Controls c(dialog);
        EXPECT_EQ(c.scanPeriod->GetMin(), 30);
        EXPECT_EQ(c.scanPeriod->GetMax(), 600);
    }
    // Each limit is tried with the value itself, its neighbour outside and one far outside: 29 is
    // stored as 30, 600 stays, and 601 becomes 600.
    const std::vector<std::pair<wxString, int>> typed = {{"5", 30},    {"29", 30},   {"30", 30},
                                                         {"600", 600}, {"601", 600}, {"99999", 600}};
    for (const auto& [text, expected] : typed) {
        SCOPED_TRACE(text);
        store(Settings{});
        EXPECT_EQ(run({typeScanPeriod(text), pressOk()}), wxID_OK);
        EXPECT_EQ(config->getScanPeriod(), expected);
        Settings s;
        s.scanPeriod = expected;
        // The limited value must be in the file too, not only in memory.
        EXPECT_EQ(qv::test::readFile(file()), fileText(s));
    }

    // The arrow keys stop at the ends.
    for (const auto& [start, key, expected] :
         std::vector<std::tuple<int, int, int>>{{600, WXK_UP, 600}, {30, WXK_DOWN, 30}, {59, WXK_UP, 60}}) {
        SCOPED_TRACE(start);
        Settings s;
        // Starting at 59 shows that one key press moves the value by exactly 1, to 60.
        s.scanPeriod = start;
        store(s);
        const int keyCode = key;
        EXPECT_EQ(run({
                      act<PreferencesWindow>([](PreferencesWindow& d) { Controls(d).scanPeriod->SetFocus(); }),
                      waitFor<PreferencesWindow>(
                          [](PreferencesWindow& d) { return wxWindow::FindFocus() == Controls(d).scanPeriod; }),
                      qv::test::keyStep<PreferencesWindow>(keyCode),
                      waitFor<PreferencesWindow>([expected = expected, start = start](PreferencesWindow& d) {
                          // At a limit the value is not meant to change, so there is nothing to
                          // wait for and the condition holds at once; from 59 it waits until 60 is
                          // shown. The init captures are there because lambdas cannot capture
                          // structured bindings directly before C++20.
                          return expected == start || Controls(d).scanPeriod->GetValue() == expected;
                      }),
                      pressOk(),
                  }),
                  wxID_OK);
        EXPECT_EQ(config->getScanPeriod(), expected);
    }
}

TEST_F(PreferencesWindowTest, WithoutATrayHideToTrayIsDisabledExplainedAndKept) {
    // Changed before run() creates the dialog, which is given this object.
    desktop->systemTray = false;
    for (bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "stored on" : "stored off");
        Settings settings;
        settings.hideToTray = hide;
        store(settings);
        RenameCounter renames(folder);

        // The optionals stay empty if the first step never runs, which the test can then tell
        // apart from a box that reads false.
        std::optional<bool> shownValue, enabled;
        wxString note;
        bool noteInside = false;
        const int result = run({
            act<PreferencesWindow>([&](PreferencesWindow& d) {
                Controls c(d);
                shownValue = c.hideToTray->GetValue();
                enabled = c.hideToTray->IsEnabled();
                if (c.noTray != nullptr) {
                    note = c.noTray->GetLabelText();
                    note.Replace("\n", " ");
                    // Shown right under the box, within the dialog, above the
                    // next check box.
                    const wxRect box = c.hideToTray->GetScreenRect();
                    const wxRect text = c.noTray->GetScreenRect();
                    // The comparisons are strict, so the note may touch neither the box above it
                    // nor the one below it.
                    noteInside = c.noTray->IsShownOnScreen() && text.y > box.GetBottom() &&
                                 text.GetBottom() < c.largeText->GetScreenRect().y && d.GetScreenRect().Contains(text);
                    // The dialog grew to keep every control in view.
                    const wxRect client(d.GetClientAreaOrigin() + d.GetScreenPosition(), d.GetClientSize());
                    for (wxWindow* control : std::initializer_list<wxWindow*>{c.alarm[2], c.ok, c.cancel}) {
                        // Once false, the flag stays false, so one control out of view is enough
                        // to fail. The height is checked because a control squeezed to nothing
                        // could still lie inside the area.
                        noteInside =
                            noteInside && control->GetSize().y > 0 && client.Contains(control->GetScreenRect());
                    }
                    EXPECT_EQ(d.GetSize().x, d.FromDIP(400));
                }
            }),
            // A real click on the disabled box changes nothing.
            clickStep<PreferencesWindow>([](PreferencesWindow& d) { return Controls(d).hideToTray; }),
            // Even a value the box was given behind the user's back is not
            // stored: OK writes the stored setting back.
            act<PreferencesWindow>([hide](PreferencesWindow& d) { Controls(d).hideToTray->SetValue(!hide); }),
            pressOk(),
        });
        EXPECT_EQ(result, wxID_OK);
        // Fatal, since both optionals are read below. They are set in the same step, so checking
        // one covers the other.
        ASSERT_TRUE(shownValue.has_value());
        EXPECT_EQ(*shownValue, hide) << "the box shows the stored value";
        EXPECT_FALSE(*enabled);
        EXPECT_EQ(note, tr("preferences.no_tray"));
        EXPECT_TRUE(noteInside);
        // With false stored, the script sets the box to true behind the user's back, and the
        // config must still say false after OK.
        EXPECT_EQ(config->getHideToTray(), hide);
        EXPECT_EQ(qv::test::readFile(file()), fileText(settings));
        // The setting for the disabled box is written as well, with its old value, so the count is
        // the same as with a tray.
        EXPECT_EQ(renames.count("quorvantile.conf"), 8);
    }
}

TEST_F(PreferencesWindowTest, NoDesktopGivenAsksTheSystemForATray) {
    // Leaves out the desktop argument, so the dialog has to get its answer about the tray from
    // somewhere else.
    PreferencesWindow dialog(nullptr, config, themes);
    Controls c(dialog);
    // The result depends on the machine, so the test takes the system's own answer as the expected
    // value and holds with or without a tray.
    const bool tray = systemDesktopServices()->hasSystemTray();
    EXPECT_EQ(c.hideToTray->IsEnabled(), tray);
    // The note must be missing exactly when a tray exists.
    EXPECT_EQ(c.noTray == nullptr, tray);
}

}  // namespace
