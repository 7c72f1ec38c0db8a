/*
 * Fills an amber palette at construction, mixing fixed colours with the system selection colour,
 * which is read again on each initColours call.
 */
#include "ui/toolkit/AmberTheme.h"

#include "ui/toolkit/colour_functions.h"
#include "ui/toolkit/system_colour.h"

AmberTheme::AmberTheme() { AmberTheme::initColours(); }

void AmberTheme::initColours() {
    buttonFace = wxColour(241, 208, 158);
    buttonLight = wxColour(250, 233, 205);
    buttonBorder = wxColour(217, 160, 90);
    // Derived from buttonFace, so it must come after that assignment; the same holds for
    // disabledText.
    buttonText = contrast(buttonFace);
    disabledText = shade(buttonFace);
    accent = qv::opaqueSystemColour(wxSYS_COLOUR_HIGHLIGHT);
    rowBackground = wxColour(241, 208, 158);
    alternateRowBackground = wxColour(250, 233, 205);
    highlight = accent;
    hoverRowBackground = tint(rowBackground);
    groupRowBackground = wxColour(229, 181, 117);
    groupRowText = wxColour(60, 60, 100);
    bannerBackground = wxColour(245, 208, 138);
    bannerText = wxColour(110, 80, 0);
}
