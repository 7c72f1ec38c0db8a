/*
 * Caches text sizes and character heights per font, so that a repeated text is not measured again.
 * Fonts are told apart by the address of their shared data, so copies of one font share an entry.
 * Both levels are bounded by emptying them whole when full.
 */
#include "ui/toolkit/TextExtentCache.h"

namespace qv {
namespace {

constexpr std::size_t kFonts = 64;

}  // namespace

TextExtentCache::TextExtentCache(std::size_t texts) : textsPerFont(texts) {}

TextExtentCache::FontTexts& TextExtentCache::entry(const wxFont& font) {
    const void* key = font.GetRefData();
    auto found = fonts.find(key);
    if (found == fonts.end()) {
        if (fonts.size() >= kFonts) fonts.clear();
        // The stored font copy keeps that data alive, so its address cannot pass to another font
        // while the entry exists.
        found = fonts.emplace(key, FontTexts{font, {}, -1}).first;
    }
    return found->second;
}

wxSize TextExtentCache::extent(wxDC& dc, const wxString& text, const wxFont& font) {
    wxSize size;
    if (find(text, font, size)) return size;
    // Measures with the font selected in dc; the font argument is only the key, so the caller must
    // select it first.
    size = dc.GetTextExtent(text);
    remember(text, font, size);
    return size;
}

bool TextExtentCache::find(const wxString& text, const wxFont& font, wxSize& out) const {
    const auto found = fonts.find(font.GetRefData());
    if (found == fonts.end()) return false;
    const auto known = found->second.sizes.find(text);
    if (known == found->second.sizes.end()) return false;
    out = known->second;
    return true;
}

void TextExtentCache::remember(const wxString& text, const wxFont& font, const wxSize& size) {
    auto& sizes = entry(font).sizes;
    if (sizes.size() >= textsPerFont) sizes.clear();
    sizes.emplace(text, size);
}

int TextExtentCache::charHeight(const wxFont& font) const {
    const auto found = fonts.find(font.GetRefData());
    return found != fonts.end() ? found->second.charHeight : -1;
}

void TextExtentCache::rememberCharHeight(const wxFont& font, int height) { entry(font).charHeight = height; }

void TextExtentCache::clear() { fonts.clear(); }

}  // namespace qv
