/*
 * Builds a green palette in one pass from the constructor; a later initColours call reassigns the
 * same fields and picks up a changed system selection colour.
 */
#include "ui/toolkit/GreenTheme.h"

#include "ui/toolkit/colour_functions.h"
#include "ui/toolkit/system_colour.h"

GreenTheme::GreenTheme() { GreenTheme::initColours(); }

void GreenTheme::initColours() {
    buttonFace = wxColour(185, 217, 213);
    buttonLight = wxColour(225, 247, 236);
    buttonBorder = wxColour(153, 194, 176);
    buttonText = contrast(buttonFace);
    disabledText = shade(buttonFace);
    accent = qv::opaqueSystemColour(wxSYS_COLOUR_HIGHLIGHT);
    rowBackground = wxColour(185, 217, 213);
    alternateRowBackground = wxColour(225, 247, 236);
    highlight = accent;
    // Works from rowBackground, so a changed row colour also moves the hover colour.
    hoverRowBackground = tint(rowBackground);
    groupRowBackground = wxColour(155, 198, 192);
    groupRowText = wxColour(60, 60, 100);
    bannerBackground = wxColour(166, 210, 200);
    bannerText = wxColour(27, 74, 64);
}
