/*
 * Photographs a window by reading its rectangle from the X server's root window, converting the
 * pixels to RGB and saving them as PNG. An invalid image carries failure from one step to the
 * next: the capture returns it when a check fails, and savePng turns it into false. The waiting
 * functions run the event loop through one shared helper, because a window paints only while
 * events are handled.
 */
#include "tools/screenshots/screen_capture.h"

#include <algorithm>
#include <cstdio>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/gdicmn.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "tests/support/GuiTest.h"

namespace qv::screenshots {
namespace {

// The position of a colour mask's lowest bit and its width, to turn a pixel
// of the server's visual into 8-bit channels.
struct Channel {
    // Zero bits marks a colour whose mask is empty.
    int shift = 0;
    int bits = 0;
};

// Counts the zeros below the mask, then its ones: 0xF800 gives shift 11 and 5 bits. An empty mask
// returns early, since the first loop would never end on it.
Channel channelOf(unsigned long mask) {
    Channel channel;
    if (mask == 0) return channel;
    while ((mask & 1UL) == 0) {
        mask >>= 1;
        ++channel.shift;
    }
    while ((mask & 1UL) != 0) {
        mask >>= 1;
        ++channel.bits;
    }
    return channel;
}

// Stretches the channel to the full 0 to 255 range: with 5 bits, 31 becomes 255 and 16 becomes
// 131. The early return avoids dividing by zero.
unsigned char level(unsigned long pixel, const Channel& channel) {
    if (channel.bits == 0) return 0;
    const unsigned long value = (pixel >> channel.shift) & ((1UL << channel.bits) - 1);
    const unsigned long max = (1UL << channel.bits) - 1;
    return static_cast<unsigned char>(value * 255 / max);
}

}  // namespace

wxImage captureOnScreen(wxTopLevelWindow* window) {
    if (window == nullptr || !window->IsShownOnScreen()) return wxImage();
    GtkWidget* widget = window->GetHandle();
    GdkWindow* gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    // The GDK window is null until the widget is realized, and the X11 calls below accept only an
    // X11 window.
    if (gdkWindow == nullptr || !GDK_IS_X11_WINDOW(gdkWindow)) return wxImage();

    GdkDisplay* gdkDisplay = gdk_window_get_display(gdkWindow);
    // Sends GDK's queued drawing first, then XSync waits until the server has processed it;
    // otherwise the picture could miss the latest paint.
    gdk_display_flush(gdkDisplay);
    Display* display = gdk_x11_display_get_xdisplay(gdkDisplay);
    const ::Window xid = gdk_x11_window_get_xid(gdkWindow);
    XSync(display, False);

    XWindowAttributes attributes;
    // Asks the server itself, as the toolkit may count a window as shown before it is mapped.
    if (XGetWindowAttributes(display, xid, &attributes) == 0 || attributes.map_state != IsViewable) {
        return wxImage();
    }
    const ::Window root = attributes.root;
    int left = 0;
    int top = 0;
    ::Window child = 0;
    // A window manager may put the window inside a frame, so its own x and y can be relative to
    // that frame; translating its origin gives root coordinates.
    XTranslateCoordinates(display, xid, root, 0, 0, &left, &top, &child);

    // Read from the root window, clipped to the screen: what the server shows
    // there, whatever the window's own backing holds.
    XWindowAttributes screen;
    XGetWindowAttributes(display, root, &screen);
    // XGetImage fails with an X error if the rectangle leaves the screen. A window 300 wide at
    // left -10 is read from 0 to 290.
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    const int x1 = std::min(left + attributes.width, screen.width);
    const int y1 = std::min(top + attributes.height, screen.height);
    if (x1 <= x0 || y1 <= y0) return wxImage();

    XImage* pixels = XGetImage(display, root, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                               AllPlanes, ZPixmap);
    if (pixels == nullptr) return wxImage();
    const Channel red = channelOf(pixels->red_mask);
    const Channel green = channelOf(pixels->green_mask);
    const Channel blue = channelOf(pixels->blue_mask);
    // The buffer starts uncleared because the loop writes all three bytes of every pixel.
    wxImage image(x1 - x0, y1 - y0, false);
    unsigned char* out = image.GetData();
    for (int y = 0; y < y1 - y0; ++y) {
        for (int x = 0; x < x1 - x0; ++x) {
            // XGetPixel hides the image's byte order and pixel size.
            const unsigned long pixel = XGetPixel(pixels, x, y);
            *out++ = level(pixel, red);
            *out++ = level(pixel, green);
            *out++ = level(pixel, blue);
        }
    }
    XDestroyImage(pixels);
    return image;
}

bool parkPointer() {
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    if (gdkDisplay == nullptr || !GDK_IS_X11_DISPLAY(gdkDisplay)) return false;
    Display* display = gdk_x11_display_get_xdisplay(gdkDisplay);
    const ::Window root = DefaultRootWindow(display);
    XWindowAttributes screen;
    XGetWindowAttributes(display, root, &screen);
    const wxPoint corner(screen.width - 1, screen.height - 1);
    // With the root as destination the coordinates are absolute, not relative to the present
    // position.
    XWarpPointer(display, None, root, 0, 0, 0, 0, corner.x, corner.y);
    XSync(display, False);
    // The server has moved the pointer by now, but the toolkit may still need to handle events
    // before it reports the new place.
    return waitUntil([&] { return wxGetMousePosition() == corner; }, std::chrono::seconds(5));
}

void letPaint(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    qv::test::pumpUntil([end] { return std::chrono::steady_clock::now() >= end; }, time);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return qv::test::pumpUntil(condition, timeout);
}

bool savePng(const wxImage& image, const std::filesystem::path& file) {
    if (!image.IsOk()) {
        std::fprintf(stderr, "qv_screenshots: nothing on the screen for %s\n", file.c_str());
        return false;
    }
    // Needs the PNG handler, which the application registers in OnInit.
    if (!image.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) {
        std::fprintf(stderr, "qv_screenshots: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

}  // namespace qv::screenshots
