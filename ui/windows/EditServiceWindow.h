#pragma once

#include <cstdint>
#include <memory>

#include <wx/dialog.h>

class DatabaseManager;
class Service;
class Theme;
class ThemeManager;
class wxBeveledPanel;
class wxCellView;
class wxCellViewDefaultDataSource;
class wxComboBox;
class wxGradientButton;
class wxSpinCtrl;
class wxTextCtrl;

// The service catalogue editor: lists the catalogue of TargetStore::instance()
// and adds TCP services to it or deletes services that are not built in. Each
// add and delete goes to the store, and through it to the database, at once;
// there is no OK or Cancel, and the result of ShowModal means nothing. Escape
// closes it from any control.
//
// The opener creates it with new, runs ShowModal and then calls Destroy. The
// targets keep their own copies of catalogue services, so nothing here
// changes a target. GUI thread only.
class EditServiceWindow : public wxDialog {
public:
    // The controls' window ids.
    static constexpr int addButtonId = 1001;
    static constexpr int deleteButtonId = 1002;
    static constexpr int nameCtrlId = 1004;
    static constexpr int portSpinId = 1005;
    static constexpr int protocolComboId = 1006;
    static constexpr int catalogueListId = 1007;

    // database may be empty or closed: the list then shows the store's
    // catalogue without merging what the database holds.
    EditServiceWindow(wxWindow* parent, const wxString& title, std::shared_ptr<ThemeManager> themes,
                      std::shared_ptr<DatabaseManager> database);
    ~EditServiceWindow() override;

private:
    void createControls();
    // Adds to the store what the database holds and the store lacks, then
    // fills the list from the store.
    void refreshList();
    void applyRowColors();
    void selectLastRow();

    void onAdd(wxCommandEvent& event);
    void onDelete(wxCommandEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onProtocolChanged(wxCommandEvent& event);

    Theme* currentTheme() const;
    bool icmpSelected() const;
    // The port of the service to add: 0 while the ICMP choice has cleared it
    // (the spin control cannot hold 0 in its range), else the control's value.
    std::uint16_t portValue() const;
    // The catalogue service a row shows, found by the protocol and port in
    // its cells; -1 when the store holds none.
    int catalogueIndexOfRow(std::uint32_t row) const;
    void appendRow(const Service& service);

    std::shared_ptr<ThemeManager> themes;
    std::shared_ptr<DatabaseManager> database;
    wxBeveledPanel* rootPanel = nullptr;
    wxCellView* catalogueList = nullptr;
    // Detached from catalogueList and deleted by the destructor.
    std::unique_ptr<wxCellViewDefaultDataSource> catalogueSource;
    wxTextCtrl* nameCtrl = nullptr;
    wxSpinCtrl* portSpin = nullptr;
    wxComboBox* protocolCombo = nullptr;
    wxGradientButton* addButton = nullptr;
    wxGradientButton* deleteButton = nullptr;
    // Set while the ICMP choice holds the port at 0.
    bool portCleared = false;

    wxDECLARE_EVENT_TABLE();
};
