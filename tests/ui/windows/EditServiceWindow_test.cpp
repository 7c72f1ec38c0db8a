// ctest-labels: gui
// The service catalogue editor on a real database file, driven with real
// pointer and key input under Xvfb: its geometry and controls, the merge of
// the database's services into the store, the add checks in their order and
// their messages, the ICMP and TCP switching of the inputs, deletes found by
// protocol and port after the rows were sorted through the header, built-in
// services refused, targets keeping their own copies, and Escape.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/DatabaseManager.h"
#include "core/Protocol.h"
#include "core/Service.h"
#include "core/Target.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "core/translate_format.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/windows/dialog_input.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/wxBeveledPanel.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDataSource.h"
#include "ui/toolkit/wxCellViewHeader.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/windows/EditServiceWindow.h"

namespace {

using qv::test::MessageAnswerer;
using qv::test::pumpUntil;

// Expected texts are looked up in the running language rather than written out, so a reworded
// translation does not break the tests that compare through here.
wxString tr(const char* key) { return Translator::instance().translateWx(key); }

// What the tests compare of a service. The built-in flag and the HTTP fields are left out, so a
// test that cares about them has to check them separately. The defaulted comparison includes the
// name, case and all.
struct ServiceKey {
    std::string name;
    Protocol protocol;
    std::uint16_t port;
    bool operator==(const ServiceKey&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ServiceKey. Without it a failed comparison would print raw bytes.
void PrintTo(const ServiceKey& key, std::ostream* out) {
    *out << "{" << key.name << ", " << protocolToString(key.protocol) << ", " << key.port << "}";
}

// The order of the input is kept, so comparing two results checks the sequence of the services as
// well as their content.
std::vector<ServiceKey> keysOf(const std::vector<Service>& services) {
    std::vector<ServiceKey> keys;
    for (const Service& service : services) keys.push_back({service.name, service.protocol, service.port});
    return keys;
}

// The name plays no part: protocol and port together identify a service here, so TCP 443 and HTTPS
// 443 count as two different ones.
bool holds(const std::vector<Service>& services, Protocol protocol, std::uint16_t port) {
    return std::any_of(services.begin(), services.end(),
                       [&](const Service& s) { return s.protocol == protocol && s.port == port; });
}

// GoogleTest builds a new fixture object for each test, so the window pointer and the click count
// start afresh. The store is a process-wide singleton that outlives the fixture; a test gets its
// own catalogue by handing the store a new database.
class EditServiceWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Translator::instance().loadLanguages(qv::test::sourceDir() / "lang");
        // English is fixed because one test compares a message with its literal English wording. A
        // fatal failure here keeps the test body from running.
        ASSERT_TRUE(Translator::instance().setLanguage("en"));
        // Clicks in one place in quick succession must stay single clicks.
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 0, nullptr);
        themes = std::make_shared<ThemeManager>();
        openDatabase();
    }

