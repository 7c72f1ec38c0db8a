#pragma once

#include <unordered_map>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/hashmap.h>
#include <wx/string.h>

namespace qv {

// Remembers the extents GetTextExtent gave for each text in each font, so
// that repainting the same cells does not measure (shape) their texts again.
// A font is told apart by its shared data, which the cache keeps alive, so an
// entry never answers for another font. Bounded: a font's texts are
// forgotten once there are too many. GUI thread only.
class TextExtentCache {
public:
    // The text's extent in the font, as dc.GetTextExtent gives it with that
    // font set; the caller has set the font on the context already.
    wxSize extent(wxDC& dc, const wxString& text, const wxFont& font);
    void clear();

private:
    struct FontTexts {
        wxFont font;  // holds the shared data the key points at
        std::unordered_map<wxString, wxSize, wxStringHash, wxStringEqual> sizes;
    };
    std::unordered_map<const void*, FontTexts> fonts;
};

}  // namespace qv
