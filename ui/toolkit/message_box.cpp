/*
 * Runs the themed message dialog and supplies its band colours, with a theme derived from the
 * system as the fallback.
 */
#include "ui/toolkit/message_box.h"

#include "ui/toolkit/SystemTheme.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/colour_functions.h"
#include "ui/toolkit/wxMessageDialogEx.h"

int showMessage(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
    wxMessageDialogEx dialog(message, caption, style, parent);
    return dialog.ShowModal();
}

Theme* activeThemeOrSystem() {
    if (Theme* theme = activeTheme()) return theme;
    static SystemTheme systemTheme;
    // No ThemeManager owns this theme, so refreshColours does not reach it; recomputing here keeps
    // it in step with the system.
    systemTheme.initColours();
    return &systemTheme;
}

std::array<wxColour, 4> messageBandColours() {
    const Theme* theme = activeThemeOrSystem();
    const wxColour face = theme->getButtonFace();
    const wxColour lighter = theme->getButtonLight();
    const wxColour accent = theme->getButtonBorder();
    return {accent, blend(accent, lighter, 0.6), blend(face, lighter, 0.15), lighter};
}
