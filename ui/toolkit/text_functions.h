#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

class wxWindow;

// Gives the window the bold default GUI font. All windows share one font
// object, taken from the system on the first call. GUI thread only.
void makeBold(wxWindow* window);

// The decimal text of value with the digit grouping of the user's default
// locale; the classic "C" locale when the user's cannot be made.
std::string formatNumber(std::uint64_t value);

namespace qv {

// The local time of an instant (Unix seconds) in a strftime format; empty
// when the instant has no local time or the text would be over 31 bytes.
wxString formatLocalTime(std::int64_t unixSeconds, const char* format);

}  // namespace qv
