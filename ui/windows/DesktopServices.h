#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <wx/string.h>

class wxNotificationMessage;
class wxWindow;

// What the windows ask of the desktop around them: the time of day, a
// browser, a file chooser, sound, notifications, the system tray and name
// resolution. The
// program runs on systemDesktopServices(); a test hands its own object to the
// window it builds, so that nothing a test does opens a browser, plays a
// sound, shows a real file dialog or resolves a real name. Message boxes are
// not here: they are real modal dialogs, and tests answer them from inside
// their own loop. GUI thread only.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // Now, in Unix seconds.
    virtual std::int64_t nowSeconds() = 0;

    // Opens an address (http:, https: or file:) in the default browser;
    // false when nothing could open it.
    virtual bool openUrl(const wxString& url) = 0;

    // Asks the user for a file with a file dialog (parent, message, default
    // file name, wildcard and the wxFD_ style bits as wxFileDialog takes
    // them); the chosen full path, or empty when the user cancelled.
    virtual wxString chooseFile(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                                const wxString& wildcard, long style) = 0;

    // Plays a sound file without waiting for it to end; a sound that cannot
    // be played rings the system bell instead.
    virtual void playSound(const std::filesystem::path& file) = 0;
    // The system bell.
    virtual void ringBell() = 0;

    // Shows a notification the caller has built (and keeps) with the title
    // and message it was built with; false when no notification service took
    // it.
    virtual bool showNotification(wxNotificationMessage& notification, const wxString& title,
                                  const wxString& message) = 0;

    // Whether the desktop has a system tray (notification area) that can
    // show the program's tray icon.
    virtual bool hasSystemTray() = 0;

    // The first address of a host name or address text (IPv4 dotted decimal
    // or IPv6 text form); false when it does not resolve, out untouched. May
    // block for as long as the system's resolver takes.
    virtual bool resolveHostAddress(const std::string& host, std::string& out) = 0;
};

// The real desktop: the system clock, the default browser, wxFileDialog,
// the desktop's event-sound service, libnotify and the system resolver. One
// shared object for the whole process.
std::shared_ptr<DesktopServices> systemDesktopServices();
