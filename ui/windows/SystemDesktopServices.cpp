#include "ui/windows/SystemDesktopServices.h"

#include <ctime>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/notifmsg.h>
#include <wx/taskbar.h>
#include <wx/utils.h>

#include "core/net_util.h"
#include "platform/gtk/EventSoundPlayer.h"

std::shared_ptr<DesktopServices> systemDesktopServices() {
    static const std::shared_ptr<DesktopServices> services = std::make_shared<SystemDesktopServices>();
    return services;
}

std::int64_t SystemDesktopServices::nowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

bool SystemDesktopServices::openUrl(const wxString& url) { return wxLaunchDefaultBrowser(url); }

wxString SystemDesktopServices::chooseFile(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                                           const wxString& wildcard, long style) {
    wxFileDialog dialog(parent, message, wxString(), defaultFile, wildcard, style, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    if (dialog.ShowModal() != wxID_OK) return wxString();
    return dialog.GetPath();
}

SystemDesktopServices::SystemDesktopServices() = default;

SystemDesktopServices::~SystemDesktopServices() = default;

void SystemDesktopServices::playSound(const std::filesystem::path& file) {
    if (!soundPlayer) {
        // A sound the service took but could not play rings the bell after
        // all, on the GUI thread.
        soundPlayer = std::make_unique<qv::platform::EventSoundPlayer>(std::string(), [] {
            if (wxTheApp != nullptr) wxTheApp->CallAfter([] { wxBell(); });
        });
    }
    if (!soundPlayer->play(file)) ringBell();
}

void SystemDesktopServices::ringBell() { wxBell(); }

bool SystemDesktopServices::showNotification(wxNotificationMessage& notification, const wxString&, const wxString&) {
    return notification.Show(0);
}

bool SystemDesktopServices::hasSystemTray() { return wxTaskBarIcon::IsAvailable(); }

bool SystemDesktopServices::resolveHostAddress(const std::string& host, std::string& out) {
    return ::resolveHostAddress(host, out);
}
