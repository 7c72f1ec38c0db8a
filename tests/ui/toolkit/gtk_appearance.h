#pragma once

#include <gtk/gtk.h>
#include <wx/settings.h>

#include "tests/support/GuiTest.h"

namespace qv::test {

// Switches the running toolkit between GTK's light and dark Adwaita and waits
// until wxWidgets reports the new appearance (it re-reads the system colours
// when the theme name is announced again).
inline bool useDarkAdwaita(bool dark) {
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    g_object_set(settings, "gtk-theme-name", "Adwaita", nullptr);
    return pumpUntil([dark] { return wxSystemSettings::GetAppearance().IsDark() == dark; });
}

}  // namespace qv::test
