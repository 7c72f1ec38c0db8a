#include "app/ModalDialogCounter.h"

#include <wx/defs.h>

namespace qv {

ModalDialogCounter::ModalDialogCounter() { Register(); }

ModalDialogCounter::~ModalDialogCounter() { Unregister(); }

int ModalDialogCounter::Enter(wxDialog*) {
    ++open;
    return wxID_NONE;  // the dialog is shown as usual
}

void ModalDialogCounter::Exit(wxDialog*) {
    if (open > 0) --open;
}

}  // namespace qv
