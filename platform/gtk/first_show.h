#pragma once

// The first show of a top-level window under a window manager. wxGTK holds
// that show back until the window manager has told it the size of the
// window's frame, and realises the window meanwhile with a stand-in size of
// 2 x 1 pixels; when the show comes, GTK lays the window out once at that
// size before the real one, squeezing the menu bar and the toolbar below
// their minimum (GTK warns on standard error about each) and sending the
// window a size event for a 2 x 1 client area. Call on the GUI thread.

namespace qv::platform {

// Gives a top-level window that has not been realised yet the size it is to
// have (its frame's outer size, in pixels) as its allocation, so that the
// first layout GTK makes is at that size. widget is the GtkWindow
// (wxWidgets' native handle). Returns false, and does nothing, for a null
// widget, one that is no GtkWindow, a window already realised (shown once)
// or a size that is not positive.
bool sizeBeforeFirstShow(void* widget, int width, int height);

}  // namespace qv::platform
