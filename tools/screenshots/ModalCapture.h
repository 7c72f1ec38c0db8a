#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include <wx/timer.h>

class wxDialog;

namespace qv::screenshots {

// Takes the picture of a modal dialog from inside its own loop: made before
// the call that shows the dialog, its timer looks for a shown modal dialog
// the filter accepts, lets it paint for a while, writes what the screen
// shows of it and ends it with wxID_CANCEL. Past the deadline every modal
// dialog still open is ended, pictured or not, so the caller's modal call
// always returns. GUI thread only.
class ModalCapture : public wxTimer {
public:
    using Filter = std::function<bool(wxDialog&)>;

    ModalCapture(Filter filter, std::filesystem::path file, std::chrono::milliseconds settle,
                 std::chrono::milliseconds timeout);
    ~ModalCapture() override;

    // True once the picture is written.
    bool written() const { return done; }

    void Notify() override;

private:
    wxDialog* findModal() const;

    Filter filter;
    std::filesystem::path file;
    std::chrono::milliseconds settle;
    std::chrono::steady_clock::time_point deadline;
    std::chrono::steady_clock::time_point shownAt;
    bool seen = false;
    bool done = false;
};

}  // namespace qv::screenshots