    // Runs after a failed assertion too, so a window left open by a test that stopped early is
    // still closed. The GTK settings object is shared by the whole process; 400 ms, GTK's usual
    // value, is put back for the tests that follow.
    void TearDown() override {
        closeWindow();
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 400, nullptr);
    }

    // A fresh database file, seeded, handed to the process-wide store.
    void openDatabase() {
        databasePath = qv::test::makeTempDir("db") / "quorvantile.db";
        // Tables of cases call this again for each round, while the window of the round before may
        // still be open; that window is closed by the next openWindow().
        database = std::make_shared<DatabaseManager>();
        ASSERT_TRUE(database->open(databasePath.string()));
        ASSERT_TRUE(database->initialize());
        ASSERT_TRUE(database->seedDefaultServices());
        // Comes last, when the tables exist and are seeded. Tests that afterwards insert into the
        // database directly rely on the store not noticing until a window merges the two.
        store().setDatabase(database);
    }

    static TargetStore& store() { return TargetStore::instance(); }

    // Takes the window's database apart from the store's, so a test can pass null or an unopened
    // manager while the store keeps its own. The store itself is not touched here.
    void openWindow(std::shared_ptr<DatabaseManager> windowDatabase) {
        closeWindow();
        // A plain pointer, since a wxWidgets window is disposed of through Destroy() and not by an
        // owner in the fixture.
        window = new EditServiceWindow(nullptr, "Service catalogue", themes, std::move(windowDatabase));
        // The window has to be on the screen before a test sends input, because real clicks go to
        // whatever lies under the pointer.
        ASSERT_TRUE(qv::test::showAndWait(window));
        for (wxGradientButton* button : {addButton(), deleteButton()}) {
            // Bound on the button: runs before the dialog's handler, which
            // has finished (message box included) once the count is seen.
            button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
                // Raised before the dialog acts on the click. press() sees the new value after the
                // whole event has been handled, which is why the count can stand for a finished
                // click.
                ++clicks;
                // Passes the event on to the dialog's own handler. Without it the press would be
                // counted and then swallowed, and nothing would be added or deleted.
                event.Skip();
            });
        }
    }
    void openWindow() { openWindow(database); }

    // Does nothing when no window is open, so openWindow() and TearDown() can both call it freely.
    void closeWindow() {
        if (window == nullptr) return;
        // Destroy() on a top-level window defers the deletion to the event loop. The pointer is
        // cleared first and the events are pumped afterwards, so the old dialog is gone before a
        // new one is built.
        window->Destroy();
        window = nullptr;
        qv::test::pumpEvents();
    }

    // The controls are looked up by id on each call instead of being kept, so these helpers follow
    // the window after openWindow() has replaced it. The cast is unchecked: the type has to match
    // the control that carries the id.
    wxTextCtrl* nameCtrl() const { return static_cast<wxTextCtrl*>(window->FindWindow(EditServiceWindow::nameCtrlId)); }
    wxSpinCtrl* portSpin() const { return static_cast<wxSpinCtrl*>(window->FindWindow(EditServiceWindow::portSpinId)); }
    wxComboBox* protocolCombo() const {
        return static_cast<wxComboBox*>(window->FindWindow(EditServiceWindow::protocolComboId));
    }
    wxCellView* list() const {
        return static_cast<wxCellView*>(window->FindWindow(EditServiceWindow::catalogueListId));
    }
    wxGradientButton* addButton() const {
        return static_cast<wxGradientButton*>(window->FindWindow(EditServiceWindow::addButtonId));
    }
    wxGradientButton* deleteButton() const {
        return static_cast<wxGradientButton*>(window->FindWindow(EditServiceWindow::deleteButtonId));
    }
    // The header is found by its type among the direct children of the list. The result is null
    // when there is none, and sortBy() uses it without a check.
    wxCellViewHeader* header() const {
        for (wxWindow* child : list()->GetChildren()) {
            if (auto* found = dynamic_cast<wxCellViewHeader*>(child)) return found;
        }
        return nullptr;
    }

    // The rows as the list shows them: name, port text, protocol text.
    std::vector<std::vector<wxString>> rows() const {
        std::vector<std::vector<wxString>> result;
        for (std::uint32_t row = 0; row < list()->getRowCount(); ++row) {
            result.push_back({list()->getCellText(row, 0), list()->getCellText(row, 1), list()->getCellText(row, 2)});
        }
        return result;
    }
    // The rows the store's catalogue should give, in its order.
    std::vector<std::vector<wxString>> expectedRows() const {
        std::vector<std::vector<wxString>> result;
        // ICMP has no port, so its cell is expected to show the "not available" text instead of a
        // number. The result follows the store's order and therefore matches rows() while the list
        // is unsorted.
        for (const Service& service : store().services()) {
            result.push_back({wxString::FromUTF8(service.name),
                              service.protocol == Protocol::ICMP ? tr("common.not_available")
                                                                 : wxString::Format("%u", unsigned(service.port)),
                              wxString::FromUTF8(protocolToString(service.protocol))});
        }
        return result;
    }
    // Both texts have to match because a port alone can be ambiguous: the seeded catalogue holds
    // 443 under TCP and under HTTPS. The port is passed as text so that the ICMP row can be found
    // by its "not available" cell. Gives -1 when no row matches.
    int rowShowing(const wxString& portText, const wxString& protocolText = "TCP") const {
        for (std::uint32_t row = 0; row < list()->getRowCount(); ++row) {
            if (list()->getCellText(row, 1) == portText && list()->getCellText(row, 2) == protocolText) {
                return static_cast<int>(row);
            }
        }
        return -1;
    }

    // Presses a button with a real click and answers the message box it may
    // open; the text of that box, or nothing when none came.
    std::optional<qv::test::SeenMessage> press(wxGradientButton* button) {
        // Has to exist before the click: a message box runs its own modal loop inside the click's
        // handling, and the answerer must already be waiting to close it.
        MessageAnswerer answerer;
        // The count runs on through the whole test, so a press is recognised by its growth: with 3
        // clicks so far, the wait ends at 4.
        const int before = clicks;
        qv::test::clickOn(button);
        EXPECT_TRUE(pumpUntil([&] { return clicks > before; })) << "the click did not arrive";
        EXPECT_FALSE(answerer.timedOut());
        // No box means the dialog accepted the request. Callers use the empty result as proof that
        // no warning came up.
        if (!answerer.sawBox()) return std::nullopt;
        EXPECT_TRUE(answerer.answered());
        return answerer.seen();
    }

    // Chooses an entry of the protocol box as the user does: the choice
    // changes the selection and sends the box's event.
    void chooseProtocol(int entry) {
        // SetSelection() changes the entry without sending an event, so the event a user's choice
        // would cause is built by hand below.
        protocolCombo()->SetSelection(entry);
        wxCommandEvent event(wxEVT_COMBOBOX, EditServiceWindow::protocolComboId);
        event.SetInt(entry);
        event.SetString(protocolCombo()->GetString(entry));
        event.SetEventObject(protocolCombo());
        // ProcessEvent() runs the handlers before it returns, so callers can check the name and
        // port inputs straight away without waiting.
        protocolCombo()->GetEventHandler()->ProcessEvent(event);
    }

    // Scrolls a row into view and selects it with a real click.
    void clickRow(int row) {
        // Catches the -1 that rowShowing() gives for a row that does not exist, before it is used
        // as a position.
        ASSERT_GE(row, 0);
        int unitX = 0;
        int unitY = 0;
        list()->GetScrollPixelsPerUnit(&unitX, &unitY);
        // Asks for one unit less than the row number, with 0 as the floor: row 5 scrolls to 4,
        // rows 0 and 1 both to 0. The pump after it lets the scrolling take effect before the
        // row's rectangle is read.
        list()->Scroll(0, std::max(0, row - 1));
        qv::test::pumpEvents();
        const wxRect rect = list()->getRowRect(row);
        ASSERT_FALSE(rect.IsEmpty());
        // The click goes to the middle of the row's height. If that point lay below the client
        // area, the click would land outside the list and the wait for the selection would fail
        // with a less clear message.
        ASSERT_LT(rect.y + rect.height / 2, list()->GetClientSize().y) << "row " << row << " is out of view";
        qv::test::clickAt(list(), wxPoint(20, rect.y + rect.height / 2));
        ASSERT_TRUE(pumpUntil([&] { return list()->getSelectedRow() == row; })) << "row " << row;
    }

    // Sorts by a column with real clicks on its heading (1 ascending, 2
    // descending).
    void sortBy(int column, int clicksOnHeading) {
        // The left edge of a column is the sum of the widths before it: for column 1 that is the
        // width of column 0. Half the column's own width is added, which keeps the click away from
        // the borders between headings.
        int left = 0;
        for (int c = 0; c < column; ++c) left += list()->getColumnWidth(c);
        const wxPoint point(left + list()->getColumnWidth(column) / 2, header()->GetClientSize().y / 2);
        wxCellViewDataSource* source = list()->getDataSource();
        for (int i = 0; i < clicksOnHeading; ++i) {
            // Worked out before the click, from the present state. The first click on a column
            // that is not the sorted one gives ascending (1); any other click flips the order. Two
            // clicks on a fresh column thus expect 1 and then 2.
            const int wanted = i == 0 && source->getSortColumn() != column ? 1 : (source->getSortOrder() == 1 ? 2 : 1);
            qv::test::clickAt(header(), point);
            // Waiting after each click matters for the next round, which reads the current order
            // to decide what to expect.
            ASSERT_TRUE(
                pumpUntil([&] { return source->getSortColumn() == column && source->getSortOrder() == wanted; }));
        }
    }

    std::shared_ptr<ThemeManager> themes;
    std::filesystem::path databasePath;
    std::shared_ptr<DatabaseManager> database;
    // Null while no window is open. Tests that run a dialog modally keep it in a local variable
    // and destroy it themselves.
    EditServiceWindow* window = nullptr;
    // Counts presses of both buttons, across all windows a test opens through openWindow(). It is
    // not reset, since press() compares it with its own starting value.
    int clicks = 0;
};

