#include "ui/windows/AddTargetWindow.h"

#include <algorithm>
#include <string>
#include <utility>

#include <wx/arrstr.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "core/TargetStore.h"
#include "core/Translator.h"
#include "core/control_characters.h"
#include "core/translate_format.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/text_functions.h"
#include "ui/toolkit/wxBeveledPanel.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"
#include "ui/toolkit/wxColumn.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/windows/DesktopServices.h"
#include "ui/windows/service_rows.h"
#include "ui/windows/spin_control.h"

namespace {

constexpr int kBevelRaised = 1;
constexpr int kBevelSunken = 2;

// Sizes in device-independent pixels.
const wxSize kAddSize(520, 700);
const wxSize kAddMinSize(460, 620);
const wxSize kEditSize(520, 740);
const wxSize kEditMinSize(460, 660);
constexpr int kPeriodSpinWidth = 70;
constexpr int kDefaultPeriod = 60;  // seconds, what the spin shows until a period is chosen

// The alarm choice's entries stand for the alarm modes -1 (the global one)
// to 2.
constexpr int kFirstAlarmMode = -1;
constexpr int kLastAlarmMode = 2;

wxString tr(const char* key) { return Translator::instance().translateWx(key); }

// Trimmed at the right end, then at the left, in UTF-8.
std::string trimmedUtf8(wxString text) {
    text.Trim(true).Trim(false);
    return text.utf8_string();
}

// A name inside a message, its control characters escaped: a NUL would end
// the text.
std::string shownName(const std::string& name) { return qv::escapeControlCharacters(name); }

void warn(const wxString& message) {
    showMessage(message, tr("dialog.warning"), wxOK | wxICON_WARNING | wxCENTRE, nullptr);
}

// Every distinct non-empty group of the stored targets, sorted; letter case
// makes groups distinct.
wxArrayString existingGroups() {
    wxArrayString groups;
    for (const Target& target : TargetStore::instance().targets()) {
        if (target.group.empty()) continue;
        const wxString group = wxString::FromUTF8(target.group);
        if (!group.empty() && groups.Index(group, true) == wxNOT_FOUND) groups.Add(group);
    }
    groups.Sort();
    return groups;
}

wxStaticText* boldLabel(wxWindow* parent, const char* key) {
    auto* label = new wxStaticText(parent, wxID_ANY, tr(key));
    makeBold(label);
    return label;
}

}  // namespace

wxString catalogueEntryLabel(const Service& service) { return wxString::FromUTF8(service.displayLabel()); }

wxBEGIN_EVENT_TABLE(AddTargetWindow, wxDialog)
    EVT_BUTTON(AddTargetWindow::ID_ADD_SERVICE, AddTargetWindow::onAddService)
    EVT_BUTTON(AddTargetWindow::ID_REMOVE_SERVICE, AddTargetWindow::onRemoveService)
    EVT_BUTTON(AddTargetWindow::ID_OK, AddTargetWindow::onOk)
    EVT_BUTTON(AddTargetWindow::ID_CANCEL, AddTargetWindow::onCancel)
    EVT_CHAR_HOOK(AddTargetWindow::onCharHook)
    EVT_SIZE(AddTargetWindow::onSize)
wxEND_EVENT_TABLE()

AddTargetWindow::AddTargetWindow(wxWindow* parent, std::shared_ptr<ThemeManager> themes,
                                 std::shared_ptr<DesktopServices> desktop)
    : themes(std::move(themes)), isEdit(false), desktop(std::move(desktop)) {
    build(parent);
}

AddTargetWindow::AddTargetWindow(wxWindow* parent, std::shared_ptr<ThemeManager> themes, const Target& target,
                                 std::shared_ptr<DesktopServices> desktop)
    : themes(std::move(themes)), isEdit(true), workingTarget(target), desktop(std::move(desktop)) {
    build(parent);
}

AddTargetWindow::~AddTargetWindow() {
    // The grid outlives this body (children die with the base dialog): it
    // must not be left pointing at a deleted source.
    if (servicesList != nullptr) servicesList->setDataSource(nullptr);
    servicesSource.reset();
}

Target& AddTargetWindow::editedTarget() { return workingTarget; }

