#pragma once

#include <wx/font.h>

class wxStaticText;

namespace qv {

// Makes static texts bold in one font so that each looks as SetFont(bold)
// would make it, cheaply when there are many. Where bold is the texts' own
// font made bold, a text draws itself bold by its label's own attributes and
// the font is only recorded on the window (GetFont and text measures see
// it): wxGTK's SetFont gives every text a style provider of its own, which
// GTK styles one by one, a cost that adds up in a window of many bold texts.
// Any other font goes through SetFont. All texts given to one object must
// have the same font of their own (none set, as a new text has); the first
// one decides for the rest, so that the fonts are compared once. GUI thread.
class BoldTexts {
public:
    explicit BoldTexts(const wxFont& bold);

    void apply(wxStaticText* text);

private:
    enum class Way { Undecided, Attributes, SetFont };

    wxFont bold;
    Way way = Way::Undecided;
};

}  // namespace qv
