#include "ui/windows/EditServiceWindow.h"

#include <stdexcept>

#include <wx/arrstr.h>
#include <wx/combobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/DatabaseManager.h"
#include "core/Protocol.h"
#include "core/Service.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "core/translate_format.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/system_colour.h"
#include "ui/toolkit/text_functions.h"
#include "ui/toolkit/wxBeveledPanel.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"
#include "ui/toolkit/wxColumn.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/windows/service_rows.h"
#include "ui/windows/spin_control.h"

namespace {

constexpr int kRaised = 1;
constexpr int kSunken = 2;

constexpr int kNameColumn = 0;
constexpr int kPortColumn = 1;
constexpr int kProtocolColumn = 2;

constexpr int kAlignLeft = 0;
constexpr int kAlignRight = 1;
constexpr int kAlignCentre = 2;
constexpr int kNumericSort = 1;

constexpr int kTcpEntry = 0;
constexpr int kIcmpEntry = 1;
constexpr int kDefaultPort = 80;

wxString text(const char* key) { return Translator::instance().translateWx(key); }

void warn(const wxString& message) {
    showMessage(message, text("dialog.warning"), wxOK | wxCENTRE | wxICON_WARNING, nullptr);
}

// The headings and the labels of the inputs.
wxStaticText* makeBoldText(wxWindow* parent, const char* key) {
    auto* label = new wxStaticText(parent, wxID_ANY, text(key));
    makeBold(label);
    return label;
}

// A bar with one button centred in it.
wxBeveledPanel* makeButtonBar(wxWindow* parent, wxGradientButton*& button, int id, const char* key, Theme* theme) {
    auto* bar = new wxBeveledPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kSunken, kRaised);
    button = new wxGradientButton(bar, id, text(key), theme);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->AddStretchSpacer(1);
    sizer->Add(button, 0, wxALL, 8);
    sizer->AddStretchSpacer(1);
    bar->SetSizer(sizer);
    return bar;
}

}  // namespace

wxBEGIN_EVENT_TABLE(EditServiceWindow, wxDialog)
    EVT_BUTTON(EditServiceWindow::addButtonId, EditServiceWindow::onAdd)
    EVT_BUTTON(EditServiceWindow::deleteButtonId, EditServiceWindow::onDelete)
    EVT_CHAR_HOOK(EditServiceWindow::onCharHook)
    EVT_COMBOBOX(EditServiceWindow::protocolComboId, EditServiceWindow::onProtocolChanged)
wxEND_EVENT_TABLE()

EditServiceWindow::EditServiceWindow(wxWindow* parent, const wxString& title, std::shared_ptr<ThemeManager> themes,
                                     std::shared_ptr<DatabaseManager> database)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxWindow::FromDIP(wxSize(480, 420), parent),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      themes(std::move(themes)),
      database(std::move(database)),
      catalogueSource(std::make_unique<wxCellViewDefaultDataSource>()) {
    SetBackgroundColour(qv::opaqueSystemColour(wxSYS_COLOUR_BTNFACE));
    const wxSize minimum = FromDIP(wxSize(500, 420));
    SetMinSize(minimum);
    SetMaxSize(FromDIP(wxSize(640, 500)));
    // Widened to the minimum at once rather than at the first resize.
    wxSize size = GetSize();
    size.IncTo(minimum);
    SetSize(size);
    Centre(wxBOTH);

    createControls();
    refreshList();
}

EditServiceWindow::~EditServiceWindow() {
    // The grid outlives this body (children go with the base class), so it
    // must not point at the data source once that is deleted.
    if (catalogueList != nullptr) catalogueList->setDataSource(nullptr);
    catalogueSource.reset();
}

Theme* EditServiceWindow::currentTheme() const { return themes ? themes->currentTheme() : activeThemeOrSystem(); }

bool EditServiceWindow::icmpSelected() const { return protocolCombo->GetSelection() == kIcmpEntry; }

std::uint16_t EditServiceWindow::portValue() const {
    return portCleared ? 0 : static_cast<std::uint16_t>(portSpin->GetValue());
}

