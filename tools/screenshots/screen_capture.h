#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include <wx/image.h>

class wxTopLevelWindow;

namespace qv::screenshots {

// The pixels of a shown top-level window as the X server has them on the
// screen, with everything GTK draws inside it (menu bar, toolbar, status
// bar); an invalid image when the window is not on the screen. Whatever lies
// over the window shows too: capture the window on top.
wxImage captureOnScreen(wxTopLevelWindow* window);

// Moves the pointer to the screen's bottom right corner, away from every
// window, so that no picture shows a tool tip or a hovered control; true
// once the toolkit sees it there.
bool parkPointer();

// Runs the event loop for the given time, so that a window shown a moment
// ago lays itself out and paints; never longer. Not from inside an event
// handler.
void letPaint(std::chrono::milliseconds time);

// Runs the event loop until the condition holds or the time is up; the
// condition's last value.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Writes the image as PNG; false (with a line on standard error) on failure.
bool savePng(const wxImage& image, const std::filesystem::path& file);

}  // namespace qv::screenshots
