/*
 * A repeating timer moves the capture on by one step a tick while the dialog's modal loop holds up
 * the caller. The first tick that finds an accepted dialog on screen raises it and notes the time;
 * a later one, past the settle time, saves the picture and ends the dialog. The deadline is tested
 * before any of this and counts from construction.
 */
#include "tools/screenshots/ModalCapture.h"

#include <cstdio>
#include <utility>

#include <wx/dialog.h>

#include "tools/screenshots/screen_capture.h"

namespace qv::screenshots {

ModalCapture::ModalCapture(Filter filterIn, std::filesystem::path fileIn, std::chrono::milliseconds settleIn,
                           std::chrono::milliseconds timeout)
    : filter(std::move(filterIn)),
      file(std::move(fileIn)),
      settle(settleIn),
      deadline(std::chrono::steady_clock::now() + timeout) {
    Start(20);
}

ModalCapture::~ModalCapture() { Stop(); }

wxDialog* ModalCapture::findModal() const {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsModal() && filter(*dialog)) return dialog;
    }
    return nullptr;
}

void ModalCapture::Notify() {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
        // Whatever is modal by now (the dialog, or a message it opened) ends,
        // so that the caller's modal call returns.
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(window);
            if (dialog != nullptr && dialog->IsModal()) {
                if (!done) std::fprintf(stderr, "qv_screenshots: no picture of %s in time\n", file.c_str());
                dialog->EndModal(wxID_CANCEL);
            }
        }
        return;
    }
    wxDialog* dialog = findModal();
    if (dialog == nullptr) return;
    if (done) {
        dialog->EndModal(wxID_CANCEL);
        return;
    }
    if (!dialog->IsShownOnScreen()) return;
    if (!seen) {
        seen = true;
        shownAt = now;
        dialog->Raise();
        return;
    }
    // Returning lets the loop go on painting: with a settle of 50 ms and ticks 20 ms apart, the
    // third tick after Raise takes the picture.
    if (now - shownAt < settle) return;
    // A failed save leaves done false, yet the dialog still ends.
    done = savePng(captureOnScreen(dialog), file);
    if (done) std::printf("%s\n", file.c_str());
    dialog->EndModal(wxID_CANCEL);
}

}  // namespace qv::screenshots