TEST_F(EditServiceWindowTest, GeometryTitleAndControls) {
    openWindow();
    EXPECT_EQ(window->GetTitle(), "Service catalogue");
    EXPECT_EQ(window->GetName(), "dialog");
    EXPECT_TRUE(window->HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(window->HasFlag(wxCAPTION));
    // The limits are compared through FromDIP() so that the test holds on a scaled display as
    // well.
    EXPECT_EQ(window->GetMinSize(), window->FromDIP(wxSize(500, 420)));
    EXPECT_EQ(window->GetMaxSize(), window->FromDIP(wxSize(640, 500)));
    EXPECT_GE(window->GetSize().x, window->FromDIP(500)) << "widened to the minimum at once";
    EXPECT_GE(window->GetSize().y, window->FromDIP(420));
    EXPECT_EQ(window->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));

    // The panel is the dialog's single direct child, so the controls sit deeper and are reached
    // because FindWindow() searches the descendants too.
    ASSERT_EQ(window->GetChildren().size(), 1u);
    EXPECT_NE(dynamic_cast<wxBeveledPanel*>(window->GetChildren().front()), nullptr);

    EXPECT_EQ(addButton()->GetLabel(), tr("common.add"));
    EXPECT_EQ(deleteButton()->GetLabel(), tr("common.delete"));
    EXPECT_TRUE(nameCtrl()->GetValue().empty());
    // Port 0 is outside the range a user can enter for TCP. The tests that need a 0 get it by way
    // of ICMP.
    EXPECT_EQ(portSpin()->GetMin(), 1);
    EXPECT_EQ(portSpin()->GetMax(), 65535);
    EXPECT_EQ(portSpin()->GetValue(), 80);
    ASSERT_EQ(protocolCombo()->GetCount(), 2u);
    // The positions matter to the other tests: chooseProtocol(0) means TCP and chooseProtocol(1)
    // means ICMP.
    EXPECT_EQ(protocolCombo()->GetString(0), "TCP");
    EXPECT_EQ(protocolCombo()->GetString(1), "ICMP");
    EXPECT_EQ(protocolCombo()->GetSelection(), 0);
    EXPECT_TRUE(protocolCombo()->HasFlag(wxCB_READONLY));

    // The headings and labels, bold.
    for (const char* key :
         {"edit_service.list", "edit_service.add_new", "common.name", "common.port", "common.protocol"}) {
        // The search starts at this window, so a label of the same text elsewhere cannot match.
        // The cast gives null both for a missing label and for one on another kind of control.
        auto* label = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByLabel(tr(key), window));
        ASSERT_NE(label, nullptr) << key;
        EXPECT_EQ(label->GetFont().GetWeight(), wxFONTWEIGHT_BOLD) << key;
    }

    // Columns: titles, alignment, sorting.
    wxCellViewDataSource* source = list()->getDataSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(list()->getRowSelect(), 1);
    ASSERT_EQ(source->getColumnCount(), 3u);
    EXPECT_EQ(source->getColumnTitle(0), tr("target.service_name"));
    EXPECT_EQ(source->getColumnTitle(1), tr("common.port"));
    EXPECT_EQ(source->getColumnTitle(2), tr("common.protocol"));
    EXPECT_EQ(source->getColumnAlignment(0), 0);
    EXPECT_EQ(source->getColumnAlignment(1), 1);
    EXPECT_EQ(source->getColumnAlignment(2), 2);
    EXPECT_TRUE(source->isColumnSortable(0));
    EXPECT_TRUE(source->isColumnSortable(1));
    EXPECT_FALSE(source->isColumnSortable(2));
    // Fitted to the texts: the widest name fits its column.
    wxClientDC dc(list());
    // A device context does not have to start with the list's font, and measuring with another one
    // would give widths that do not belong to the shown text.
    dc.SetFont(list()->GetFont());
    for (std::uint32_t row = 0; row < list()->getRowCount(); ++row) {
        EXPECT_LT(dc.GetTextExtent(list()->getCellText(row, 0)).x, list()->getColumnWidth(0));
    }
}

