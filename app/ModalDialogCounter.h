#pragma once

#include <wx/modalhook.h>

namespace qv {

// Counts the dialogs that are inside ShowModal, from just before each one's
// modal loop starts until after that loop has returned, for as long as the
// counter lives. GUI thread only.
class ModalDialogCounter : public wxModalDialogHook {
public:
    ModalDialogCounter();
    ~ModalDialogCounter() override;

    int openDialogs() const { return open; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    int open = 0;
};

}  // namespace qv
