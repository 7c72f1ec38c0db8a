#include "ui/windows/spin_control.h"

#include <algorithm>

#include <wx/spinctrl.h>

namespace qv {

void setSpinWidth(wxSpinCtrl* spin, int widthDip) {
    const int width = std::max(spin->FromDIP(widthDip), spin->GetBestSize().x);
    spin->SetInitialSize(wxSize(width, -1));
}

}  // namespace qv
