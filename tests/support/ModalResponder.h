#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

namespace qv::test {

// Answers a modal dialog from inside its own event loop, without a person.
// Made before the call that shows the dialog, its timer looks every few
// milliseconds for a shown modal dialog of type Dialog and calls the step
// with it until the step returns true (it has answered, for instance clicked
// a button with real events). A dialog still modal after the deadline is
// ended with timedOutResult, so no test waits forever on a modal loop.
template <class Dialog>
class ModalResponder : public wxTimer {
public:
    static constexpr int timedOutResult = -424242;
    using Step = std::function<bool(Dialog&)>;

    explicit ModalResponder(Step step, std::chrono::milliseconds timeout = std::chrono::seconds(10))
        : step(std::move(step)), deadline(std::chrono::steady_clock::now() + timeout) {
        Start(5);
    }
    ~ModalResponder() override { Stop(); }

    bool sawDialog() const { return dialogSeen; }
    bool answered() const { return answerGiven; }
    bool timedOut() const { return deadlinePassed; }

    void Notify() override {
        Dialog* dialog = findModal();
        if (dialog == nullptr || busy) return;
        dialogSeen = true;
        if (std::chrono::steady_clock::now() >= deadline) {
            deadlinePassed = true;
            dialog->EndModal(timedOutResult);
            return;
        }
        if (answerGiven || !dialog->IsShownOnScreen()) return;
        busy = true;
        answerGiven = step(*dialog);
        busy = false;
    }

private:
    static Dialog* findModal() {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<Dialog*>(window);
            if (dialog != nullptr && dialog->IsModal()) return dialog;
        }
        return nullptr;
    }

    Step step;
    std::chrono::steady_clock::time_point deadline;
    bool dialogSeen = false;
    bool answerGiven = false;
    bool deadlinePassed = false;
    bool busy = false;
};

// A step that moves the pointer onto the child window with the id and, once
// it is there, clicks it with real mouse events.
template <class Dialog>
std::function<bool(Dialog&)> clickChild(int id) {
    auto simulator = std::make_shared<wxUIActionSimulator>();
    auto moved = std::make_shared<bool>(false);
    return [=](Dialog& dialog) {
        wxWindow* child = dialog.FindWindow(id);
        if (child == nullptr) return false;
        const wxSize size = child->GetClientSize();
        const wxPoint target = child->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
        if (!*moved) {
            simulator->MouseMove(target);
            *moved = true;
            return false;
        }
        if (wxGetMousePosition() != target) return false;
        simulator->MouseClick();
        return true;
    };
}

// A step that puts the pointer over the dialog (so that it receives the
// keyboard without a window manager) and then types one key, press and
// release, into whatever has the focus.
template <class Dialog>
std::function<bool(Dialog&)> typeKey(int keyCode) {
    auto simulator = std::make_shared<wxUIActionSimulator>();
    auto moved = std::make_shared<bool>(false);
    return [=](Dialog& dialog) {
        const wxPoint target = dialog.ClientToScreen(wxPoint(3, 3));
        if (!*moved) {
            simulator->MouseMove(target);
            *moved = true;
            return false;
        }
        if (wxGetMousePosition() != target) return false;
        simulator->Char(keyCode);
        return true;
    };
}

}  // namespace qv::test
