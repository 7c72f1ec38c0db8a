/*
 * Turns one batch of new alarms into one sound and, when the setting allows it, one desktop
 * notification. raise() makes the sound before it reads the setting, so the sound does not depend
 * on it. The notification stays in a member until a later raise() replaces it or close() withdraws
 * it.
 */
#include "app/AlarmNotifier.h"

#include <filesystem>
#include <system_error>

#include <wx/icon.h>
#include <wx/notifmsg.h>

#include "core/AppConfig.h"
#include "core/Translator.h"
#include "core/translate_format.h"
#include "ui/toolkit/pictures.h"
#include "ui/toolkit/resource_paths.h"
#include "ui/windows/DesktopServices.h"

AlarmNotifier::AlarmNotifier(wxWindow* parentIn, std::shared_ptr<AppConfig> configIn,
                             std::shared_ptr<DesktopServices> desktopIn)
    : parent(parentIn), config(std::move(configIn)), desktop(std::move(desktopIn)) {}

// Defined here because the unique_ptr needs the complete wxNotificationMessage to delete it, and
// the header only declares that class.
AlarmNotifier::~AlarmNotifier() = default;

void AlarmNotifier::raise(const std::vector<CellKey>& newAlarmCells) {
    if (newAlarmCells.empty()) return;
    const std::filesystem::path sound = getResourcePath("houston.wav");
    // With an error code the check does not throw: a lookup that fails counts as a missing file
    // and rings the bell.
    std::error_code error;
    if (std::filesystem::is_regular_file(sound, error)) {
        desktop->playSound(sound);
    } else {
        desktop->ringBell();
    }

    if (!config->getOsNotifications()) return;
    const wxString title = Translator::instance().translateWx("notification.outage_title");
    const wxString message =
        newAlarmCells.size() == 1
            ? qv::translateFormatWx("notification.outage_one", newAlarmCells.front().first,
                                    newAlarmCells.front().second)
            : qv::translateFormatWx("notification.outage_many", static_cast<std::int32_t>(newAlarmCells.size()));
    notification = std::make_unique<wxNotificationMessage>(title, message, parent, wxICON_INFORMATION);
    wxIcon icon;
    icon.CopyFromBitmap(getAppBitmap(32));
    if (icon.IsOk()) notification->SetIcon(icon);
    // A desktop without a notification service takes nothing; the sound and
    // the cells have marked the outage already.
    desktop->showNotification(*notification, title, message);
}

void AlarmNotifier::close() {
    if (!notification) return;
    notification->Close();
    notification.reset();
}
