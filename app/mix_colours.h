#pragma once

#include <wx/colour.h>

// a moved by the fraction t towards b, each channel a + (b - a) x t truncated
// toward zero (kept within 0 to 255), opaque. When either colour is invalid,
// a copy of a.
wxColour mixColours(const wxColour& a, const wxColour& b, double t);
