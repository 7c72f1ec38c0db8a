#pragma once

#include <cstdlib>
#include <string>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "tests/support/GuiTest.h"

namespace qv::test {

// Paints a control with its own render function onto a memory DC the size of
// its client area and returns the pixels.
template <class Control>
wxImage renderToImage(Control* control) {
    const wxSize size = control->GetClientSize();
    wxBitmap bitmap(size.x > 0 ? size.x : 1, size.y > 0 ? size.y : 1, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        control->render(dc);
    }
    return bitmap.ConvertToImage();
}

// Channel by channel within the tolerance.
inline bool nearColour(const wxColour& a, const wxColour& b, int tolerance) {
    return a.IsOk() && b.IsOk() && std::abs(a.Red() - b.Red()) <= tolerance &&
           std::abs(a.Green() - b.Green()) <= tolerance && std::abs(a.Blue() - b.Blue()) <= tolerance;
}

// top with the given alpha (0 to 255) composited over an opaque colour.
inline wxColour over(const wxColour& top, int alpha, const wxColour& below) {
    auto mix = [alpha](int t, int b) { return (t * alpha + b * (255 - alpha) + 127) / 255; };
    return wxColour(mix(top.Red(), below.Red()), mix(top.Green(), below.Green()), mix(top.Blue(), below.Blue()));
}

// a and b mixed, t = 0 giving a.
inline wxColour mixColour(const wxColour& a, const wxColour& b, double t) {
    auto mix = [t](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5); };
    return wxColour(mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()));
}

inline std::string pixelText(const wxImage& image, int x, int y) {
    return "(" + std::to_string(x) + "," + std::to_string(y) + ") " + colourText(pixelAt(image, x, y));
}

}  // namespace qv::test
