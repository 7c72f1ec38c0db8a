/*
 * Measures text by setting a font on a device context and asking for the extent. The global
 * functions make a context for each call and release it on return; a caller with many texts can
 * hold one context and use the qv overload.
 */
#include "ui/toolkit/text_measure.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

namespace qv {

std::unique_ptr<wxDC> makeMeasuringDC(wxWindow* window) {
    if (window != nullptr) return std::make_unique<wxClientDC>(window);
    wxBitmap bitmap(1, 1);
    auto dc = std::make_unique<wxMemoryDC>();
    dc->SelectObject(bitmap);  // the context keeps its own reference
    return dc;
}

int measureTextHeight(const wxString& text, const wxFont& font, wxDC& dc) {
    // Set before the test for empty text, because GetCharHeight depends on the font too.
    dc.SetFont(font);
    if (text.empty()) return dc.GetCharHeight() + 4;
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetTextExtent(text, &width, &height);
    return height;
}

}  // namespace qv

int measureTextWidth(const wxString& text, const wxFont& font, wxWindow* window) {
    const std::unique_ptr<wxDC> dc = qv::makeMeasuringDC(window);
    dc->SetFont(font);
    wxCoord width = 0;
    wxCoord height = 0;
    dc->GetTextExtent(text, &width, &height);
    return width + 10;
}

int measureTextHeight(const wxString& text, const wxFont& font, wxWindow* window) {
    const std::unique_ptr<wxDC> dc = qv::makeMeasuringDC(window);
    return qv::measureTextHeight(text, font, *dc);
}