TEST_F(EditServiceWindowTest, ListShowsTheCatalogueWithStripedRows) {
    openWindow();
    const auto shown = rows();
    EXPECT_EQ(shown, expectedRows());
    // The number of services the seeding creates. Adding or removing a seeded service means
    // changing this count.
    ASSERT_EQ(shown.size(), 16u);
    EXPECT_EQ(shown[0], (std::vector<wxString>{"ICMP Ping", tr("common.not_available"), "ICMP"}));

    const Theme* theme = themes->currentTheme();
    // If both colours were equal, the checks below would pass without any stripes.
    ASSERT_NE(theme->getRowBackground(), theme->getAlternateRowBackground());
    for (std::uint32_t row = 0; row < list()->getRowCount(); ++row) {
        // Counted from 0, so the first row has the normal background and the second the alternate
        // one.
        const wxColour expected = row % 2 == 0 ? theme->getRowBackground() : theme->getAlternateRowBackground();
        for (std::uint32_t column = 0; column < 3; ++column) {
            EXPECT_EQ(list()->getCellBackground(row, column), expected) << row << "," << column;
        }
    }
    // The stripes reach the screen: sample inside the second and third rows.
    list()->Refresh();
    // Refresh() just marks the list as outdated. Update() and the pump make it paint before the
    // picture is taken.
    list()->Update();
    qv::test::pumpEvents();
    const wxImage image = qv::test::captureWindow(list());
    for (int row : {1, 2}) {
        const wxRect rect = list()->getRowRect(row);
        const wxColour expected = row % 2 == 0 ? theme->getRowBackground() : theme->getAlternateRowBackground();
        // Sampled four pixels into the second column and halfway down the row. Row 1 has to show
        // the alternate colour and row 2 the normal one.
        EXPECT_EQ(qv::test::pixelAt(image, list()->getColumnWidth(0) + 4, rect.y + rect.height / 2), expected)
            << "row " << row;
    }
}

TEST_F(EditServiceWindowTest, ServicesOnlyInTheDatabaseAreMergedAtTheEnd) {
    // Behind the store's back: one service the store lacks, and the store's
    // SSH renamed in the file only.
    ASSERT_TRUE(database->insertService(Service("Extra", Protocol::TCP, 5000, false)));
    // Deleted and inserted again under another name, which leaves TCP 22 in the file with a name
    // the store does not know. A merge that compared names would append "Secure Shell" as a second
    // entry for the same port.
    ASSERT_TRUE(database->deleteService(Service("SSH", Protocol::TCP, 22, true)));
    ASSERT_TRUE(database->insertService(Service("Secure Shell", Protocol::TCP, 22, true)));
    // Taken after the file was changed and before the window opens, so it shows the store still
    // untouched by the changes.
    const auto before = keysOf(store().services());

    openWindow();
    auto expected = before;
    expected.push_back({"Extra", Protocol::TCP, 5000});
    EXPECT_EQ(keysOf(store().services()), expected) << "the store keeps its own entries and order";
    EXPECT_EQ(rows(), expectedRows());
    EXPECT_EQ(rows().back(), (std::vector<wxString>{"Extra", "5000", "TCP"}));
    // SSH is the third seeded service and keeps that place and its name; the database's name for
    // the same port is not taken over.
    EXPECT_EQ(rowShowing("22"), 2);
    EXPECT_EQ(list()->getCellText(2, 0), "SSH");
}

TEST_F(EditServiceWindowTest, WithoutAnOpenDatabaseTheStoreIsShownUnmerged) {
    // Gives the file a service that a merge would bring in. Its absence from the rows below proves
    // that no merge took place.
    ASSERT_TRUE(database->insertService(Service("Extra", Protocol::TCP, 5000, false)));
    const auto before = keysOf(store().services());
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed manager" : "no manager");
        // The closed manager is one that was created but not opened. In both rounds the store goes
        // on using the fixture's open database.
        openWindow(closed ? std::make_shared<DatabaseManager>() : nullptr);
        EXPECT_EQ(keysOf(store().services()), before);
        EXPECT_EQ(rows(), expectedRows());
        EXPECT_EQ(rowShowing("5000"), -1);
    }
}

// One round of AddChecksInOrder. A null name leaves the control's text alone, whereas an empty one
// clears it.
struct AddCase {
    const char* what;
    bool icmp;         // choose ICMP first
    bool tcpSilently;  // then TCP again, without the box's event (the port stays cleared)
    const char* name;
    int port;             // -1: leave the control as it is
    const char* message;  // expected warning key; null: the service is added
};