void AddTargetWindow::build(wxWindow* parent) {
    if (!desktop) desktop = systemDesktopServices();
    Create(parent, wxID_ANY, tr(isEdit ? "edit_target.title" : "add_target.title"), wxDefaultPosition,
           wxWindow::FromDIP(isEdit ? kEditSize : kAddSize, parent), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
           "dialog");
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));

    createControls();
    populateCatalogue();
    if (isEdit) fillFromTarget();

    // A font larger than these sizes were made for (GTK's default font is)
    // may need more room than they give: the dialog then grows to fit its
    // content rather than squeeze controls below their own minimum.
    const wxSize content = ClientToWindowSize(GetSizer()->GetMinSize());
    wxSize minimum = FromDIP(isEdit ? kEditMinSize : kAddMinSize);
    minimum.IncTo(content);
    SetMinSize(minimum);
    wxSize initial = GetSize();
    initial.IncTo(minimum);
    SetSize(initial);
    Centre(wxBOTH);
}

Theme* AddTargetWindow::currentTheme() const { return themes ? themes->currentTheme() : activeThemeOrSystem(); }

void AddTargetWindow::createControls() {
    Theme* theme = currentTheme();
    rootPanel = new wxBeveledPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, kBevelRaised, kBevelSunken);

    // Created in the keyboard's tab order (information, services, catalogue,
    // monitoring, buttons); the sizer below shows the catalogue above the
    // services.
    auto* informationHeading = boldLabel(rootPanel, "target.information");
    auto* informationPanel =
        new wxBeveledPanel(rootPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, kBevelRaised, kBevelSunken);
    auto* informationGrid = new wxFlexGridSizer(isEdit ? 4 : 3, 2, 6, 8);
    informationGrid->AddGrowableCol(1, 1);
    // Each label is created just before its control, so that the tab order
    // runs down the rows.
    const auto addInformationRow = [informationGrid](wxWindow* label, wxWindow* control) {
        informationGrid->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT, 0);
        informationGrid->Add(control, 1, wxEXPAND, 0);
    };
    {
        auto* label = boldLabel(informationPanel, "target.hostname");
        hostnameCtrl = new wxTextCtrl(informationPanel, wxID_ANY, wxEmptyString);
        hostnameCtrl->SetHint(tr("target.hostname_hint"));
        addInformationRow(label, hostnameCtrl);
    }
    if (isEdit) {
        auto* label = boldLabel(informationPanel, "target.ip_address");
        ipAddressCtrl =
            new wxTextCtrl(informationPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
        addInformationRow(label, ipAddressCtrl);
    }
    {
        auto* label = boldLabel(informationPanel, "common.description");
        descriptionCtrl = new wxTextCtrl(informationPanel, wxID_ANY, wxEmptyString);
        descriptionCtrl->SetHint(tr("target.description_hint"));
        addInformationRow(label, descriptionCtrl);
    }
    {
        auto* label = boldLabel(informationPanel, "target.group");
        groupCombo = new wxComboBox(informationPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    existingGroups(), wxCB_DROPDOWN);
        groupCombo->SetHint(tr("target.group_hint"));
        addInformationRow(label, groupCombo);
    }
    auto* informationSizer = new wxBoxSizer(wxVERTICAL);
    informationSizer->Add(informationGrid, 0, wxEXPAND | wxALL, 8);
    informationPanel->SetSizer(informationSizer);

    auto* servicesHeading = boldLabel(rootPanel, "target.services");
    auto* servicesPanel =
        new wxBeveledPanel(rootPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, kBevelRaised, kBevelSunken);
    servicesList = new wxCellView(servicesPanel, ID_SERVICES_LIST, wxDefaultPosition, wxDefaultSize, 1);
    servicesSource = std::make_unique<wxCellViewDefaultDataSource>();
    servicesSource->addColumn(wxColumn(tr("target.service_name"), FromDIP(160), qv::AlignLeft, false));
    wxColumn portColumn(tr("common.port"), FromDIP(70), qv::AlignRight, false);
    portColumn.setSortType(qv::SortAsNumber);
    servicesSource->addColumn(portColumn);
    servicesSource->addColumn(wxColumn(tr("common.protocol"), FromDIP(80), qv::AlignCentre, false));
    servicesList->setDataSource(servicesSource.get());
    servicesList->setRowSelect(1);
    removeButton = new wxGradientButton(servicesPanel, ID_REMOVE_SERVICE, tr("common.remove"), theme);
    auto* servicesRow = new wxBoxSizer(wxHORIZONTAL);
    servicesRow->Add(servicesList, 1, wxEXPAND | wxRIGHT, 6);
    servicesRow->Add(removeButton, 0, 0, 0);
    auto* servicesSizer = new wxBoxSizer(wxVERTICAL);
    servicesSizer->Add(servicesRow, 1, wxEXPAND | wxALL, 8);
    servicesPanel->SetSizer(servicesSizer);

    auto* catalogueHeading = boldLabel(rootPanel, "target.add_from_catalogue");
    auto* cataloguePanel =
        new wxBeveledPanel(rootPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, kBevelRaised, kBevelSunken);
    catalogueChoice = new wxChoice(cataloguePanel, ID_CATALOGUE);
    addButton = new wxGradientButton(cataloguePanel, ID_ADD_SERVICE, tr("common.add"), theme);
    auto* catalogueRow = new wxBoxSizer(wxHORIZONTAL);
    catalogueRow->Add(catalogueChoice, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    catalogueRow->Add(addButton, 0, wxALIGN_CENTER_VERTICAL, 0);
    auto* catalogueSizer = new wxBoxSizer(wxVERTICAL);
    catalogueSizer->Add(catalogueRow, 0, wxEXPAND | wxALL, 8);
    cataloguePanel->SetSizer(catalogueSizer);

    auto* monitoringHeading = boldLabel(rootPanel, "target.monitoring");
    auto* monitoringPanel =
        new wxBeveledPanel(rootPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, kBevelRaised, kBevelSunken);
    enabledCheck = new wxCheckBox(monitoringPanel, wxID_ANY, tr("target.enabled"));
    enabledCheck->SetValue(true);
    globalPeriodRadio = new wxRadioButton(monitoringPanel, ID_GLOBAL_PERIOD, tr("target.use_global"), wxDefaultPosition,
                                          wxDefaultSize, wxRB_GROUP);
    customPeriodRadio = new wxRadioButton(monitoringPanel, ID_CUSTOM_PERIOD, tr("target.scan_period_custom"));
    globalPeriodRadio->SetValue(true);
    periodSpin = new wxSpinCtrl(monitoringPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, kMinScanPeriod, kMaxScanPeriod, kDefaultPeriod);
    qv::setSpinWidth(periodSpin, kPeriodSpinWidth);
    periodSpin->Disable();
    auto* alarmLabel = new wxStaticText(monitoringPanel, wxID_ANY, tr("target.alarm_mode"));
    alarmChoice = new wxChoice(monitoringPanel, wxID_ANY);
    alarmChoice->Append(tr("target.use_global"));
    alarmChoice->Append(tr("preferences.alarm_every"));
    alarmChoice->Append(tr("preferences.alarm_once"));
    alarmChoice->Append(tr("preferences.alarm_after_retries"));
    alarmChoice->SetSelection(0);
    monitoringPanel->Bind(wxEVT_RADIOBUTTON, &AddTargetWindow::onPeriodRadio, this);
    auto* periodRow = new wxBoxSizer(wxHORIZONTAL);
    periodRow->Add(globalPeriodRadio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    periodRow->Add(customPeriodRadio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    periodRow->Add(periodSpin, 0, wxALIGN_CENTER_VERTICAL, 0);
    auto* alarmRow = new wxBoxSizer(wxHORIZONTAL);
    alarmRow->Add(alarmLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    alarmRow->Add(alarmChoice, 1, wxALIGN_CENTER_VERTICAL, 0);
    auto* monitoringSizer = new wxBoxSizer(wxVERTICAL);
    monitoringSizer->Add(enabledCheck, 0, wxALL, 6);
    monitoringSizer->Add(periodRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    monitoringSizer->Add(alarmRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    monitoringPanel->SetSizer(monitoringSizer);

    auto* buttonPanel =
        new wxBeveledPanel(rootPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, kBevelSunken, kBevelRaised);
    okButton = new wxGradientButton(buttonPanel, ID_OK, tr("dlg.btn_ok"), theme);
    cancelButton = new wxGradientButton(buttonPanel, ID_CANCEL, tr("dlg.btn_cancel"), theme);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->AddStretchSpacer(1);
    buttonRow->Add(okButton, 0, wxALL, 6);
    buttonRow->Add(cancelButton, 0, wxTOP | wxBOTTOM | wxRIGHT, 6);
    buttonRow->AddStretchSpacer(1);
    buttonPanel->SetSizer(buttonRow);

    auto* rootSizer = new wxBoxSizer(wxVERTICAL);
    const auto addSection = [rootSizer](wxWindow* heading, wxWindow* panel, int proportion) {
        if (heading != nullptr) rootSizer->Add(heading, 0, wxLEFT | wxTOP, 10);
        rootSizer->Add(panel, proportion, wxEXPAND | wxALL, 6);
    };
    addSection(informationHeading, informationPanel, 0);
    addSection(catalogueHeading, cataloguePanel, 0);
    addSection(servicesHeading, servicesPanel, 1);
    addSection(monitoringHeading, monitoringPanel, 0);
    addSection(nullptr, buttonPanel, 0);
    rootPanel->SetSizer(rootSizer);

    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    dialogSizer->Add(rootPanel, 1, wxEXPAND, 0);
    SetSizer(dialogSizer);
    Layout();

    hostnameCtrl->SetFocus();
}

void AddTargetWindow::populateCatalogue() {
    catalogueChoice->Clear();
    for (const Service& service : TargetStore::instance().services()) {
        catalogueChoice->Append(catalogueEntryLabel(service));
    }
    if (catalogueChoice->GetCount() > 0) catalogueChoice->SetSelection(0);
}

void AddTargetWindow::fillFromTarget() {
    hostnameCtrl->ChangeValue(wxString::FromUTF8(workingTarget.hostname));
    hostnameCtrl->SetEditable(false);
    ipAddressCtrl->ChangeValue(wxString::FromUTF8(workingTarget.ipAddress));
    descriptionCtrl->ChangeValue(wxString::FromUTF8(workingTarget.description));
    groupCombo->ChangeValue(wxString::FromUTF8(workingTarget.group));
    for (const Service& service : workingTarget.services) appendServiceRow(service);
    enabledCheck->SetValue(workingTarget.enabled);
    if (workingTarget.scanPeriod <= 0) {
        globalPeriodRadio->SetValue(true);
        periodSpin->Disable();
    } else {
        customPeriodRadio->SetValue(true);
        // The spin control cannot hold a period outside its range (an imported
        // file may bring one): it opens at the nearest period it can hold.
        periodSpin->SetValue(std::clamp<int>(workingTarget.scanPeriod, kMinScanPeriod, kMaxScanPeriod));
        periodSpin->Enable();
    }
    // A mode outside the choice's range (an imported file may bring one)
    // opens as the global choice.
    const int mode = workingTarget.alarmModeOverride;
    alarmChoice->SetSelection(mode >= kFirstAlarmMode && mode <= kLastAlarmMode ? mode - kFirstAlarmMode : 0);
}

void AddTargetWindow::appendServiceRow(const Service& service) {
    servicesSource->addRow(qv::serviceRowTexts(service));
    servicesSource->autoSizeColumns();
    applyRowColors();
    servicesList->selectRowByKey(servicesSource->getRowKey(servicesSource->getRowCount() - 1));
    servicesList->Refresh();
}

void AddTargetWindow::applyRowColors() {
    const Theme* theme = currentTheme();
    servicesSource->setRowBackgrounds(theme->getRowBackground(), theme->getAlternateRowBackground());
}

void AddTargetWindow::onAddService(wxCommandEvent&) {
    const int selection = catalogueChoice->GetSelection();
    const std::vector<Service>& catalogue = TargetStore::instance().services();
    if (selection < 0 || static_cast<std::size_t>(selection) >= catalogue.size()) return;
    const Service& service = catalogue[static_cast<std::size_t>(selection)];
    if (workingTarget.hasService(service)) {
        warn(qv::translateFormatWx("target.service_already_added", shownName(service.name)));
        return;
    }
    // Results are kept by host and service name: a second service of one
    // name, even on another port, would write into the first one's records.
    if (workingTarget.hasServiceNamed(service.name)) {
        warn(qv::translateFormatWx("target.service_name_taken", shownName(service.name)));
        return;
    }
    workingTarget.addService(service);
    appendServiceRow(service);
}

void AddTargetWindow::onRemoveService(wxCommandEvent&) {
    const std::int32_t row = servicesList->getSelectedRow();
    // The grid keeps its selected index when the row under it goes away, and
    // selects row 0 of an empty list when it takes the focus: an index past
    // the rows selects nothing.
    if (row < 0 || static_cast<std::uint32_t>(row) >= servicesSource->getRowCount()) {
        warn(tr("target.select_service_remove"));
        return;
    }
    workingTarget.removeService(static_cast<std::size_t>(row));
    servicesSource->removeRow(static_cast<std::uint32_t>(row));
    applyRowColors();
    servicesList->Refresh();
}

void AddTargetWindow::onOk(wxCommandEvent&) {
    if (validateAndApply()) EndModal(wxID_OK);
}

void AddTargetWindow::onCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void AddTargetWindow::onCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        EndModal(wxID_CANCEL);
        return;
    }
    event.Skip();
}

void AddTargetWindow::onPeriodRadio(wxCommandEvent& event) { periodSpin->Enable(event.GetId() == ID_CUSTOM_PERIOD); }

// The window manager's frame may turn out thicker than the toolkit assumed
// when the dialog fitted its content (on the first window of a session it
// knows no frame yet): the toolkit then keeps the outer size and leaves less
// room inside, and controls would be squeezed below their own minimum. The
// dialog grows by what is missing instead, and keeps that as its minimum.
void AddTargetWindow::onSize(wxSizeEvent& event) {
    event.Skip();
    if (GetSizer() == nullptr) return;
    const wxSize content = GetSizer()->GetMinSize();
    const wxSize client = GetClientSize();
    const wxSize missing(std::max(0, content.x - client.x), std::max(0, content.y - client.y));
    if (missing.x == 0 && missing.y == 0) return;
    wxSize minimum = GetMinSize();
    minimum.IncTo(ClientToWindowSize(content));
    SetMinSize(minimum);
    SetSize(GetSize() + missing);
}

bool AddTargetWindow::validateAndApply() {
    workingTarget.enabled = enabledCheck->GetValue();
    // Clamped here as well: what the spin control holds is what it shows,
    // and the period stored must stay inside the range offered.
    workingTarget.scanPeriod =
        customPeriodRadio->GetValue() ? std::clamp(periodSpin->GetValue(), kMinScanPeriod, kMaxScanPeriod) : 0;
    workingTarget.alarmModeOverride = alarmChoice->GetSelection() + kFirstAlarmMode;
    if (workingTarget.services.empty()) {
        warn(tr("target.need_service"));
        return false;
    }
    workingTarget.group = trimmedUtf8(groupCombo->GetValue());

    if (isEdit) {
        workingTarget.description = trimmedUtf8(descriptionCtrl->GetValue());
        return true;
    }

    const std::string hostname = trimmedUtf8(hostnameCtrl->GetValue());
    if (hostname.empty()) {
        warn(tr("target.need_hostname"));
        hostnameCtrl->SetFocus();
        return false;
    }
    if (qv::containsControlCharacter(hostname)) {
        warn(qv::translateFormatWx("target.hostname_control_character", shownName(hostname)));
        hostnameCtrl->SetFocus();
        return false;
    }
    // The database keeps one row per host name: a second target of the same
    // name would share the first one's row.
    if (TargetStore::instance().indexOfTarget(hostname) >= 0) {
        warn(qv::translateFormatWx("target.duplicate_hostname", hostname));
        hostnameCtrl->SetFocus();
        return false;
    }
    std::string address;
    bool resolved = false;
    {
        wxBusyCursor busy;
        resolved = desktop->resolveHostAddress(hostname, address);
    }
    if (!resolved) {
        showMessage(qv::translateFormatWx("target.resolve_failed", hostname), tr("dialog.error"),
                    wxOK | wxICON_ERROR | wxCENTRE, nullptr);
        hostnameCtrl->SetFocus();
        return false;
    }
    workingTarget.hostname = hostname;
    workingTarget.ipAddress = address;
    workingTarget.description = trimmedUtf8(descriptionCtrl->GetValue());
    return true;
}
