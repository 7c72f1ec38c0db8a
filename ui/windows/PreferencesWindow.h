#pragma once

#include <array>
#include <memory>

#include <wx/dialog.h>

class AppConfig;
class DesktopServices;
class ThemeManager;
class wxCheckBox;
class wxChoice;
class wxGradientButton;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticText;

// The modal preferences dialog: eight of the settings of AppConfig (all but
// the theme and the language, which the main window's menus choose). OK
// writes every one of them through the setters and ends with wxID_OK;
// Cancel, Escape and the close box end with wxID_CANCEL and store nothing.
//
// Where the desktop has no system tray, the hide-to-tray box is shown
// disabled with a line saying why, and OK stores the setting as it was:
// hiding the window to a tray that does not exist would leave it
// unreachable. GUI thread only; built on the opener's stack.
class PreferencesWindow : public wxDialog {
public:
    static constexpr int hideToTrayBoxId = 3001;
    static constexpr int scanPeriodSpinId = 3002;
    static constexpr int okButtonId = 3003;
    static constexpr int cancelButtonId = 3004;

    // desktop: says whether a system tray exists; null means
    // systemDesktopServices().
    PreferencesWindow(wxWindow* parent, std::shared_ptr<AppConfig> config, std::shared_ptr<ThemeManager> themes,
                      std::shared_ptr<DesktopServices> desktop = nullptr);
    ~PreferencesWindow() override;

private:
    void buildControls(bool trayAvailable);
    void onOk(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onCharHook(wxKeyEvent& event);

    std::shared_ptr<AppConfig> config;
    std::shared_ptr<ThemeManager> themes;
    wxCheckBox* hideToTrayBox = nullptr;
    wxCheckBox* largeTextBox = nullptr;
    wxCheckBox* themeColorsOnlyBox = nullptr;
    wxCheckBox* notificationsBox = nullptr;
    wxCheckBox* showGroupsBox = nullptr;
    wxChoice* uptimeChoice = nullptr;
    wxSpinCtrl* scanPeriodSpin = nullptr;
    // Index = alarm mode: every failure, once, after retries.
    std::array<wxRadioButton*, 3> alarmRadios{};
    wxGradientButton* okButton = nullptr;
    wxGradientButton* cancelButton = nullptr;
    // Shown under the hide-to-tray box when there is no tray; null otherwise.
    wxStaticText* noTrayNote = nullptr;
};