TEST_F(EditServiceWindowTest, AddChecksInOrder) {
    // Several rows break more than one check at once, which is what fixes the order. In "empty
    // name before port 0", choosing ICMP sets the port to 0, and TCP is then selected without the
    // event, so the 0 stays. Name and port are both unacceptable, and the name's message has to
    // come.
    const AddCase cases[] = {
        {"ICMP is refused first", true, false, nullptr, -1, "edit_service.single_icmp"},
        {"ICMP with no name still says ICMP", true, false, "", -1, "edit_service.single_icmp"},
        {"empty name", false, false, "", 8081, "edit_service.name_required"},
        {"empty name before port 0", true, true, "", -1, "edit_service.name_required"},
        {"port 0", true, true, "Zero", -1, "edit_service.invalid_port"},
        {"duplicate", false, false, "SSH", 22, "edit_service.duplicate"},
        {"blank name is accepted as typed", false, false, "   ", 8081, nullptr},
        {"plain add", false, false, "Web Alt", 8080, nullptr},
        {"highest port", false, false, "Top", 65535, nullptr},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh database for each case, so that a service added in one round cannot count as a
        // duplicate in a later one.
        openDatabase();
        openWindow();
        const auto before = keysOf(store().services());
        const auto storedBefore = keysOf(database->loadServices());
        // The protocol comes before the name and the port because the ICMP choice overwrites both
        // inputs.
        if (c.icmp) chooseProtocol(1);
        if (c.tcpSilently) protocolCombo()->SetSelection(0);
        if (c.name != nullptr) nameCtrl()->ChangeValue(wxString::FromUTF8(c.name));
        if (c.port >= 0) portSpin()->SetValue(c.port);

        const auto message = press(addButton());
        if (c.message != nullptr) {
            ASSERT_TRUE(message.has_value());
            EXPECT_EQ(message->caption, tr("dialog.warning"));
            if (std::string(c.message) == "edit_service.duplicate") {
                // The duplicate warning carries the name, the port and the protocol, so the
                // expected text has to be formatted and not just looked up.
                EXPECT_EQ(message->text, qv::translateFormatWx("edit_service.duplicate", wxString(c.name),
                                                               std::uint16_t(c.port), std::string("TCP")));
            } else {
                EXPECT_EQ(message->text, tr(c.message));
            }
            // A refusal must leave the store, the file and the list exactly as they were.
            EXPECT_EQ(keysOf(store().services()), before);
            EXPECT_EQ(keysOf(database->loadServices()), storedBefore);
            EXPECT_EQ(rows(), expectedRows());
        } else {
            // The streamed text is evaluated only when the check fails, which means a message is
            // there. In the passing case the empty optional is not dereferenced.
            EXPECT_FALSE(message.has_value()) << message->text;
            auto expected = before;
            expected.push_back({c.name, Protocol::TCP, static_cast<std::uint16_t>(c.port)});
            EXPECT_EQ(keysOf(store().services()), expected);
            // A service added here must not count as built in, or the dialog would refuse to
            // delete it later.
            EXPECT_FALSE(store().services().back().isDefault);
            EXPECT_EQ(store().services().back().httpExpectedStatus, 200);
            const auto stored = database->loadServices();
            // Searched for instead of taken from the end, so the check does not depend on the
            // order in which the database returns its services.
            EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [&](const Service& s) {
                return s.name == c.name && s.protocol == Protocol::TCP && s.port == c.port && !s.isDefault;
            }));
            EXPECT_EQ(rows(), expectedRows());
        }
    }
}

TEST_F(EditServiceWindowTest, DuplicatesAreNamedAsTypedWhateverTheName) {
    openWindow();
    const auto before = keysOf(store().services());
    // The same name, a different one and one that differs in case, all on TCP 22. All three are
    // refused, so protocol and port decide and the name does not.
    for (const char* name : {"SSH", "Another name", "ssh"}) {
        SCOPED_TRACE(name);
        nameCtrl()->ChangeValue(name);
        portSpin()->SetValue(22);
        const auto message = press(addButton());
        ASSERT_TRUE(message.has_value());
        // Written out in English on purpose: this pins the wording and the order of the arguments,
        // which a comparison through the translator would not notice.
        EXPECT_EQ(
            message->text,
            wxString::Format("'%s' was not added: the catalogue already holds a service on port 22 (TCP).", name));
        EXPECT_EQ(keysOf(store().services()), before);
    }
    // The inputs are kept after a refusal.
    EXPECT_EQ(nameCtrl()->GetValue(), "ssh");
    EXPECT_EQ(portSpin()->GetValue(), 22);
}

