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
    // textsPerFont: how many texts of one font are kept before they are
    // forgotten together.
    explicit TextExtentCache(std::size_t textsPerFont = 8192);

    // The text's extent in the font, as dc.GetTextExtent gives it with that
    // font set; the caller has set the font on the context already.
    wxSize extent(wxDC& dc, const wxString& text, const wxFont& font);
    // The extent known for the text in the font; false when there is none.
    bool find(const wxString& text, const wxFont& font, wxSize& out) const;
    void remember(const wxString& text, const wxFont& font, const wxSize& size);
    // The font's character height (GetCharHeight), when known; -1 when not.
    int charHeight(const wxFont& font) const;
    void rememberCharHeight(const wxFont& font, int height);
    void clear();

private:
    struct FontTexts {
        wxFont font;  // holds the shared data the key points at
        std::unordered_map<wxString, wxSize, wxStringHash, wxStringEqual> sizes;
        int charHeight = -1;
    };
    FontTexts& entry(const wxFont& font);

    std::size_t textsPerFont;
    std::unordered_map<const void*, FontTexts> fonts;
};

}  // namespace qv
