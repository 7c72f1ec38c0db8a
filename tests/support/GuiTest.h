#pragma once

#include <chrono>
#include <functional>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

class wxWindow;

namespace qv::test {

// Runs the event loop (pending events, idle handlers, GTK's own sources and
// timers) until the condition holds or the deadline passes; returns the
// condition's last value. Never a fixed sleep: tests wait for what they need.
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs the loop until nothing is pending any more (bounded).
void pumpEvents();

// Shows a window and waits until it is mapped and has been painted once.
bool showAndWait(wxWindow* window, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The pixels a window (or control) shows on screen, read back from the X
// server, the size of its client area.
wxImage captureWindow(wxWindow* window);

// The colour of one pixel of an image.
wxColour pixelAt(const wxImage& image, int x, int y);
wxColour pixelAt(const wxImage& image, const wxPoint& point);

// Formats a colour as "#rrggbb" for test messages.
std::string colourText(const wxColour& colour);

}  // namespace qv::test
