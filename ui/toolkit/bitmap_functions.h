#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/image.h>

// Turning the built-in pictures into display-ready bitmaps.

// A 32-bit bitmap of size x size pixels from a square picture. A masked
// picture first gets an alpha channel from its mask, softened by smoothAlpha;
// a picture without a mask keeps its alpha as it is. Scaling is bicubic and
// happens only when size differs from the picture's width. An invalid
// picture (a table the toolkit could not read) gives an invalid bitmap.
wxBitmap makeIconBitmap(const wxBitmap& source, int size);

// The picture mixed onto a solid background, without alpha, at the screen's
// depth. Anything it cannot treat (an invalid bitmap or colour, a picture
// with neither mask nor alpha) comes back unchanged.
wxBitmap flattenAlpha(const wxBitmap& source, const wxColour& background);

// Replaces each alpha value by the 1-2-1 weighted 3 x 3 average around it,
// edges clamped, leaving the colours as they are. An image without alpha is
// left alone.
void smoothAlpha(wxImage& image);
