/*
 * Rebuilds a system colour from its red, green and blue parts alone, which drops the alpha; an
 * invalid colour becomes black.
 */
#include "ui/toolkit/system_colour.h"

namespace qv {

wxColour opaqueSystemColour(wxSystemColour index) {
    const wxColour c = wxSystemSettings::GetColour(index);
    if (!c.IsOk()) return wxColour(0, 0, 0);
    return wxColour(c.Red(), c.Green(), c.Blue());
}

}  // namespace qv
