#pragma once

#include <memory>

#include <wx/dialog.h>
#include <wx/string.h>

#include "core/Service.h"
#include "core/Target.h"

class DesktopServices;
class Theme;
class ThemeManager;
class wxBeveledPanel;
class wxCellView;
class wxCellViewDefaultDataSource;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxCommandEvent;
class wxGradientButton;
class wxKeyEvent;
class wxRadioButton;
class wxSizeEvent;
class wxSpinCtrl;
class wxTextCtrl;

// The text of one entry of the dialog's catalogue choice: the service's name,
// then its protocol and, unless it is ICMP, its port in parentheses:
// "ICMP Ping (ICMP)", "HTTP Probe (HTTP:80)".
wxString catalogueEntryLabel(const Service& service);

// The modal dialog behind the Add host and Edit host commands. The
// constructor chosen fixes the mode. The dialog edits a working copy of a
// target and stores nothing itself: after ShowModal returned wxID_OK the
// caller takes editedTarget and stores it through the TargetStore (addTarget
// after Add host, updateTarget after Edit host). In add mode OK resolves the
// typed host name through the desktop services, showing a busy cursor while
// the resolver works, and refuses a name that holds a control character, that
// does not resolve or that a stored target already has; in edit mode the host
// name and its address are shown read-only and never resolved again. The list
// never takes a second service of one protocol and port, nor of one name.
//
// The catalogue and the groups offered are read from TargetStore::instance
// without its lock when the dialog is built: only the GUI thread changes the
// store, and nothing else can while the dialog is modal. Opens 520 x 700
// DIPs in add mode and 520 x 740 in edit mode, larger where the fonts or the
// window manager's frame need more room. GUI thread only; lives on its
// opener's stack for one modal loop.
class AddTargetWindow : public wxDialog {
public:
    // Control identifiers; all other controls use wxID_ANY.
    static constexpr int ID_CATALOGUE = 3100;
    static constexpr int ID_ADD_SERVICE = 3101;
    static constexpr int ID_REMOVE_SERVICE = 3102;
    static constexpr int ID_OK = 3103;
    static constexpr int ID_CANCEL = 3104;
    static constexpr int ID_SERVICES_LIST = 3105;
    static constexpr int ID_GLOBAL_PERIOD = 3106;
    static constexpr int ID_CUSTOM_PERIOD = 3107;

    // The target's own scan period the dialog offers, in seconds.
    static constexpr int kMinScanPeriod = 30;
    static constexpr int kMaxScanPeriod = 3600;

    // Add mode: a default target, no services. desktop null = the system's.
    AddTargetWindow(wxWindow* parent, std::shared_ptr<ThemeManager> themes,
                    std::shared_ptr<DesktopServices> desktop = nullptr);
    // Edit mode: target is copied into the working copy. An alarm mode
    // outside -1..2 opens as the global choice; an own scan period outside
    // 30..3600 seconds opens clamped into that range.
    AddTargetWindow(wxWindow* parent, std::shared_ptr<ThemeManager> themes, const Target& target,
                    std::shared_ptr<DesktopServices> desktop = nullptr);
    ~AddTargetWindow() override;

    // The working copy; what the user entered once ShowModal returned wxID_OK.
    Target& editedTarget();

private:
    void build(wxWindow* parent);
    void createControls();
    void populateCatalogue();
    void appendServiceRow(const Service& service);
    void applyRowColors();
    bool validateAndApply();
    void fillFromTarget();
    Theme* currentTheme() const;

    void onAddService(wxCommandEvent& event);
    void onRemoveService(wxCommandEvent& event);
    void onOk(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onPeriodRadio(wxCommandEvent& event);
    void onSize(wxSizeEvent& event);

    std::shared_ptr<ThemeManager> themes;
    bool isEdit;
    Target workingTarget;
    wxBeveledPanel* rootPanel = nullptr;
    wxTextCtrl* hostnameCtrl = nullptr;
    wxTextCtrl* ipAddressCtrl = nullptr;  // edit mode only
    wxTextCtrl* descriptionCtrl = nullptr;
    wxComboBox* groupCombo = nullptr;
    wxCellView* servicesList = nullptr;
    // Owned here, not by the grid; detached from it before it is deleted.
    std::unique_ptr<wxCellViewDefaultDataSource> servicesSource;
    wxGradientButton* removeButton = nullptr;
    wxChoice* catalogueChoice = nullptr;
    wxGradientButton* addButton = nullptr;
    wxCheckBox* enabledCheck = nullptr;
    wxRadioButton* globalPeriodRadio = nullptr;
    wxRadioButton* customPeriodRadio = nullptr;
    wxSpinCtrl* periodSpin = nullptr;
    wxChoice* alarmChoice = nullptr;
    wxGradientButton* okButton = nullptr;
    wxGradientButton* cancelButton = nullptr;
    std::shared_ptr<DesktopServices> desktop;

    wxDECLARE_EVENT_TABLE();
};
