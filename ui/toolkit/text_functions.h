#pragma once

#include <cstdint>
#include <string>

class wxFont;
class wxStaticText;
class wxWindow;

// Gives the window the bold default GUI font. All windows share one font
// object, taken from the system on the first call. GUI thread only.
void makeBold(wxWindow* window);

namespace qv {

// Gives a static text the bold font bold, made from its own font, so that it
// looks as SetFont(bold) would make it. Where bold is the text's own font made
// bold, the label draws itself bold by its own text attributes and the font
// is only recorded on the window (GetFont and text measures see it): wxGTK's
// SetFont gives every text a style provider of its own, which GTK must style
// on its own, a cost that adds up in a window of many bold texts. Any other
// font goes through SetFont. GUI thread only.
void makeTextBold(wxStaticText* text, const wxFont& bold);

}  // namespace qv

// The decimal text of value with the digit grouping of the user's default
// locale; the classic "C" locale when the user's cannot be made.
std::string formatNumber(std::uint64_t value);
