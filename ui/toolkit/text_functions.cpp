/*
 * Sets a bold font on windows and formats integers through a stream that carries a locale.
 */
#include "ui/toolkit/text_functions.h"

#include <locale>
#include <sstream>
#include <stdexcept>

#include <wx/font.h>
#include <wx/settings.h>
#include <wx/window.h>

void makeBold(wxWindow* window) {
    static wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetNumericWeight(wxFONTWEIGHT_BOLD);
    window->SetFont(font);
}

std::string formatNumber(std::uint64_t value) {
    std::ostringstream text;
    try {
        // Constructing a named locale throws std::runtime_error when the system cannot supply it,
        // hence the try block.
        text.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        text.imbue(std::locale::classic());
    }
    text << value;
    return text.str();
}
