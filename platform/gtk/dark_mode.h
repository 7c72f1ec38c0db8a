#pragma once

#include <string>

// The desktop's light or dark appearance on GTK, and dark window frames on
// X11. These stand in for what Windows does through DWM and for the
// application-wide dark mode that wxWidgets 3.3 offers and 3.2 lacks. Call
// them on the GUI thread after the toolkit has opened its display.

typedef struct _GSettingsSchemaSource GSettingsSchemaSource;

namespace qv::platform {

// The desktop's colour scheme ("default", "prefer-dark" or "prefer-light"),
// read from the "color-scheme" key of the "org.gnome.desktop.interface"
// settings in the given schema source (the system's when none is given).
// Empty when the source, the schema or the key is missing: a desktop without
// them never aborts the program.
std::string desktopColourScheme();
std::string desktopColourScheme(GSettingsSchemaSource* source);

// Lets the application follow the desktop's appearance: when the desktop
// prefers a dark scheme, GTK's dark theme variant is switched on for the
// whole application. Returns true when it was. Call it before the first
// window is created and before any system colour is read: the toolkit keeps
// the colours it read until the theme itself changes.
bool followDesktopDarkMode();
bool followDesktopDarkMode(GSettingsSchemaSource* source);

// Asks the window manager to draw the frame of a top-level window dark or
// light, by the window's "_GTK_THEME_VARIANT" property on X11, and flushes the
// display so the frame changes at once. widget is a GtkWidget of the window
// (wxWidgets' native handle); its top-level window is used. Returns false,
// and does nothing, for a null widget, a window not yet realised on screen
// or a display other than X11.
bool setWindowDarkVariant(void* widget, bool dark);

}  // namespace qv::platform
