#include "ui/toolkit/text_functions.h"

#include <locale>
#include <sstream>
#include <stdexcept>

#include <wx/font.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include "platform/gtk/label_attributes.h"

void makeBold(wxWindow* window) {
    static wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetNumericWeight(wxFONTWEIGHT_BOLD);
    window->SetFont(font);
}

namespace qv {

void makeTextBold(wxStaticText* text, const wxFont& bold) {
    if (text->GetFont().Bold() != bold || !qv::platform::setLabelBold(text->GetHandle())) {
        text->SetFont(bold);
        return;
    }
    // Only the base class records the font; the override would restyle the
    // GTK widget as well.
    text->wxWindowBase::SetFont(bold);
}

}  // namespace qv

std::string formatNumber(std::uint64_t value) {
    std::ostringstream text;
    try {
        text.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        text.imbue(std::locale::classic());
    }
    text << value;
    return text.str();
}
