#pragma once

#include <wx/defs.h>

// Dark or light window frames to match the system's appearance. The main
// window calls these when the system reports a colour or appearance change;
// windows created later get their frames from the toolkit itself.

// Gives every top-level window a dark frame when the system appearance is
// dark, a light one otherwise.
void applyDarkTitleBars();

// Makes the frame of one top-level window (its native handle) dark (1) or
// light (0) and has it redrawn at once. A null handle does nothing, and so
// does a window that is not on screen yet.
void setDarkTitleBar(WXWidget handle, int dark);

// Lets the system's own colour cache catch up after a colour change. GTK
// hands out new colours by itself, so there is nothing to do here.
void refreshImmersiveColours();
