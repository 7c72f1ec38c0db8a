#pragma once
// Real input for the dialog tests: pointer clicks and typing through XTest,
// waiting for the pointer to arrive; a script of steps for a modal loop that
// ModalResponder runs one step at a time; and the reading of the themed
// message boxes a dialog shows. Header-only.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "tests/support/GuiTest.h"
#include "tests/support/ModalResponder.h"
#include "ui/toolkit/wxMessageDialogEx.h"

namespace qv::test {

inline wxPoint centreOf(const wxWindow* window) {
    const wxSize size = window->GetClientSize();
    return wxPoint(size.x / 2, size.y / 2);
}

// Moves the pointer onto a point of a window (client coordinates) and waits
// until it is there.
inline bool movePointerTo(wxWindow* window, const wxPoint& client) {
    wxUIActionSimulator simulator;
    const wxPoint screen = window->ClientToScreen(client);
    simulator.MouseMove(screen);
    return pumpUntil([screen] { return wxGetMousePosition() == screen; });
}

// A real left click on a point of a window; the caller waits for its effect.
inline void clickAt(wxWindow* window, const wxPoint& client) {
    ASSERT_TRUE(movePointerTo(window, client)) << "the pointer did not arrive";
    wxUIActionSimulator().MouseClick();
}

inline void clickOn(wxWindow* window) { clickAt(window, centreOf(window)); }

// Types text, key by key, into the window that has the keyboard focus; the
// pointer must be over the top-level window (there is no window manager).
inline void typeText(const wxString& text) { wxUIActionSimulator().Text(text.utf8_str()); }
inline void typeKey(int keyCode, int modifiers = wxMOD_NONE) { wxUIActionSimulator().Char(keyCode, modifiers); }

// Whether any top-level window is in a modal loop.
inline bool anyModal() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal()) return true;
    }
    return false;
}

// A script for ModalResponder: each step returns true when it is done; the
// next runs on a later tick. The script is done after its last step.
template <class Dialog>
using DialogStep = std::function<bool(Dialog&)>;

template <class Dialog>
DialogStep<Dialog> script(std::vector<DialogStep<Dialog>> steps) {
    auto list = std::make_shared<std::vector<DialogStep<Dialog>>>(std::move(steps));
    auto next = std::make_shared<std::size_t>(0);
    return [list, next](Dialog& dialog) {
        if (*next < list->size() && (*list)[*next](dialog)) ++*next;
        return *next >= list->size();
    };
}

// A step that runs once.
template <class Dialog>
DialogStep<Dialog> act(std::function<void(Dialog&)> action) {
    return [action = std::move(action)](Dialog& dialog) {
        action(dialog);
        return true;
    };
}

// A step that waits for a condition.
template <class Dialog>
DialogStep<Dialog> waitFor(std::function<bool(Dialog&)> condition) {
    return condition;
}

// A step that clicks the window the finder gives, at its centre, with real
// events: it moves the pointer first and clicks once it has arrived.
template <class Dialog>
DialogStep<Dialog> clickStep(std::function<wxWindow*(Dialog&)> find) {
    auto target = std::make_shared<wxPoint>(wxDefaultPosition);
    return [find = std::move(find), target](Dialog& dialog) {
        wxWindow* window = find(dialog);
        if (window == nullptr) return false;
        const wxPoint screen = window->ClientToScreen(centreOf(window));
        if (*target != screen) {
            *target = screen;
            wxUIActionSimulator().MouseMove(screen);
            return false;
        }
        if (wxGetMousePosition() != screen) return false;
        wxUIActionSimulator().MouseClick();
        return true;
    };
}

// A step that puts the pointer over the dialog, so that it receives the
// keyboard, and then types into the focused control.
template <class Dialog>
DialogStep<Dialog> typingStep(std::function<void()> type) {
    auto target = std::make_shared<wxPoint>(wxDefaultPosition);
    return [type = std::move(type), target](Dialog& dialog) {
        const wxPoint screen = dialog.ClientToScreen(wxPoint(3, 3));
        if (*target != screen) {
            *target = screen;
            wxUIActionSimulator().MouseMove(screen);
            return false;
        }
        if (wxGetMousePosition() != screen) return false;
        type();
        return true;
    };
}

// One key, press and release.
template <class Dialog>
DialogStep<Dialog> keyStep(int keyCode) {
    return typingStep<Dialog>([keyCode] { typeKey(keyCode); });
}

// A text, key by key.
template <class Dialog>
DialogStep<Dialog> textStep(const wxString& text) {
    return typingStep<Dialog>([text] { typeText(text); });
}

// What one themed message box said.
struct SeenMessage {
    wxString text;
    wxString caption;
};

// Answers the next themed message box with its first button (a real click)
// and keeps its text and caption.
class MessageAnswerer {
public:
    static constexpr int firstButtonId = 34;

    MessageAnswerer()
        : pendingClick(clickChild<wxMessageDialogEx>(firstButtonId)), responder([this](wxMessageDialogEx& box) {
              if (!recorded) {
                  recorded = true;
                  seenMessage.caption = box.GetTitle();
                  for (wxWindow* child : box.GetChildren()) {
                      if (auto* text = dynamic_cast<wxStaticText*>(child)) seenMessage.text = text->GetLabelText();
                  }
              }
              return pendingClick(box);
          }) {}

    bool sawBox() const { return responder.sawDialog(); }
    bool answered() const { return responder.answered(); }
    bool timedOut() const { return responder.timedOut(); }
    const SeenMessage& seen() const { return seenMessage; }

private:
    std::function<bool(wxMessageDialogEx&)> pendingClick;
    bool recorded = false;
    SeenMessage seenMessage;
    ModalResponder<wxMessageDialogEx> responder;
};

}  // namespace qv::test
