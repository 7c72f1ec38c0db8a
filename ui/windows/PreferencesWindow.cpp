#include "ui/windows/PreferencesWindow.h"

#include <wx/arrstr.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/AppConfig.h"
#include "core/Translator.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/system_colour.h"
#include "ui/toolkit/text_functions.h"
#include "ui/toolkit/wxBeveledPanel.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/windows/DesktopServices.h"
#include "ui/windows/spin_control.h"

namespace {

constexpr int kRaised = 1;
constexpr int kSunken = 2;

constexpr int kMinScanPeriod = 30;   // seconds
constexpr int kMaxScanPeriod = 600;  // seconds

constexpr int kAlarmEvery = 0;
constexpr int kAlarmOnce = 1;
constexpr int kAlarmAfterRetries = 2;

// The uptime choice's entries; the index is the uptime mode.
constexpr const char* uptimeChoices[] = {"preferences.uptime_none", "stats.time_range_24h", "stats.time_range_7d",
                                         "stats.time_range_all"};

wxString text(const char* key) { return Translator::instance().translateWx(key); }

wxStaticText* makeHeading(wxWindow* parent, const char* key) {
    auto* heading = new wxStaticText(parent, wxID_ANY, text(key), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    makeBold(heading);
    return heading;
}

}  // namespace

PreferencesWindow::PreferencesWindow(wxWindow* parent, std::shared_ptr<AppConfig> config,
                                     std::shared_ptr<ThemeManager> themes, std::shared_ptr<DesktopServices> desktop)
    : wxDialog(parent, wxID_ANY, text("preferences.title"), wxDefaultPosition,
               wxWindow::FromDIP(wxSize(400, 440), parent), wxDEFAULT_DIALOG_STYLE, "dialog"),
      config(std::move(config)),
      themes(std::move(themes)) {
    if (!desktop) desktop = systemDesktopServices();
    SetBackgroundColour(qv::opaqueSystemColour(wxSYS_COLOUR_BTNFACE));
    Centre(wxBOTH);
    buildControls(desktop->hasSystemTray());
    Bind(wxEVT_BUTTON, &PreferencesWindow::onOk, this, okButtonId);
    Bind(wxEVT_BUTTON, &PreferencesWindow::onCancel, this, cancelButtonId);
    Bind(wxEVT_CHAR_HOOK, &PreferencesWindow::onCharHook, this);
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::buildControls(bool trayAvailable) {
    Theme* theme = themes ? themes->currentTheme() : activeThemeOrSystem();

    auto* outerPanel = new wxBeveledPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, kRaised, kSunken);
    wxStaticText* generalHeading = makeHeading(outerPanel, "preferences.general");
    auto* generalPanel = new wxBeveledPanel(outerPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, kRaised, kSunken);

    hideToTrayBox = new wxCheckBox(generalPanel, hideToTrayBoxId, text("preferences.hide_to_tray"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "check");
    hideToTrayBox->SetValue(config->getHideToTray());
    if (!trayAvailable) {
        hideToTrayBox->Disable();
        noTrayNote = new wxStaticText(generalPanel, wxID_ANY, text("preferences.no_tray"), wxDefaultPosition,
                                      wxDefaultSize, 0, "staticText");
        noTrayNote->Wrap(FromDIP(340));
    }
    largeTextBox = new wxCheckBox(generalPanel, wxID_ANY, text("preferences.large_text"));
    largeTextBox->SetValue(config->getLargeText());
    themeColorsOnlyBox = new wxCheckBox(generalPanel, wxID_ANY, text("preferences.theme_colors_only"));
    themeColorsOnlyBox->SetValue(config->getThemeColorsOnly());
    notificationsBox = new wxCheckBox(generalPanel, wxID_ANY, text("preferences.os_notifications"));
    notificationsBox->SetValue(config->getOsNotifications());
    showGroupsBox = new wxCheckBox(generalPanel, wxID_ANY, text("preferences.show_groups"));
    showGroupsBox->SetValue(config->getShowGroups());

    auto* uptimeLabel = new wxStaticText(generalPanel, wxID_ANY, text("preferences.uptime_column"));
    wxArrayString uptimeEntries;
    for (const char* key : uptimeChoices) uptimeEntries.Add(text(key));
    uptimeChoice = new wxChoice(generalPanel, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(160, -1)), uptimeEntries, 0,
                                wxDefaultValidator, "choice");
    // The stored mode is clamped when loaded; a value set out of range in
    // this run selects nothing rather than asserting.
    if (const int mode = config->getUptimeMode(); mode >= 0 && mode < static_cast<int>(uptimeEntries.size())) {
        uptimeChoice->SetSelection(mode);
    }

    auto* scanLabel = new wxStaticText(generalPanel, wxID_ANY, text("preferences.scan_period"));
    scanPeriodSpin =
        new wxSpinCtrl(generalPanel, scanPeriodSpinId, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                       kMinScanPeriod, kMaxScanPeriod, config->getScanPeriod(), "wxSpinCtrl");
    qv::setSpinWidth(scanPeriodSpin, 80);

    wxStaticText* alarmHeading = makeHeading(outerPanel, "preferences.alarm_sound");
    auto* alarmPanel = new wxBeveledPanel(outerPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, kRaised, kSunken);
    alarmRadios[kAlarmEvery] =
        new wxRadioButton(alarmPanel, wxID_ANY, text("preferences.alarm_every"), wxDefaultPosition, wxDefaultSize,
                          wxRB_GROUP, wxDefaultValidator, "radioButton");
    alarmRadios[kAlarmOnce] = new wxRadioButton(alarmPanel, wxID_ANY, text("preferences.alarm_once"));
    alarmRadios[kAlarmAfterRetries] = new wxRadioButton(alarmPanel, wxID_ANY, text("preferences.alarm_after_retries"));
    if (const int mode = config->getAlarmMode(); mode >= 0 && mode < static_cast<int>(alarmRadios.size())) {
        alarmRadios[static_cast<std::size_t>(mode)]->SetValue(true);
    }

    auto* buttonPanel = new wxBeveledPanel(outerPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, kSunken, kRaised);
    okButton = new wxGradientButton(buttonPanel, okButtonId, text("dlg.btn_ok"), theme);
    cancelButton = new wxGradientButton(buttonPanel, cancelButtonId, text("dlg.btn_cancel"), theme);

    const int belowFlags = wxLEFT | wxRIGHT | wxBOTTOM;

    auto* uptimeRow = new wxBoxSizer(wxHORIZONTAL);
    uptimeRow->Add(uptimeLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    uptimeRow->Add(uptimeChoice, 0, wxALIGN_CENTER_VERTICAL, 0);

    auto* scanRow = new wxBoxSizer(wxHORIZONTAL);
    scanRow->Add(scanLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    scanRow->Add(scanPeriodSpin, 0, wxALIGN_CENTER_VERTICAL, 0);

    auto* general = new wxBoxSizer(wxVERTICAL);
    general->Add(hideToTrayBox, 0, wxALL, 6);
    if (noTrayNote != nullptr) general->Add(noTrayNote, 0, belowFlags, 6);
    general->Add(largeTextBox, 0, belowFlags, 6);
    general->Add(themeColorsOnlyBox, 0, belowFlags, 6);
    general->Add(notificationsBox, 0, belowFlags, 6);
    general->Add(showGroupsBox, 0, belowFlags, 6);
    general->Add(uptimeRow, 0, belowFlags, 6);
    general->Add(scanRow, 0, belowFlags, 6);
    generalPanel->SetSizer(general);

    auto* alarm = new wxBoxSizer(wxVERTICAL);
    alarm->Add(alarmRadios[kAlarmEvery], 0, wxALL, 6);
    alarm->Add(alarmRadios[kAlarmOnce], 0, belowFlags, 6);
    alarm->Add(alarmRadios[kAlarmAfterRetries], 0, belowFlags, 6);
    alarmPanel->SetSizer(alarm);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    buttons->Add(okButton, 0, wxALL, 8);
    buttons->Add(cancelButton, 0, wxALL, 8);
    buttons->AddStretchSpacer(1);
    buttonPanel->SetSizer(buttons);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(generalHeading, 0, wxLEFT | wxTOP, 10);
    outer->Add(generalPanel, 0, wxEXPAND | wxALL, 6);
    outer->Add(alarmHeading, 0, wxLEFT | wxTOP, 10);
    outer->Add(alarmPanel, 0, wxEXPAND | wxALL, 6);
    outer->AddStretchSpacer(1);
    outer->Add(buttonPanel, 0, wxEXPAND | belowFlags, 6);
    outerPanel->SetSizer(outer);

    auto* dialog = new wxBoxSizer(wxVERTICAL);
    dialog->Add(outerPanel, 1, wxEXPAND, 0);
    SetSizer(dialog);
    // The note on a missing tray (or long translations) can need more than
    // the usual height: the dialog grows rather than cut off the buttons.
    const wxSize client = GetClientSize();
    const int needed = dialog->GetMinSize().y;
    if (needed > client.y) {
        SetClientSize(client.x, needed);
        Centre(wxBOTH);
    }
    Layout();
}

void PreferencesWindow::onOk(wxCommandEvent&) {
    // Without a tray the box cannot be changed: the stored value goes back.
    config->setHideToTray(hideToTrayBox->IsEnabled() ? hideToTrayBox->GetValue() : config->getHideToTray());
    config->setLargeText(largeTextBox->GetValue());
    config->setThemeColorsOnly(themeColorsOnlyBox->GetValue());
    config->setOsNotifications(notificationsBox->GetValue());
    config->setShowGroups(showGroupsBox->GetValue());
    const int uptimeMode = uptimeChoice->GetSelection();
    config->setUptimeMode(uptimeMode != wxNOT_FOUND ? uptimeMode : config->getUptimeMode());
    config->setScanPeriod(scanPeriodSpin->GetValue());
    int alarmMode = kAlarmOnce;
    if (alarmRadios[kAlarmEvery]->GetValue()) {
        alarmMode = kAlarmEvery;
    } else if (alarmRadios[kAlarmAfterRetries]->GetValue()) {
        alarmMode = kAlarmAfterRetries;
    }
    config->setAlarmMode(alarmMode);
    EndModal(wxID_OK);
}

void PreferencesWindow::onCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

// Escape is Cancel, whichever control has the focus.
void PreferencesWindow::onCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    if (IsModal()) EndModal(wxID_CANCEL);
}
