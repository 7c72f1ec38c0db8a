/*
 * Sets fixed lavender colours, works out text and hover shades from them, and takes accent and
 * highlight from the system selection colour.
 */
#include "ui/toolkit/LavenderTheme.h"

#include "ui/toolkit/colour_functions.h"
#include "ui/toolkit/system_colour.h"

LavenderTheme::LavenderTheme() { LavenderTheme::initColours(); }

void LavenderTheme::initColours() {
    buttonFace = wxColour(204, 208, 246);
    buttonLight = wxColour(231, 234, 252);
    buttonBorder = wxColour(150, 156, 214);
    buttonText = contrast(buttonFace);
    disabledText = shade(buttonFace);
    accent = qv::opaqueSystemColour(wxSYS_COLOUR_HIGHLIGHT);
    rowBackground = wxColour(204, 208, 246);
    alternateRowBackground = wxColour(231, 234, 252);
    // Copies accent, which must already be set, so both hold the same colour after a refresh.
    highlight = accent;
    hoverRowBackground = tint(rowBackground);
    groupRowBackground = wxColour(176, 186, 236);
    groupRowText = wxColour(60, 60, 100);
    bannerBackground = wxColour(191, 196, 238);
    bannerText = wxColour(46, 50, 112);
}
