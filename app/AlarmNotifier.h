#pragma once

#include <memory>
#include <vector>

#include "app/CellKey.h"

class AppConfig;
class DesktopServices;
class wxNotificationMessage;
class wxWindow;

// How the main window tells the user of an outage: the alarm sound once per
// batch (the system bell when the sound file is missing) and, with
// OsNotifications on, one desktop notification per batch, which replaces the
// one before it. GUI thread only.
class AlarmNotifier {
public:
    // parent: the window the notifications belong to.
    AlarmNotifier(wxWindow* parent, std::shared_ptr<AppConfig> config, std::shared_ptr<DesktopServices> desktop);
    ~AlarmNotifier();
    AlarmNotifier(const AlarmNotifier&) = delete;
    AlarmNotifier& operator=(const AlarmNotifier&) = delete;

    // The alarms one batch raised, in the order they fired; nothing when
    // there are none.
    void raise(const std::vector<CellKey>& newAlarmCells);
    // Takes the last notification off the desktop and lets it go.
    void close();

    // The last notification shown; null before the first.
    wxNotificationMessage* lastNotification() const { return notification.get(); }

private:
    wxWindow* parent;
    std::shared_ptr<AppConfig> config;
    std::shared_ptr<DesktopServices> desktop;
    std::unique_ptr<wxNotificationMessage> notification;
};
