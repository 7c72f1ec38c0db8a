/*
 * Drives the wxWidgets event loop by hand so that tests can wait for window state, then reads
 * pixels back for comparison. The waiting helpers all rest on one pumping pass, repeated until a
 * condition holds, a deadline passes or the queues are empty. Capturing pumps nothing itself, so a
 * window should be shown and painted first.
 */
#include "tests/support/GuiTest.h"

#include <cstdio>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/window.h>

namespace qv::test {
namespace {

void pumpOnce() {
    if (wxTheApp == nullptr) return;
    wxTheApp->ProcessPendingEvents();
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop != nullptr) {
        while (loop->Pending()) loop->Dispatch();
    }
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

}  // namespace

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pumpOnce();
        // Tested after a pass and before the deadline, so even a zero timeout pumps once and can
        // succeed.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void pumpEvents() {
    // The cap of 50 passes ends the loop even when handlers keep queuing new events.
    for (int i = 0; i < 50; ++i) {
        pumpOnce();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if ((loop == nullptr || !loop->Pending()) && !wxTheApp->HasPendingEvents()) break;
    }
}

bool showAndWait(wxWindow* window, std::chrono::milliseconds timeout) {
    window->Show();
    window->Raise();
    const bool shown = pumpUntil([window] { return window->IsShownOnScreen(); }, timeout);
    window->Refresh();
    window->Update();
    pumpEvents();
    return shown;
}

wxImage captureWindow(wxWindow* window) {
    window->Update();
    const wxSize size = window->GetClientSize();
    // A client area of 0 by 0 still gets a 1 by 1 bitmap, as an empty one would be invalid.
    wxBitmap bitmap(size.x > 0 ? size.x : 1, size.y > 0 ? size.y : 1, 24);
    {
        wxClientDC source(window);
        // The block ends here so that the bitmap is deselected before it is converted.
        wxMemoryDC target(bitmap);
        target.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    return bitmap.ConvertToImage();
}

wxColour pixelAt(const wxImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return wxColour();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

wxColour pixelAt(const wxImage& image, const wxPoint& point) { return pixelAt(image, point.x, point.y); }

std::string colourText(const wxColour& colour) {
    if (!colour.IsOk()) return "(none)";
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.Red(), colour.Green(), colour.Blue());
    return text;
}

}  // namespace qv::test
