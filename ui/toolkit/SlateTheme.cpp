/*
 * Computes the palette that the class's getters hand out: constants, shades derived from them and
 * the system selection colour, all stored as fields.
 */
#include "ui/toolkit/SlateTheme.h"

#include "ui/toolkit/colour_functions.h"
#include "ui/toolkit/system_colour.h"

SlateTheme::SlateTheme() { SlateTheme::initColours(); }

void SlateTheme::initColours() {
    buttonFace = wxColour(199, 212, 221);
    buttonLight = wxColour(232, 238, 242);
    buttonBorder = wxColour(147, 166, 179);
    // Text colours follow from buttonFace, so a new face needs no separate text constants.
    buttonText = contrast(buttonFace);
    disabledText = shade(buttonFace);
    accent = qv::opaqueSystemColour(wxSYS_COLOUR_HIGHLIGHT);
    rowBackground = wxColour(199, 212, 221);
    alternateRowBackground = wxColour(232, 238, 242);
    highlight = accent;
    hoverRowBackground = tint(rowBackground);
    groupRowBackground = wxColour(179, 196, 208);
    groupRowText = wxColour(60, 60, 100);
    bannerBackground = wxColour(188, 205, 219);
    bannerText = wxColour(35, 56, 74);
}
