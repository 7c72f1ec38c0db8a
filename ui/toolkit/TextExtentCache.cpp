/*
 * Measures a text through the device context on its first request in a font, then answers repeats
 * from a two-level map: font data first, text second.
 */
#include "ui/toolkit/TextExtentCache.h"

namespace qv {
namespace {

constexpr std::size_t kTextsPerFont = 8192;
constexpr std::size_t kFonts = 64;

}  // namespace

wxSize TextExtentCache::extent(wxDC& dc, const wxString& text, const wxFont& font) {
    const void* key = font.GetRefData();
    auto found = fonts.find(key);
    if (found == fonts.end()) {
        // The table is emptied whole, which invalidates found; the emplace below sets it again.
        if (fonts.size() >= kFonts) fonts.clear();
        found = fonts.emplace(key, FontTexts{font, {}}).first;
    }
    auto& sizes = found->second.sizes;
    const auto known = sizes.find(text);
    if (known != sizes.end()) return known->second;
    if (sizes.size() >= kTextsPerFont) sizes.clear();
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetTextExtent(text, &width, &height);
    const wxSize size(width, height);
    sizes.emplace(text, size);
    return size;
}

void TextExtentCache::clear() { fonts.clear(); }

}  // namespace qv
