/*
 * Fills a blue palette of fixed colours, except that the button border, accent and highlight take
 * the system selection colour current when initColours runs.
 */
#include "ui/toolkit/BlueTheme.h"

#include "ui/toolkit/colour_functions.h"
#include "ui/toolkit/system_colour.h"

// The qualified call skips virtual dispatch, so construction runs this class's own version.
BlueTheme::BlueTheme() { BlueTheme::initColours(); }

void BlueTheme::initColours() {
    buttonFace = wxColour(193, 216, 248);
    buttonLight = wxColour(225, 236, 247);
    buttonBorder = qv::opaqueSystemColour(wxSYS_COLOUR_HIGHLIGHT);
    buttonText = contrast(buttonFace);
    disabledText = shade(buttonFace);
    accent = qv::opaqueSystemColour(wxSYS_COLOUR_HIGHLIGHT);
    rowBackground = wxColour(193, 216, 248);
    alternateRowBackground = wxColour(225, 236, 247);
    highlight = accent;
    hoverRowBackground = tint(rowBackground);
    groupRowBackground = wxColour(165, 196, 238);
    groupRowText = wxColour(60, 60, 100);
    bannerBackground = wxColour(168, 200, 240);
    bannerText = wxColour(30, 58, 95);
}
