#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/image.h>

// The main window's status pictures: the application picture with a coloured
// disc (the badge) in its top-right corner that tells the aggregate state of
// the monitored network. GUI thread only.

// The badge colours and the dark ring around the disc; opaque.
extern const wxColour badgeGreen;  // every result found is Available
extern const wxColour badgeRed;    // at least one result is not Available
extern const wxColour badgeGrey;   // monitoring is paused
extern const wxColour badgeRing;

// The application picture at size x size pixels with the badge of an icon
// state (2 green, 3 red, 4 grey); any other state gives the plain picture.
wxBitmap makeStatusIconBitmap(int size, std::int32_t state);

// The base picture with a disc of the colour inside a dark ring, centred so
// that it reaches a little past the top and right edges, anti-aliased with
// 16 samples per pixel. An invalid base comes back unchanged.
wxBitmap drawStatusBadge(const wxBitmap& base, const wxColour& colour);

// Mixes the colour into one pixel of an image with an alpha channel, by the
// coverage (0 to 1) of that pixel; a fully transparent pixel takes the
// colour's own channels first. Coverage of 0 or less, or a pixel outside the
// image, leaves it alone.
void blendBadgePixel(wxImage& image, int x, int y, const wxColour& colour, double coverage);
