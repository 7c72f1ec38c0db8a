#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <wx/string.h>

// The ten user settings, kept in the INI file "quorvantile.conf" directly in
// the user's configuration folder. Loading never fails and never shows a
// message: a missing file, key or unreadable value gives the default, and
// the scan period (30..600 s), alarm mode (0..2) and uptime mode (0..3) are
// clamped. Every setter stores its value and rewrites the whole file; the new
// text replaces the old file in one rename, so a save that fails leaves the
// previous file as it was. A failed save is logged as a warning but not
// reported (setters return true), and the value stays changed in memory.
//
// Threads: the GUI thread makes every call, except getScanPeriod, which the
// scan scheduler's thread may call at any time.
class AppConfig {
public:
    // The defaults; the file is not read until load().
    AppConfig();

    bool load();
    bool save();

    bool setTheme(int theme);                       // not range-checked
    bool setLanguage(const std::string& language);  // UTF-8 language code
    bool setHideToTray(bool hide);
    bool setScanPeriod(int seconds);  // clamped to 30..600
    bool setAlarmMode(int mode);      // not range-checked; the next load clamps it
    bool setLargeText(bool large);
    bool setUptimeMode(int mode);  // not range-checked; the next load clamps it
    bool setThemeColorsOnly(bool only);
    bool setOsNotifications(bool enabled);
    bool setShowGroups(bool show);

    int getTheme() const;
    std::string getLanguage() const;
    bool getHideToTray() const;
    int getScanPeriod() const;  // seconds; safe from any thread
    int getAlarmMode() const;
    bool getLargeText() const;
    int getUptimeMode() const;
    bool getThemeColorsOnly() const;
    bool getOsNotifications() const;
    bool getShowGroups() const;

private:
    wxString path;
    std::int32_t theme = 1;
    std::string language = "en";
    bool hideToTray = false;
    std::atomic<std::int32_t> scanPeriod{60};  // seconds
    std::int32_t alarmMode = 1;
    bool largeText = false;
    std::int32_t uptimeMode = 0;
    bool themeColorsOnly = false;
    bool osNotifications = true;
    bool showGroups = true;
};
