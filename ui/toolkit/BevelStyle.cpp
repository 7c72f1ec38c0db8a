/*
 * Swaps the two edge colours only for style 2; other values, even 0, get the raised order.
 */
#include "ui/toolkit/BevelStyle.h"

#include <wx/settings.h>

void BevelStyle::refreshColours() {
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    light = style == 2 ? shadow : highlight;
    dark = style == 2 ? highlight : shadow;
}
