#pragma once

#include <memory>

#include "ui/windows/DesktopServices.h"

namespace qv::platform {
class EventSoundPlayer;
}

// The desktop services of the running program (see DesktopServices).
class SystemDesktopServices : public DesktopServices {
public:
    SystemDesktopServices();
    ~SystemDesktopServices() override;

    std::int64_t nowSeconds() override;
    bool openUrl(const wxString& url) override;
    wxString chooseFile(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                        const wxString& wildcard, long style) override;
    void playSound(const std::filesystem::path& file) override;
    void ringBell() override;
    bool showNotification(wxNotificationMessage& notification, const wxString& title, const wxString& message) override;
    bool hasSystemTray() override;
    bool resolveHostAddress(const std::string& host, std::string& out) override;

private:
    // The desktop's event sounds; made on the first sound.
    std::unique_ptr<qv::platform::EventSoundPlayer> soundPlayer;
};
