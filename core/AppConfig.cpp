#include "core/AppConfig.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include <wx/convauto.h>
#include <wx/debug.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "core/Logger.h"
#include "platform/file_io.h"
#include "platform/user_folders.h"

namespace {

constexpr int kMinScanPeriodSeconds = 30;
constexpr int kMaxScanPeriodSeconds = 600;
constexpr int kMaxAlarmMode = 2;
constexpr int kMaxUptimeMode = 3;

// Turns wx's assertions off for its life. wxFileConfig asserts on some
// damaged files (a key without a name, a group header given twice); those
// are faults of a hand-edited file, not of the program, and must not raise
// an assertion box while the settings load. Only for the GUI thread's start-up
// reads: the handler is process-wide.
class AssertionsOff {
public:
    AssertionsOff() : old(wxSetAssertHandler(nullptr)) {}
    ~AssertionsOff() { wxSetAssertHandler(old); }
    AssertionsOff(const AssertionsOff&) = delete;
    AssertionsOff& operator=(const AssertionsOff&) = delete;

private:
    wxAssertHandler_t old;
};

// A key read as a 32-bit integer: a missing key, a text that is not a whole
// decimal number or a number beyond 32 bits gives the default.
std::int32_t readInt(const wxFileConfig& file, const wxString& key, std::int32_t defaultValue) {
    long value = 0;
    if (!file.Read(key, &value)) return defaultValue;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return defaultValue;
    }
    return static_cast<std::int32_t>(value);
}

// Booleans are stored as 1 and 0; any other number reads as true. Read here
// rather than through wxConfig's boolean read, which logs a warning (a
// message box in the GUI) for a value other than 0 or 1.
bool readBool(const wxFileConfig& file, const wxString& key, bool defaultValue) {
    return readInt(file, key, defaultValue ? 1 : 0) != 0;
}

}  // namespace

AppConfig::AppConfig() {
    std::error_code ec;  // a folder that cannot be made only makes saving fail
    const std::string folder = qv::platform::userConfigDir(ec).string();
    path = wxString(folder.c_str(), *wxConvFileName) + wxFileName::GetPathSeparator() + "quorvantile.conf";
}

bool AppConfig::load() {
    // A damaged file must not raise a message or an assertion box.
    wxLogNull quiet;
    AssertionsOff noAssertions;
    wxFileConfig file("Quorvantile", "Quorvantile", path, wxString(),
                      wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE, wxConvAuto());
    file.SetExpandEnvVars(false);  // a stored text reads back as it was written

    theme = readInt(file, "/General/Theme", 1);
    wxString storedLanguage;
    language = file.Read("/General/Language", &storedLanguage) ? storedLanguage.utf8_string() : std::string("en");
    hideToTray = readBool(file, "/General/HideToTray", false);
    scanPeriod.store(std::clamp(readInt(file, "/General/ScanPeriod", 60), kMinScanPeriodSeconds, kMaxScanPeriodSeconds),
                     std::memory_order_relaxed);
    alarmMode = std::clamp(readInt(file, "/General/AlarmMode", 1), 0, kMaxAlarmMode);
    largeText = readBool(file, "/General/LargeText", false);
    uptimeMode = std::clamp(readInt(file, "/General/UptimeMode", 0), 0, kMaxUptimeMode);
    themeColorsOnly = readBool(file, "/General/ThemeColorsOnly", false);
    osNotifications = readBool(file, "/General/OsNotifications", true);
    showGroups = readBool(file, "/General/ShowGroups", true);
    return true;
}

bool AppConfig::save() {
    wxLogNull quiet;
    // The text is made by an empty wxFileConfig with no file of its own, so
    // only the ten keys are written and the old file stays until the rename.
    wxMemoryInputStream nothing("", 0);
    wxFileConfig file(nothing, wxConvAuto());
    file.Write("/General/Theme", static_cast<long>(theme));
    file.Write("/General/Language", wxString::FromUTF8(language));
    file.Write("/General/HideToTray", hideToTray);
    file.Write("/General/ScanPeriod", static_cast<long>(scanPeriod.load(std::memory_order_relaxed)));
    file.Write("/General/AlarmMode", static_cast<long>(alarmMode));
    file.Write("/General/LargeText", largeText);
    file.Write("/General/UptimeMode", static_cast<long>(uptimeMode));
    file.Write("/General/ThemeColorsOnly", themeColorsOnly);
    file.Write("/General/OsNotifications", osNotifications);
    file.Write("/General/ShowGroups", showGroups);

    wxMemoryOutputStream text;
    if (!file.Save(text, wxConvAuto())) {
        globalLogger.log(LogLevel::Warn, "Settings could not be put into text for %s", path.utf8_str().data());
        return true;
    }
    const wxStreamBuffer* buffer = text.GetOutputStreamBuffer();
    const std::string_view bytes(static_cast<const char*>(buffer->GetBufferStart()),
                                 static_cast<std::size_t>(buffer->GetIntPosition()));
    // A failure is logged, not reported: the setters' callers go on with
    // the value in memory, and the old file stays as it was.
    if (const std::error_code ec = qv::platform::replaceFile(std::string(path.fn_str()), bytes)) {
        globalLogger.log(LogLevel::Warn, "Settings could not be saved to %s: %s", path.utf8_str().data(),
                         ec.message().c_str());
    }
    return true;
}

bool AppConfig::setTheme(int theme) {
    this->theme = theme;
    return save();
}

bool AppConfig::setLanguage(const std::string& language) {
    this->language = language;
    return save();
}

bool AppConfig::setHideToTray(bool hide) {
    hideToTray = hide;
    return save();
}

bool AppConfig::setScanPeriod(int seconds) {
    scanPeriod.store(std::clamp(seconds, kMinScanPeriodSeconds, kMaxScanPeriodSeconds), std::memory_order_relaxed);
    return save();
}

bool AppConfig::setAlarmMode(int mode) {
    alarmMode = mode;
    return save();
}

bool AppConfig::setLargeText(bool large) {
    largeText = large;
    return save();
}

bool AppConfig::setUptimeMode(int mode) {
    uptimeMode = mode;
    return save();
}

bool AppConfig::setThemeColorsOnly(bool only) {
    themeColorsOnly = only;
    return save();
}

bool AppConfig::setOsNotifications(bool enabled) {
    osNotifications = enabled;
    return save();
}

bool AppConfig::setShowGroups(bool show) {
    showGroups = show;
    return save();
}

int AppConfig::getTheme() const { return theme; }
std::string AppConfig::getLanguage() const { return language; }
bool AppConfig::getHideToTray() const { return hideToTray; }
int AppConfig::getScanPeriod() const { return scanPeriod.load(std::memory_order_relaxed); }
int AppConfig::getAlarmMode() const { return alarmMode; }
bool AppConfig::getLargeText() const { return largeText; }
int AppConfig::getUptimeMode() const { return uptimeMode; }
bool AppConfig::getThemeColorsOnly() const { return themeColorsOnly; }
bool AppConfig::getOsNotifications() const { return osNotifications; }
bool AppConfig::getShowGroups() const { return showGroups; }
