#pragma once

#include <wx/colour.h>
#include <wx/settings.h>

namespace qv {

// A system colour as the toolkit reports it now, made opaque: GTK hands out
// some of its colours with a translucent alpha, and theme colours never are.
wxColour opaqueSystemColour(wxSystemColour index);

}  // namespace qv