TEST_F(EditServiceWindowTest, TypedServiceIsAddedSelectedAndScrolledIntoView) {
    openWindow();
    // Typed for real into the name and the port.
    qv::test::clickOn(nameCtrl());
    // Typed keys go to the control that has the focus, so the test waits for it before sending
    // any.
    ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == nameCtrl(); }));
    qv::test::typeText("My API");
    ASSERT_TRUE(pumpUntil([&] { return nameCtrl()->GetValue() == "My API"; }));
    qv::test::clickOn(portSpin());
    ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == portSpin(); }));
    // Selects the whole text, so that the typed digits replace the initial 80 instead of being
    // mixed in with it.
    portSpin()->SetSelection(-1, -1);
    qv::test::typeText("9443");
    // Compares the text in the control, because the spin control's number may be updated later
    // than its text.
    ASSERT_TRUE(pumpUntil([&] { return portSpin()->GetTextValue() == "9443"; }));

    const std::uint32_t before = list()->getRowCount();
    EXPECT_FALSE(press(addButton()).has_value());

    ASSERT_EQ(list()->getRowCount(), before + 1);
    // The row count before the add is also the index of the new last row: with 16 rows the new one
    // is row 16.
    const std::int32_t last = static_cast<std::int32_t>(before);
    EXPECT_EQ(rows().back(), (std::vector<wxString>{"My API", "9443", "TCP"}));
    EXPECT_EQ(list()->getSelectedRow(), last);
    // The list tracks the selection by row and by key. Both have to point at the new service.
    EXPECT_EQ(list()->getSelectedKey(), list()->getDataSource()->getRowKey(before));
    const wxRect rect = list()->getRowRect(last);
    // Row rectangles are measured from the top of the list, header included, so a row that starts
    // above the header's height would be partly hidden by it.
    EXPECT_GE(rect.y, list()->getHeaderHeight());
    EXPECT_LE(rect.GetBottom(), list()->GetClientSize().y) << "the new row is in view";

    EXPECT_TRUE(nameCtrl()->GetValue().empty());
    EXPECT_EQ(portSpin()->GetValue(), 80);
    EXPECT_EQ(protocolCombo()->GetSelection(), 0);
    // With the focus back in the name field, the next service can be typed at once.
    EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == nameCtrl(); }));

    // The stripes go on over the new row.
    const Theme* theme = themes->currentTheme();
    const wxColour expected = before % 2 == 0 ? theme->getRowBackground() : theme->getAlternateRowBackground();
    EXPECT_EQ(list()->getCellBackground(before, 0), expected);
    EXPECT_TRUE(holds(database->loadServices(), Protocol::TCP, 9443));
}

TEST_F(EditServiceWindowTest, ChoosingIcmpAndTcpAdaptsNameAndPort) {
    openWindow();
    nameCtrl()->ChangeValue("Typed");
    portSpin()->SetValue(8080);

    chooseProtocol(1);
    EXPECT_FALSE(nameCtrl()->IsEnabled());
    EXPECT_FALSE(portSpin()->IsEnabled());
    EXPECT_EQ(nameCtrl()->GetValue(), tr("edit_service.icmp_ping"));
    // The value 0 lies outside the TCP range of 1 to 65535, so the range has to be different while
    // ICMP is chosen. The checks of minimum and maximum further down make sure that it comes back.
    EXPECT_EQ(portSpin()->GetValue(), 0) << "the disabled control shows ICMP's port";

    chooseProtocol(0);
    EXPECT_TRUE(nameCtrl()->IsEnabled());
    EXPECT_TRUE(portSpin()->IsEnabled());
    EXPECT_TRUE(nameCtrl()->GetValue().empty()) << "the unchanged ICMP text goes";
    EXPECT_EQ(portSpin()->GetValue(), 80) << "port 0 comes back as 80";
    EXPECT_EQ(portSpin()->GetMin(), 1);
    EXPECT_EQ(portSpin()->GetMax(), 65535);

    // TCP again over TCP: a port that is not 0 and a name that is not the
    // ICMP text stay.
    nameCtrl()->ChangeValue("Web");
    portSpin()->SetValue(8080);
    // The event arrives although TCP was already chosen. The handler must reset just what ICMP
    // left behind, not what the user typed.
    chooseProtocol(0);
    EXPECT_EQ(nameCtrl()->GetValue(), "Web");
    EXPECT_EQ(portSpin()->GetValue(), 8080);

    // A name other than the ICMP text survives the way back to TCP; the
    // comparison is exact.
    chooseProtocol(1);
    // Differs from the ICMP text in case alone. It has to survive the switch to TCP, which a
    // comparison ignoring case would prevent.
    nameCtrl()->ChangeValue(tr("edit_service.icmp_ping").Upper());
    chooseProtocol(0);
    EXPECT_EQ(nameCtrl()->GetValue(), tr("edit_service.icmp_ping").Upper());
    EXPECT_EQ(portSpin()->GetValue(), 80);

    // And Add with ICMP chosen always says that ICMP is single.
    chooseProtocol(1);
    const auto message = press(addButton());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->text, tr("edit_service.single_icmp"));
    EXPECT_EQ(protocolCombo()->GetSelection(), 1) << "the protocol stays as chosen";
}

TEST_F(EditServiceWindowTest, ProtocolIsChosenWithTheKeyboard) {
    openWindow();
    protocolCombo()->SetFocus();
    // Parks the pointer in the window's corner, so that it does not rest on a control while the
    // keys are sent.
    ASSERT_TRUE(qv::test::movePointerTo(window, wxPoint(3, 3)));
    ASSERT_TRUE(pumpUntil([&] { return protocolCombo()->HasFocus() || wxWindow::FindFocus() == protocolCombo(); }));
    qv::test::typeKey(WXK_DOWN);
    // Waits for the name field to be disabled and not for the selection to change, since that
    // shows the dialog has handled the event as well.
    ASSERT_TRUE(pumpUntil([&] { return !nameCtrl()->IsEnabled(); })) << "the choice of ICMP did not arrive";
    EXPECT_EQ(protocolCombo()->GetSelection(), 1);
    EXPECT_EQ(nameCtrl()->GetValue(), tr("edit_service.icmp_ping"));
    qv::test::typeKey(WXK_UP);
    ASSERT_TRUE(pumpUntil([&] { return nameCtrl()->IsEnabled(); }));
    EXPECT_EQ(portSpin()->GetValue(), 80);
    EXPECT_TRUE(nameCtrl()->GetValue().empty());
}

// One round of the delete test: how the list is sorted beforehand, and which service is then
// deleted through its row.
struct DeleteCase {
    const char* what;
    int sortColumn;  // -1: unsorted
    int headingClicks;
    Protocol protocol;
    std::uint16_t port;
};

