#pragma once

#include <cstdint>

#include <wx/colour.h>

// One bevel of a wxBeveledPanel: how it is drawn and, for the current paint,
// its two edge colours. The colours are not the owner's to set; the panel
// takes them from the system before every paint.
struct BevelStyle {
    // 0 none (nothing drawn), 1 raised, 2 sunken; any other non-zero value
    // is drawn raised.
    int32_t style = 0;
    // Top and left edges.
    wxColour light;
    // Bottom and right edges.
    wxColour dark;

    // Reads the system's button highlight and shadow into light and dark,
    // swapped for a sunken bevel.
    void refreshColours();
};
