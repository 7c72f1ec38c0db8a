#pragma once

// A desktop for window tests: a clock the test sets, and a record of every
// address opened, file asked for, sound, bell, notification and name lookup (and a
// system tray that exists only when the test says so),
// with scripted answers. Nothing reaches the real desktop. Header-only, for
// the window tests.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

#include "ui/windows/DesktopServices.h"

namespace qv::test {

class FakeDesktopServices : public DesktopServices {
public:
    struct FileRequest {
        wxString message;
        wxString defaultFile;
        wxString wildcard;
        long style = 0;
    };
    struct Notification {
        wxString title;
        wxString message;
    };

    static constexpr std::int64_t kStartUnixSeconds = 1'700'000'000;

    std::int64_t nowSeconds() override { return now; }

    bool openUrl(const wxString& url) override {
        openedUrls.push_back(url);
        return openUrlResult;
    }

    wxString chooseFile(wxWindow*, const wxString& message, const wxString& defaultFile, const wxString& wildcard,
                        long style) override {
        fileRequests.push_back({message, defaultFile, wildcard, style});
        return chosenFile;
    }

    void playSound(const std::filesystem::path& file) override { playedSounds.push_back(file); }
    void ringBell() override { ++bells; }

    bool showNotification(wxNotificationMessage&, const wxString& title, const wxString& message) override {
        notifications.push_back({title, message});
        return notificationResult;
    }

    bool hasSystemTray() override { return systemTray; }

    bool resolveHostAddress(const std::string& host, std::string& out) override {
        resolvedNames.push_back(host);
        const auto found = addresses.find(host);
        if (found == addresses.end()) return false;
        out = found->second;
        return true;
    }

    // The clock: moved by the test only.
    std::int64_t now = kStartUnixSeconds;

    std::vector<wxString> openedUrls;
    bool openUrlResult = true;

    // What chooseFile answers (empty: the user cancelled).
    wxString chosenFile;
    std::vector<FileRequest> fileRequests;

    std::vector<std::filesystem::path> playedSounds;
    int bells = 0;

    std::vector<Notification> notifications;
    bool notificationResult = true;

    bool systemTray = false;

    // Host name to address; a name not listed does not resolve.
    std::map<std::string, std::string> addresses;
    std::vector<std::string> resolvedNames;
};

}  // namespace qv::test