TEST_F(EditServiceWindowTest, DeleteRemovesTheServiceTheSortedRowShows) {
    const DeleteCase cases[] = {
        {"unsorted", -1, 0, Protocol::TCP, 8000},
        {"port descending", 1, 2, Protocol::TCP, 8000},
        {"port ascending", 1, 1, Protocol::TCP, 7000},
        {"name ascending", 0, 1, Protocol::TCP, 8000},
        {"name descending", 0, 2, Protocol::TCP, 9000},
        // Seeded but not built in; HTTPS on TCP port 443 is built in and stays.
        {"seeded HTTPS probe, sorted by port", 1, 1, Protocol::HTTPS, 443},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.what);
        openDatabase();
        // Added in an order that is neither by name nor by port, so the sorted positions differ
        // from the store's. A delete that used the row number as an index into the store would
        // then take the wrong service.
        store().addService(Service("Zeta", Protocol::TCP, 9000, false));
        store().addService(Service("Alpha", Protocol::TCP, 7000, false));
        store().addService(Service("Mid", Protocol::TCP, 8000, false));
        const auto before = keysOf(store().services());
        openWindow();
        if (c.sortColumn >= 0) sortBy(c.sortColumn, c.headingClicks);

        const int row = rowShowing(wxString::Format("%u", unsigned(c.port)), protocolToString(c.protocol));
        ASSERT_GE(row, 0);
        clickRow(row);
        // Copied after the sort and before the delete, so taking one row out gives exactly what
        // must remain, in the sorted order.
        auto remainingRows = rows();
        remainingRows.erase(remainingRows.begin() + row);

        EXPECT_FALSE(press(deleteButton()).has_value());

        auto expected = before;
        std::erase_if(expected, [&](const ServiceKey& k) { return k.protocol == c.protocol && k.port == c.port; });
        // Guards the test itself: the protocol and port of the case must fit exactly one service.
        // For HTTPS 443 this shows that the TCP service on 443 is not counted along with it.
        ASSERT_EQ(expected.size(), before.size() - 1);
        EXPECT_EQ(keysOf(store().services()), expected) << "exactly that service went from the store";
        auto stored = keysOf(database->loadServices());
        auto sortedExpected = expected;
        // The file's order need not be the store's, so both lists are sorted before the
        // comparison. Protocol and port suffice, as no two services in the catalogue share both.
        const auto order = [](const ServiceKey& a, const ServiceKey& b) {
            return std::tie(a.protocol, a.port) < std::tie(b.protocol, b.port);
        };
        std::sort(stored.begin(), stored.end(), order);
        std::sort(sortedExpected.begin(), sortedExpected.end(), order);
        EXPECT_EQ(stored, sortedExpected) << "and from the database";
        EXPECT_EQ(rows(), remainingRows) << "exactly the selected row went, the order stays";

        const Theme* theme = themes->currentTheme();
        for (std::uint32_t r = 0; r < list()->getRowCount(); ++r) {
            // The colour belongs to the position and not to the service, so the rows below the
            // deleted one have to change theirs.
            EXPECT_EQ(list()->getCellBackground(r, 1),
                      r % 2 == 0 ? theme->getRowBackground() : theme->getAlternateRowBackground())
                << r;
        }
    }
}

TEST_F(EditServiceWindowTest, SelectionAfterDeleteMovesToTheNextRowOrGoes) {
    store().addService(Service("One", Protocol::TCP, 7001, false));
    store().addService(Service("Two", Protocol::TCP, 7002, false));
    openWindow();
    const int one = rowShowing("7001");
    clickRow(one);
    EXPECT_FALSE(press(deleteButton()).has_value());
    // The index stays while the row behind it changes: service "Two" has moved up into the place
    // of "One" and is now the selected row.
    EXPECT_EQ(list()->getSelectedRow(), one);
    EXPECT_EQ(list()->getCellText(one, 1), "7002");
    EXPECT_EQ(list()->getSelectedKey(), list()->getDataSource()->getRowKey(one)) << "key and row agree";

    // The last row: nothing is selected afterwards, and Delete asks again.
    EXPECT_FALSE(press(deleteButton()).has_value());
    EXPECT_FALSE(holds(store().services(), Protocol::TCP, 7002));
    EXPECT_EQ(list()->getSelectedRow(), -1);
    const auto message = press(deleteButton());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->text, tr("edit_service.select_delete"));
}

TEST_F(EditServiceWindowTest, DeleteInAnEmptyCatalogueAsksForASelection) {
    // A closed manager empties the store. The grid, focused, points at row
    // 0 of no rows: that is no selection.
    store().setDatabase(std::make_shared<DatabaseManager>());
    ASSERT_TRUE(store().services().empty());
    openWindow(nullptr);
    EXPECT_EQ(list()->getRowCount(), 0u);
    const auto message = press(deleteButton());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->text, tr("edit_service.select_delete"));
    EXPECT_EQ(message->caption, tr("dialog.warning"));
    EXPECT_TRUE(store().services().empty());
}

TEST_F(EditServiceWindowTest, BuiltInServicesAreRefused) {
    openWindow();
    const auto before = keysOf(store().services());
    const auto storedBefore = keysOf(database->loadServices());
    const auto rowsBefore = rows();
    // Pairs of port text and protocol text, as the cells show them. TCP 443 is the built-in one;
    // the seeded HTTPS service on the same port can be deleted and is covered by the delete test.
    for (const auto& [port, protocol] : std::vector<std::pair<wxString, wxString>>{
             {"22", "TCP"}, {tr("common.not_available"), "ICMP"}, {"53", "UDP"}, {"443", "TCP"}}) {
        SCOPED_TRACE(protocol + " " + port);
        clickRow(rowShowing(port, protocol));
        const auto message = press(deleteButton());
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->text, tr("edit_service.cannot_delete_default"));
        EXPECT_EQ(keysOf(store().services()), before);
        EXPECT_EQ(keysOf(database->loadServices()), storedBefore);
        EXPECT_EQ(rows(), rowsBefore);
    }
}

