#include "ui/toolkit/BoldTexts.h"

#include <wx/stattext.h>

#include "platform/gtk/label_attributes.h"

namespace qv {

BoldTexts::BoldTexts(const wxFont& bold) : bold(bold) {}

void BoldTexts::apply(wxStaticText* text) {
    if (way == Way::Undecided) way = text->GetFont().Bold() == bold ? Way::Attributes : Way::SetFont;
    if (way == Way::SetFont || !qv::platform::setLabelBold(text->GetHandle())) {
        text->SetFont(bold);
        return;
    }
    // Only the base class records the font; the override would restyle the
    // GTK widget as well.
    text->wxWindowBase::SetFont(bold);
}

}  // namespace qv
