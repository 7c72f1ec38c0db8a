/*
 * Gives windows a shared bold font and turns numbers and instants into text for display, with a
 * fallback where the locale or the time cannot be had.
 */
#include "ui/toolkit/text_functions.h"

#include <ctime>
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
        // The empty name asks for the environment's locale, and the constructor throws when that
        // locale is not installed.
        text.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        text.imbue(std::locale::classic());
    }
    text << value;
    return text.str();
}

namespace qv {

static_assert(sizeof(std::time_t) == sizeof(std::int64_t), "Unix seconds are 64-bit and so is time_t here");

wxString formatLocalTime(std::int64_t unixSeconds, const char* format) {
    const auto instant = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) return wxString();
    char buffer[32];
    // strftime returns 0 when the text and its terminating null do not fit, and the buffer's
    // content is then unspecified.
    if (std::strftime(buffer, sizeof buffer, format, &local) == 0) return wxString();
    return wxString::FromUTF8(buffer);
}

}  // namespace qv
