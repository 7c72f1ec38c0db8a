#pragma once

#include <memory>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/string.h>

class wxWindow;

// Pixel sizes of a text in a font, as the grid lays out its cells. Both use a
// client DC on the window when one is given, otherwise a memory DC (with a
// small bitmap selected, which GTK needs before it can measure).

// The text's width + 10.
int measureTextWidth(const wxString& text, const wxFont& font, wxWindow* window = nullptr);

// The text's height; for an empty text the font's character height + 4.
int measureTextHeight(const wxString& text, const wxFont& font, wxWindow* window = nullptr);

namespace qv {

// The device context both functions measure with: a wxClientDC on the window,
// or a wxMemoryDC with a 1 x 1 bitmap selected when the window is null.
std::unique_ptr<wxDC> makeMeasuringDC(wxWindow* window);

// measureTextHeight on a context the caller already holds (and has not
// given a font); the result is the same as with a fresh one.
int measureTextHeight(const wxString& text, const wxFont& font, wxDC& dc);

}  // namespace qv
