#pragma once

#include <wx/colour.h>

// Colour arithmetic shared by the themes and the custom controls. Every
// function reads only red, green and blue and returns an opaque colour;
// channels are truncated toward zero, never rounded.

// a moved by the fraction t towards b (t = 0 gives a, t = 1 gives b; not clamped).
wxColour blend(const wxColour& a, const wxColour& b, double t);

// The colour of text drawn on the background: black on a light background
// (luma above 0.5), (240,240,240) otherwise.
wxColour contrast(const wxColour& background);

// A muted text colour for the background: 55 % of its contrast, 45 % of itself.
wxColour shade(const wxColour& background);

// c moved 15 % away from its own lightness: darker when light, lighter when dark.
wxColour tint(const wxColour& c);
