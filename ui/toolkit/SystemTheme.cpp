/*
 * Derives the palette from the system colours in force when initColours runs; an existing object
 * keeps its old colours after an appearance change until that is called again.
 */
#include "ui/toolkit/SystemTheme.h"

#include "ui/toolkit/colour_functions.h"
#include "ui/toolkit/system_colour.h"

SystemTheme::SystemTheme() { SystemTheme::initColours(); }

void SystemTheme::initColours() {
    buttonFace = qv::opaqueSystemColour(wxSYS_COLOUR_BTNFACE);
    buttonLight = qv::opaqueSystemColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    buttonBorder = qv::opaqueSystemColour(wxSYS_COLOUR_BTNSHADOW);
    buttonText = qv::opaqueSystemColour(wxSYS_COLOUR_BTNTEXT);
    disabledText = qv::opaqueSystemColour(wxSYS_COLOUR_GRAYTEXT);
    accent = qv::opaqueSystemColour(wxSYS_COLOUR_HIGHLIGHT);
    // Only an input for alternateRowBackground, not kept as a field.
    const wxColour window = qv::opaqueSystemColour(wxSYS_COLOUR_WINDOW);

    // Face shifted 30 % towards the button shadow.
    rowBackground = blend(buttonBorder, buttonFace, 0.7);
    alternateRowBackground = blend(window, buttonFace, 0.3);
    highlight = accent;
    hoverRowBackground = tint(rowBackground);
    groupRowBackground = blend(rowBackground, buttonBorder, 0.45);
    bannerBackground = blend(buttonFace, accent, 0.22);
    bannerText = buttonText;
    // Needs groupRowBackground, which itself needs rowBackground, so these assignments must keep
    // their order.
    groupRowText = contrast(groupRowBackground);
}
