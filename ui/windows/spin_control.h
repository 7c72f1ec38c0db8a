#pragma once

class wxSpinCtrl;

namespace qv {

// Gives a spin control the width asked for in DIPs, or the toolkit's own
// best width when that is wider: GTK 3 draws the two step buttons beside
// the text field, and a control narrower than both together has no room
// left for its text. GUI thread only.
void setSpinWidth(wxSpinCtrl* spin, int widthDip);

}  // namespace qv
