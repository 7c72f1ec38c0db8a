#pragma once

#include <cstdint>
#include <string>

class wxWindow;

// Gives the window the bold default GUI font. All windows share one font
// object, taken from the system on the first call. GUI thread only.
void makeBold(wxWindow* window);

// The decimal text of value with the digit grouping of the user's default
// locale; the classic "C" locale when the user's cannot be made.
std::string formatNumber(std::uint64_t value);
