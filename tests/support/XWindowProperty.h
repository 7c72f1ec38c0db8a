#pragma once

// Header-only: the includer links GTK and Xlib.
#include <optional>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace qv::test {

// A text property of the X window of a realised GTK window, read through a
// connection of its own, so the value is what the X server (and a window
// manager) sees. Empty when the property is not set.
inline std::optional<std::string> xTextProperty(GtkWidget* widget, const char* name) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window == nullptr) return std::nullopt;
    const ::Window xid = gdk_x11_window_get_xid(window);
    gdk_display_sync(gdk_window_get_display(window));

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    std::optional<std::string> value;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, xid, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &remaining,
                           &data) == Success &&
        type != None && format == 8) {
        value = std::string(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    XCloseDisplay(display);
    return value;
}

inline std::optional<std::string> themeVariantOf(GtkWidget* widget) {
    return xTextProperty(widget, "_GTK_THEME_VARIANT");
}

}  // namespace qv::test