TEST_F(EditServiceWindowTest, TargetsKeepTheirCopiesOfADeletedService) {
    const Service custom("Custom", Protocol::TCP, 6000, false);
    store().addService(custom);
    Target target;
    target.hostname = "host.test";
    // The service goes into the target separately from the catalogue. The test shows that the two
    // entries do not depend on each other.
    target.addService(custom);
    store().addTarget(target);

    openWindow();
    clickRow(rowShowing("6000"));
    EXPECT_FALSE(press(deleteButton()).has_value());

    EXPECT_FALSE(holds(store().services(), Protocol::TCP, 6000));
    EXPECT_FALSE(holds(database->loadServices(), Protocol::TCP, 6000));
    ASSERT_EQ(store().targets().size(), 1u);
    EXPECT_EQ(keysOf(store().targets()[0].services), (std::vector<ServiceKey>{{"Custom", Protocol::TCP, 6000}}));
    // Read from the file again, because the delete could leave the target in memory alone and
    // still remove its service from the database.
    const auto storedTargets = database->loadTargets();
    ASSERT_EQ(storedTargets.size(), 1u);
    EXPECT_EQ(keysOf(storedTargets[0].services), (std::vector<ServiceKey>{{"Custom", Protocol::TCP, 6000}}));
}

TEST_F(EditServiceWindowTest, EscapeClosesTheModalLoopFromAnyControl) {
    using Responder = qv::test::ModalResponder<EditServiceWindow>;
    const std::vector<std::pair<const char*, int>> controls = {
        {"name", EditServiceWindow::nameCtrlId},          {"port", EditServiceWindow::portSpinId},
        {"protocol", EditServiceWindow::protocolComboId}, {"list", EditServiceWindow::catalogueListId},
        {"add button", EditServiceWindow::addButtonId},   {"delete button", EditServiceWindow::deleteButtonId},
    };
    for (const auto& [what, id] : controls) {
        SCOPED_TRACE(what);
        // As the main window runs it: on the heap, modal, then destroyed.
        auto* dialog = new EditServiceWindow(nullptr, "Service catalogue", themes, database);
        const int controlId = id;
        // Written by a step that runs inside the modal loop. It lives outside the script, so it
        // remains valid for as long as the loop runs.
        wxWindow* focused = nullptr;
        // Set up before ShowModal(), which does not return until the dialog ends. The steps run
        // from within its loop: set the focus, wait until it has arrived, then press Escape.
        Responder responder(qv::test::script<EditServiceWindow>({
            qv::test::act<EditServiceWindow>(
                [controlId](EditServiceWindow& d) { d.FindWindow(controlId)->SetFocus(); }),
            qv::test::waitFor<EditServiceWindow>([controlId, &focused](EditServiceWindow& d) {
                focused = wxWindow::FindFocus();
                // The focus may rest on a child of the control instead of the control itself, as
                // with controls built from several windows. Both count as arrived.
                return focused == d.FindWindow(controlId) ||
                       (focused != nullptr && focused->GetParent() == d.FindWindow(controlId));
            }),
            qv::test::keyStep<EditServiceWindow>(WXK_ESCAPE),
        }));
        const int result = dialog->ShowModal();
        EXPECT_FALSE(responder.timedOut());
        EXPECT_TRUE(responder.answered());
        EXPECT_EQ(result, wxID_CANCEL);
        dialog->Destroy();
        qv::test::pumpEvents();
    }
}

TEST_F(EditServiceWindowTest, CloseBoxEndsTheModalLoopAndKeepsTheChanges) {
    using W = EditServiceWindow;
    auto* dialog = new EditServiceWindow(nullptr, "Service catalogue", themes, database);
    // The wait between the click and the closing is needed: the click is real input that is
    // handled later, and a dialog closed before then would not have added the service.
    qv::test::ModalResponder<W> responder(qv::test::script<W>({
        qv::test::act<W>([](W& d) {
            static_cast<wxTextCtrl*>(d.FindWindow(W::nameCtrlId))->ChangeValue("Kept");
            static_cast<wxSpinCtrl*>(d.FindWindow(W::portSpinId))->SetValue(7777);
        }),
        qv::test::clickStep<W>([](W& d) { return d.FindWindow(W::addButtonId); }),
        qv::test::waitFor<W>([](W&) { return holds(TargetStore::instance().services(), Protocol::TCP, 7777); }),
        qv::test::act<W>([](W& d) { d.Close(); }),
    }));
    // The close box gives the same result as Escape. Cancel here says how the dialog ended, not
    // that its changes were dropped.
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(responder.answered());
    EXPECT_FALSE(responder.timedOut());
    dialog->Destroy();
    qv::test::pumpEvents();
    EXPECT_TRUE(holds(store().services(), Protocol::TCP, 7777)) << "closing undoes nothing";
    // The service is in the file as well, so it was written when Add was pressed and does not wait
    // for the dialog to be confirmed.
    EXPECT_TRUE(holds(database->loadServices(), Protocol::TCP, 7777));
}

}  // namespace