void EditServiceWindow::createControls() {
    rootPanel = new wxBeveledPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, kRaised, kSunken);

    wxStaticText* listHeading = makeBoldText(rootPanel, "edit_service.list");

    catalogueList = new wxCellView(rootPanel, catalogueListId);
    catalogueList->setRowSelect(1);
    wxColumn nameColumn(text("target.service_name"), FromDIP(140), kAlignLeft, true);
    wxColumn portColumn(text("common.port"), FromDIP(70), kAlignRight, true);
    portColumn.setSortType(kNumericSort);
    wxColumn protocolColumn(text("common.protocol"), FromDIP(80), kAlignCentre, false);
    catalogueSource->addColumn(nameColumn);
    catalogueSource->addColumn(portColumn);
    catalogueSource->addColumn(protocolColumn);
    catalogueList->setDataSource(catalogueSource.get());

    wxBeveledPanel* deleteBar = makeButtonBar(rootPanel, deleteButton, deleteButtonId, "common.delete", currentTheme());

    wxStaticText* addHeading = makeBoldText(rootPanel, "edit_service.add_new");

    auto* addPanel = new wxBeveledPanel(rootPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, kRaised, kSunken);
    auto* grid = new wxFlexGridSizer(3, 2, 6, 6);
    grid->AddGrowableCol(1, 1);
    const int labelFlags = wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT;

    nameCtrl = new wxTextCtrl(addPanel, nameCtrlId, wxEmptyString);
    grid->Add(makeBoldText(addPanel, "common.name"), 0, labelFlags, 0);
    grid->Add(nameCtrl, 1, wxEXPAND);

    portSpin = new wxSpinCtrl(addPanel, portSpinId, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                              65535, kDefaultPort);
    qv::setSpinWidth(portSpin, 80);
    grid->Add(makeBoldText(addPanel, "common.port"), 0, labelFlags, 0);
    grid->Add(portSpin, 0);

    wxArrayString protocols;
    protocols.Add("TCP");
    protocols.Add("ICMP");
    protocolCombo = new wxComboBox(addPanel, protocolComboId, protocols[kTcpEntry], wxDefaultPosition,
                                   FromDIP(wxSize(80, -1)), protocols, wxCB_READONLY);
    protocolCombo->SetSelection(kTcpEntry);
    grid->Add(makeBoldText(addPanel, "common.protocol"), 0, labelFlags, 0);
    grid->Add(protocolCombo, 0);

    auto* addPanelSizer = new wxBoxSizer(wxVERTICAL);
    addPanelSizer->Add(grid, 0, wxEXPAND | wxALL, 6);
    addPanel->SetSizer(addPanelSizer);

    wxBeveledPanel* addBar = makeButtonBar(rootPanel, addButton, addButtonId, "common.add", currentTheme());

    auto* rootSizer = new wxBoxSizer(wxVERTICAL);
    rootSizer->Add(listHeading, 0, wxLEFT | wxTOP, 10);
    rootSizer->Add(catalogueList, 1, wxEXPAND | wxALL, 6);
    rootSizer->Add(deleteBar, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    rootSizer->Add(addHeading, 0, wxLEFT | wxTOP, 10);
    rootSizer->Add(addPanel, 0, wxEXPAND | wxALL, 6);
    rootSizer->Add(addBar, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    rootPanel->SetSizer(rootSizer);

    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    dialogSizer->Add(rootPanel, 1, wxEXPAND);
    SetSizer(dialogSizer);
    Layout();
}

void EditServiceWindow::appendRow(const Service& service) { catalogueSource->addRow(qv::serviceRowTexts(service)); }

void EditServiceWindow::refreshList() {
    TargetStore& store = TargetStore::instance();
    catalogueSource->beginUpdate();
    catalogueSource->clearRows();
    if (database && database->isOpen()) {
        // The store keeps its own entry of an equal service and appends the
        // ones it lacks.
        for (const Service& service : database->loadServices()) store.addService(service);
    }
    for (const Service& service : store.services()) appendRow(service);
    catalogueSource->autoSizeColumns();
    catalogueSource->endUpdate();
    applyRowColors();
    catalogueList->Refresh();
}

void EditServiceWindow::applyRowColors() {
    const Theme* theme = currentTheme();
    catalogueSource->setRowBackgrounds(theme->getRowBackground(), theme->getAlternateRowBackground());
}

void EditServiceWindow::selectLastRow() {
    const std::uint32_t rows = catalogueSource->getRowCount();
    if (rows == 0) return;
    catalogueList->selectRowByKey(catalogueSource->getRowKey(rows - 1));
    int total = 0;
    for (std::uint32_t row = 0; row < rows; ++row) total += catalogueList->getRowHeight(row);
    int unitX = 0;
    int unitY = 0;
    catalogueList->GetScrollPixelsPerUnit(&unitX, &unitY);
    if (unitY > 0) {
        int x = 0;
        int y = 0;
        catalogueList->GetViewStart(&x, &y);
        catalogueList->Scroll(x, total / unitY);
    }
    catalogueList->Refresh();
}

int EditServiceWindow::catalogueIndexOfRow(std::uint32_t row) const {
    Protocol protocol;
    try {
        protocol = protocolFromString(catalogueSource->getCellText(row, kProtocolColumn).utf8_string());
    } catch (const std::invalid_argument&) {
        return -1;
    }
    unsigned long port = 0;
    if (protocol != Protocol::ICMP) {
        if (!catalogueSource->getCellText(row, kPortColumn).ToULong(&port) || port > 65535) return -1;
    }
    const Service shown("", protocol, static_cast<std::uint16_t>(port), false);
    return TargetStore::instance().indexOfService(shown);
}

void EditServiceWindow::onAdd(wxCommandEvent&) {
    const wxString name = nameCtrl->GetValue();
    const Service service(name.utf8_string(), icmpSelected() ? Protocol::ICMP : Protocol::TCP, portValue(), false);
    TargetStore& store = TargetStore::instance();

    if (service.protocol == Protocol::ICMP) {
        warn(text("edit_service.single_icmp"));
        return;
    }
    if (service.name.empty()) {
        warn(text("edit_service.name_required"));
        return;
    }
    if (service.port == 0) {
        warn(text("edit_service.invalid_port"));
        return;
    }
    if (store.indexOfService(service) >= 0) {
        warn(qv::translateFormatWx("edit_service.duplicate", name, service.port, protocolToString(service.protocol)));
        return;
    }

    store.addService(service);
    appendRow(service);
    catalogueSource->autoSizeColumns();
    applyRowColors();
    selectLastRow();
    nameCtrl->Clear();
    portSpin->SetValue(kDefaultPort);
    nameCtrl->SetFocus();
}

void EditServiceWindow::onDelete(wxCommandEvent&) {
    const std::int32_t selected = catalogueList->getSelectedRow();
    if (selected < 0 || static_cast<std::uint32_t>(selected) >= catalogueSource->getRowCount()) {
        warn(text("edit_service.select_delete"));
        return;
    }
    const auto row = static_cast<std::uint32_t>(selected);
    // The rows may have been sorted through the header: the row's position
    // is no catalogue index, its protocol and port find the service.
    const int index = catalogueIndexOfRow(row);
    if (index < 0) return;
    TargetStore& store = TargetStore::instance();
    if (store.isDefaultService(static_cast<std::size_t>(index))) {
        warn(text("edit_service.cannot_delete_default"));
        return;
    }

    store.removeService(static_cast<std::size_t>(index));
    catalogueSource->removeRow(row);
    // The grid keeps the selected position: it now selects the row that took
    // the deleted one's place, and nothing when the deleted row was last.
    if (row < catalogueSource->getRowCount()) {
        catalogueList->selectRowByKey(catalogueSource->getRowKey(row));
    } else {
        catalogueList->selectRowByKey(wxString());
    }
    applyRowColors();
    catalogueList->Refresh();
}

void EditServiceWindow::onCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        Close();
        return;
    }
    event.Skip();
}

void EditServiceWindow::onProtocolChanged(wxCommandEvent&) {
    const wxString icmpName = text("edit_service.icmp_ping");
    if (icmpSelected()) {
        portSpin->Disable();
        nameCtrl->Disable();
        // The range is opened to 0 so that the disabled control shows the
        // port the choice gives ICMP rather than the range's minimum.
        portSpin->SetRange(0, 65535);
        portSpin->SetValue(0);
        portCleared = true;
        nameCtrl->SetValue(icmpName);
        return;
    }
    portSpin->Enable();
    nameCtrl->Enable();
    const bool wasZero = portValue() == 0;
    portSpin->SetRange(1, 65535);
    portCleared = false;
    if (wasZero) portSpin->SetValue(kDefaultPort);
    if (nameCtrl->GetValue() == icmpName) nameCtrl->Clear();
}
