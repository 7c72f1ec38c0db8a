/*
 * Reads the system appearance once and hands it to the platform layer for each top-level window,
 * skipping those without a native handle.
 */
#include "ui/toolkit/dark_frames.h"

#include <wx/settings.h>
#include <wx/toplevel.h>

#include "platform/gtk/dark_mode.h"

void applyDarkTitleBars() {
    const int dark = wxSystemSettings::GetAppearance().IsDark() ? 1 : 0;
    for (wxWindow* window : wxTopLevelWindows) {
        if (window != nullptr) setDarkTitleBar(window->GetHandle(), dark);
    }
}

void setDarkTitleBar(WXWidget handle, int dark) {
    if (handle == nullptr) return;
    qv::platform::setWindowDarkVariant(handle, dark != 0);
}

void refreshImmersiveColours() {}
