#include "platform/gtk/dark_mode.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace qv::platform {
namespace {

constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";
constexpr const char* kColourSchemeKey = "color-scheme";

}  // namespace

std::string desktopColourScheme() { return desktopColourScheme(g_settings_schema_source_get_default()); }

std::string desktopColourScheme(GSettingsSchemaSource* source) {
    // GSettings aborts the process on a schema or key it does not know, so
    // both are looked up first.
    if (source == nullptr) return {};
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE);
    if (schema == nullptr) return {};
    std::string scheme;
    if (g_settings_schema_has_key(schema, kColourSchemeKey)) {
        GSettingsSchemaKey* key = g_settings_schema_get_key(schema, kColourSchemeKey);
        const bool isText = g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_STRING);
        g_settings_schema_key_unref(key);
        if (isText) {
            GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
            gchar* value = g_settings_get_string(settings, kColourSchemeKey);
            if (value != nullptr) scheme = value;
            g_free(value);
            g_object_unref(settings);
        }
    }
    g_settings_schema_unref(schema);
    return scheme;
}

bool followDesktopDarkMode() { return followDesktopDarkMode(g_settings_schema_source_get_default()); }

bool followDesktopDarkMode(GSettingsSchemaSource* source) {
    if (desktopColourScheme(source) != "prefer-dark") return false;
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) return false;
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    return true;
}

bool setWindowDarkVariant(void* widget, bool dark) {
#ifdef GDK_WINDOWING_X11
    if (widget == nullptr || !GTK_IS_WIDGET(widget)) return false;
    GtkWidget* toplevel = gtk_widget_get_toplevel(static_cast<GtkWidget*>(widget));
    // gtk_widget_get_toplevel returns the topmost ancestor even when that is no window, hence the
    // second test.
    if (toplevel == nullptr || !gtk_widget_is_toplevel(toplevel)) return false;
    GdkWindow* window = gtk_widget_get_window(toplevel);
    // The GdkWindow is null until the widget is realised, and a GTK built with X11 support may
    // still be running on Wayland.
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return false;
    gdk_x11_window_set_theme_variant(window, const_cast<char*>(dark ? "dark" : "light"));
    gdk_display_flush(gdk_window_get_display(window));
    return true;
#else
    (void)widget;
    (void)dark;
    return false;
#endif
}

}  // namespace qv::platform
