// ctest-labels: gui
// The add and edit target dialog, run in its own modal loop and driven with
// real clicks and keys: its frame, controls, identifiers and tab order, the
// catalogue and the list of services, the group list, the period and alarm
// choices both ways, the checks of OK in their order with their messages and
// focus, name resolution through the desktop services, and the ways out.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "core/DatabaseManager.h"
#include "core/Protocol.h"
#include "core/Service.h"
#include "core/Target.h"
#include "core/TargetStore.h"
#include "core/Translator.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/TestEnvironment.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/bitmap_functions.h"
#include "ui/toolkit/pictures.h"
#include "ui/toolkit/wxBeveledPanel.h"
#include "ui/toolkit/wxCellView.h"
#include "ui/toolkit/wxCellViewDefaultDataSource.h"
#include "ui/toolkit/wxColumn.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/toolkit/wxMessageDialogEx.h"
#include "ui/windows/AddTargetWindow.h"

namespace {

using qv::test::FakeDesktopServices;

// The window identifier under which MessageAnswerer looks for the button to click. It has to agree
// with the one wxMessageDialogEx gives its first button, or no message box would be answered and
// the scripts would run into their deadline.
constexpr int kFirstMessageButton = 34;

// The store is one object for the whole process, so targets and services added by one test would
// still be there in the next. SetUp() and TearDown() of the fixture give it a new database for
// that reason.
TargetStore& store() { return TargetStore::instance(); }

// The dialog's controls, found by walking its windows in creation order.
struct Controls {
    // The first bevelled panel met, which is the dialog's single direct child; the other controls
    // lie inside it. All pointers here are borrowed and hold only while the dialog lives. One
    // stays null when its control was not found, as ipAddress does in add mode.
    wxBeveledPanel* root = nullptr;
    std::vector<wxStaticText*> texts;  // headings and labels, in creation order
    wxTextCtrl* hostname = nullptr;
    wxTextCtrl* ipAddress = nullptr;
    wxTextCtrl* description = nullptr;
    wxComboBox* group = nullptr;
    wxCellView* services = nullptr;
    wxCellViewDefaultDataSource* source = nullptr;
    wxGradientButton* remove = nullptr;
    wxChoice* catalogue = nullptr;
    wxGradientButton* add = nullptr;
    wxCheckBox* enabled = nullptr;
    wxRadioButton* globalPeriod = nullptr;
    wxRadioButton* customPeriod = nullptr;
    wxSpinCtrl* period = nullptr;
    wxChoice* alarm = nullptr;
    wxGradientButton* ok = nullptr;
    wxGradientButton* cancel = nullptr;
    std::vector<wxBeveledPanel*> sections;  // the five section panels, in creation order
};

// Sorts the children by class and goes down into bevelled panels only, so the inner windows of
// compound controls are not picked up. The order of the casts matters: in wxGTK a wxComboBox is
// also a wxChoice, and asked for in the other order the group box would be taken for the alarm
// choice. The text entries are gathered separately, because only their number tells which is
// which.
void collect(wxWindow* window, Controls& c, std::vector<wxTextCtrl*>& textCtrls) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            c.texts.push_back(text);
        } else if (auto* combo = dynamic_cast<wxComboBox*>(child)) {
            c.group = combo;
        } else if (auto* choice = dynamic_cast<wxChoice*>(child)) {
            (choice->GetId() == AddTargetWindow::ID_CATALOGUE ? c.catalogue : c.alarm) = choice;
        } else if (auto* entry = dynamic_cast<wxTextCtrl*>(child)) {
            textCtrls.push_back(entry);
        } else if (auto* grid = dynamic_cast<wxCellView*>(child)) {
            c.services = grid;
            c.source = dynamic_cast<wxCellViewDefaultDataSource*>(grid->getDataSource());
        } else if (auto* button = dynamic_cast<wxGradientButton*>(child)) {
            // The four buttons share one class, so the identifier decides which field gets them. A
            // button with another identifier is left out.
            switch (button->GetId()) {
                case AddTargetWindow::ID_ADD_SERVICE: c.add = button; break;
                case AddTargetWindow::ID_REMOVE_SERVICE: c.remove = button; break;
                case AddTargetWindow::ID_OK: c.ok = button; break;
                case AddTargetWindow::ID_CANCEL: c.cancel = button; break;
                default: break;
            }
        } else if (auto* check = dynamic_cast<wxCheckBox*>(child)) {
            c.enabled = check;
        } else if (auto* radio = dynamic_cast<wxRadioButton*>(child)) {
            (radio->GetId() == AddTargetWindow::ID_CUSTOM_PERIOD ? c.customPeriod : c.globalPeriod) = radio;
        } else if (auto* spin = dynamic_cast<wxSpinCtrl*>(child)) {
            c.period = spin;
        } else if (auto* panel = dynamic_cast<wxBeveledPanel*>(child)) {
            // The root is set before the recursion below, so panels found inside it can only be
            // sections. The order they are pushed in is the order of creation, which differs from
            // the order on the screen.
            if (c.root == nullptr) {
                c.root = panel;
            } else {
                c.sections.push_back(panel);
            }
            collect(panel, c, textCtrls);
        }
    }
}

// The plain text entries have no identifiers, so they are told apart by number and order: three
// mean edit mode with host, address and description, two mean add mode without the address. With
// any other number all three stay null. Finding them does not need the dialog to be shown, and
// script steps look them up again instead of keeping an old result.
Controls controlsOf(wxWindow& dialog) {
    Controls c;
    std::vector<wxTextCtrl*> textCtrls;
    collect(&dialog, c, textCtrls);
    if (textCtrls.size() == 3) {
        c.hostname = textCtrls[0];
        c.ipAddress = textCtrls[1];
        c.description = textCtrls[2];
    } else if (textCtrls.size() == 2) {
        c.hostname = textCtrls[0];
        c.description = textCtrls[1];
    }
    return c;
}

// The control among candidates that holds the window's keyboard focus as
// GTK has it; null when none does. wx does not follow the focus into every
// native part (a choice's inner button), and without a window manager it
// loses track of it when a message box closes, while GTK keeps each window's
// focus widget.
wxWindow* focusedAmong(wxWindow& window, const std::vector<wxWindow*>& candidates) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window.GetHandle()));
    if (focus == nullptr) return nullptr;
    for (wxWindow* candidate : candidates) {
        // A candidate must not be null, since its handle is taken without a check. A caller with a
        // control that may not exist, such as the address in add mode, has to leave it out of the
        // list.
        GtkWidget* widget = candidate->GetHandle();
        // Focus inside a control counts as focus of the control: for a choice GTK names the inner
        // button, which is a descendant of the widget that wx knows.
        if (focus == widget || gtk_widget_is_ancestor(focus, widget)) return candidate;
    }
    return nullptr;
}

// Reads the texts from the data source, not from the painted grid. The row has to be below
// getRowCount().
std::vector<std::string> rowTexts(const Controls& c, std::uint32_t row) {
    std::vector<std::string> texts;
    for (std::uint32_t column = 0; column < c.source->getColumnCount(); ++column) {
        texts.push_back(c.source->getCellText(row, column).utf8_string());
    }
    return texts;
}

std::vector<std::string> serviceNames(const Target& target) {
    std::vector<std::string> names;
    for (const Service& service : target.services) names.push_back(service.name);
    return names;
}

// What one message box showed.
struct Message {
    std::string caption;
    std::string text;
    std::string icon;  // "error", "warning", "question", "information" or "?"
};

// Which of the four message pictures the box paints.
std::string iconOf(wxMessageDialogEx& box) {
    wxSize size;
    // The picture is painted on a panel inside the box, whose size the comparison bitmaps must
    // share. Should there be several panels, the last one decides; without one the answer is "?".
    for (wxWindow* child : box.GetChildren()) {
        if (dynamic_cast<wxPanel*>(child) != nullptr) size = child->GetSize();
    }
    if (size.x <= 0 || size.y <= 0) return "?";
    wxBitmap painted(size.x, size.y, 24);
    {
        // The inner block ends the device context before the bitmap is read, because a bitmap must
        // not be converted while it is still selected into one. The block further down does the
        // same.
        wxMemoryDC dc(painted);
        box.paintIcon(dc);
    }
    const wxImage shown = painted.ConvertToImage();
    // The corner pixel stands for the background. That works because the picture is drawn 6 units
    // in from the left edge and leaves the corner free.
    const wxColour background = qv::test::pixelAt(shown, 0, 0);
    const std::pair<const char*, wxBitmap (*)(int)> pictures[] = {{"error", getErrorIconBitmap},
                                                                  {"warning", getWarningIconBitmap},
                                                                  {"question", getQuestionIconBitmap},
                                                                  {"information", getInformationIconBitmap}};
    for (const auto& [name, picture] : pictures) {
        // Each candidate is drawn the way the box is expected to do it: 64 units large, 6 units
        // from the left, at the top and flattened onto the background found above. If the layout
        // in paintIcon() changes, these numbers have to follow, or no picture will match.
        wxBitmap expected(size.x, size.y, 24);
        {
            wxMemoryDC dc(expected);
            dc.SetBackground(wxBrush(background));
            dc.Clear();
            dc.DrawBitmap(flattenAlpha(picture(box.FromDIP(64)), background), box.FromDIP(6), 0, false);
        }
        const wxImage want = expected.ConvertToImage();
        // A match has to be exact in every byte, three for each pixel: a panel of 70 by 64 pixels
        // means 13440 bytes compared.
        if (std::equal(want.GetData(), want.GetData() + size.x * size.y * 3, shown.GetData())) return name;
    }
    return "?";
}

// A box counts only while it runs its modal loop, so one that is being built or has just been
// answered is passed over. Null means that no message is waiting.
wxMessageDialogEx* openMessageBox() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* box = dynamic_cast<wxMessageDialogEx*>(window);
        if (box != nullptr && box->IsModal()) return box;
    }
    return nullptr;
}

// Answers every themed message box shown while it lives, recording what each
// showed, with a real click on its first button.
class MessageAnswerer : public wxTimer {
public:
    // The timer fires from the event loop, the nested loop of a message box included. That is how
    // a box can be answered although it blocks the code that opened it.
    MessageAnswerer() { Start(5); }
    ~MessageAnswerer() override { Stop(); }

    // Takes each box through its stages, one tick at a time: a new box is recorded and gets a
    // click step, the following ticks run this step until it reports done, and then the box is
    // left alone until it has closed.
    void Notify() override {
        wxMessageDialogEx* box = openMessageBox();
        if (box == nullptr) {
            // Forgetting the box once none is open matters because a later one may be created at
            // the same address; it would otherwise be taken for the one already answered and never
            // be recorded or clicked.
            current = nullptr;
            return;
        }
        // The tick is ignored while a click is under way, since events handled inside the click
        // could let the timer fire again. A box not yet on the screen is left for a later tick, as
        // there is nothing to click or measure.
        if (busy || !box->IsShownOnScreen()) return;
        if (box != current) {
            current = box;
            done = false;
            Message message;
            message.caption = box->GetTitle().utf8_string();
            for (wxWindow* child : box->GetChildren()) {
                // With several static texts in a box the last one would be kept, so this relies on
                // the message being the only one or coming last.
                if (auto* text = dynamic_cast<wxStaticText*>(child)) message.text = text->GetLabel().utf8_string();
            }
            message.icon = iconOf(*box);
            messages.push_back(message);
            // A fresh click step for each box, so that nothing of the previous click carries over.
            click = qv::test::clickChild<wxMessageDialogEx>(kFirstMessageButton);
        }
        if (done) return;
        busy = true;
        done = click(*box);
        busy = false;
    }

    // Grows by one for each box and is not emptied by the class. Tests that run several dialogs
    // clear it between them, or compare its size with an earlier one.
    std::vector<Message> messages;

private:
    wxMessageDialogEx* current = nullptr;
    std::function<bool(wxMessageDialogEx&)> click;
    bool busy = false;
    bool done = false;
};

// One step of a script run inside the dialog's modal loop; true once done.
using Action = std::function<bool(AddTargetWindow&)>;

// A list of steps for the dialog's own modal loop: real clicks and keys,
// changes made to controls from code, and checks. No step runs while a
// message box is open; a click is done once the control has sent its event.
class Script {
public:
    // A step that returns false is called again on a later tick, so one that needs time has to
    // remember how far it has come. Returning the script itself lets the calls be chained.
    Script& then(Action action) {
        actions.push_back(std::move(action));
        return *this;
    }

    // Changes or looks at the controls from code, at once.
    Script& with(std::function<void(Controls&)> body) {
        // The body is copied into the step, but it runs only inside run(). Whatever it captures by
        // reference has to live until then.
        return then([body](AddTargetWindow& dialog) {
            Controls c = controlsOf(dialog);
            body(c);
            return true;
        });
    }

    // Clicks the window the getter picks (or the child with the id) with the
    // real pointer and waits until it has sent eventType, a command event.
    Script& click(std::function<wxWindow*(Controls&)> pick, wxEventType eventType = wxEVT_BUTTON) {
        // The progress of the step lives behind shared pointers because the function object is
        // copied, for one when run() copies the list, and because a lambda that captures by value
        // cannot change its copies. Phase 0 binds a counter to the window, phase 1 aims and
        // clicks, phase 2 waits for the event.
        auto simulator = std::make_shared<wxUIActionSimulator>();
        auto phase = std::make_shared<int>(0);
        auto events = std::make_shared<int>(0);
        auto target = std::make_shared<wxPoint>(wxDefaultPosition);
        return then([=](AddTargetWindow& dialog) {
            Controls c = controlsOf(dialog);
            wxWindow* window = pick(c);
            // A window that cannot be found is not an error at once: the step keeps waiting, and
            // if it never turns up the responder's deadline ends the run.
            if (window == nullptr) return false;
            if (*phase == 0) {
                // The counter passes the event on with Skip(), so the dialog's own handler still
                // gets it. It stays bound after the step has finished, but each click step has a
                // counter of its own, so a second click on the same button counts from 0 again.
                window->Bind(wxEventTypeTag<wxCommandEvent>(eventType), [events](wxCommandEvent& event) {
                    ++*events;
                    event.Skip();
                });
                *phase = 1;
            }
            if (*phase == 1) {
                // Aimed again on every tick: after a resize GTK places the
                // windows a little later than wx lays them out.
                const wxSize size = window->GetSize();
                const wxPoint centre = window->GetScreenPosition() + wxPoint(size.x / 2, size.y / 2);
                // The target starts at wxDefaultPosition, so the first tick moves the pointer. If
                // the window then shifts from, say, y 300 to y 312, the centre differs again and
                // the pointer is sent after it instead of clicking at the old place.
                if (centre != *target) {
                    *target = centre;
                    simulator->MouseMove(centre);
                    return false;
                }
                // The movement takes effect only after the event loop has run, so the click waits
                // until the pointer is really there.
                if (wxGetMousePosition() != *target) return false;
                simulator->MouseClick();
                *phase = 2;
                return false;
            }
            // If the click opens a message box, run() holds back this check until the box has been
            // answered, so the step after a refused click begins with the box closed.
            return *events > 0;
        });
    }
    Script& click(int id) {
        // The search starts from the dialog, which is the root panel's parent, and so covers all
        // sections.
        return click([id](Controls& c) { return c.root->GetParent()->FindWindow(id); });
    }

    // Picks catalogue entry index and clicks Add.
    Script& add(int index) {
        // Setting the selection from code sends no event, so Add has to read the choice when it is
        // clicked. The step ends with the button's event and not with a new row, which lets the
        // same call serve for services that are refused.
        with([index](Controls& c) { c.catalogue->SetSelection(index); });
        return click(AddTargetWindow::ID_ADD_SERVICE);
    }

    // Moves the pointer over the dialog (so that it gets the keyboard without
    // a window manager), gives the picked window the focus, and presses each
    // key, waiting for the key presses to arrive before the next step.
    Script& keys(std::function<wxWindow*(Controls&)> pick, std::vector<int> codes) {
        // Phase 0 sends the pointer to a spot just inside the dialog, phase 1 waits for it to
        // arrive and sets the focus, and after that one key goes out on each tick. The step
        // reports done one tick after the last key. With Escape as the last key the dialog may
        // already have closed by then.
        auto simulator = std::make_shared<wxUIActionSimulator>();
        auto phase = std::make_shared<int>(0);
        auto target = std::make_shared<wxPoint>();
        auto pressed = std::make_shared<std::size_t>(0);
        return then([=](AddTargetWindow& dialog) {
            if (*phase == 0) {
                *target = dialog.ClientToScreen(wxPoint(3, 3));
                simulator->MouseMove(*target);
                *phase = 1;
                return false;
            }
            if (*phase == 1) {
                if (wxGetMousePosition() != *target) return false;
                Controls c = controlsOf(dialog);
                // When the getter finds nothing the focus stays where it is and the keys go there.
                if (wxWindow* window = pick(c)) window->SetFocus();
                *phase = 2;
                return false;
            }
            if (*pressed < codes.size()) {
                // The index moves on with the key, so no key is sent twice although the step is
                // called again and again.
                simulator->Char(codes[(*pressed)++]);
                return false;
            }
            return true;
        });
    }

    // Types text into the picked window with real key presses and waits
    // until the control shows it.
    Script& type(std::function<wxTextEntry*(Controls&)> pick, const std::string& text, const wxString& expected) {
        // Runs in four phases: move the pointer, wait for it and set the focus, send the text,
        // then compare on each tick until the key presses have been worked off.
        auto simulator = std::make_shared<wxUIActionSimulator>();
        auto phase = std::make_shared<int>(0);
        auto target = std::make_shared<wxPoint>();
        return then([=](AddTargetWindow& dialog) {
            Controls c = controlsOf(dialog);
            wxTextEntry* entry = pick(c);
            if (*phase == 0) {
                *target = dialog.ClientToScreen(wxPoint(3, 3));
                simulator->MouseMove(*target);
                *phase = 1;
                return false;
            }
            if (*phase == 1) {
                if (wxGetMousePosition() != *target) return false;
                // A wxTextEntry is not a window by itself but a second base of the text control,
                // hence the cast across to the window side. The getter must not return null here.
                dynamic_cast<wxWindow*>(entry)->SetFocus();
                *phase = 2;
                return false;
            }
            if (*phase == 2) {
                simulator->Text(text.c_str());
                *phase = 3;
                return false;
            }
            // The whole content is compared, so a field that was not empty before needs its
            // earlier text in the expected value too. The blanks typed are still there at this
            // point; trimming is seen only after OK.
            return entry->GetValue() == expected;
        });
    }

    // Waits until the condition holds (the responder's deadline bounds it).
    Script& until(std::function<bool(Controls&)> condition) {
        // The condition is asked again on each tick with controls looked up anew, so it should
        // look and not change anything.
        return then([condition](AddTargetWindow& dialog) {
            Controls c = controlsOf(dialog);
            return condition(c);
        });
    }

    // Waits for the number of message boxes answered so far.
    Script& answered(MessageAnswerer& answerer, std::size_t count) {
        // The number is a total since the list was last cleared, not one per step: a script with
        // three refusals waits for 1, then 2, then 3. The answerer is held by reference and must
        // outlive the run.
        return then([&answerer, count](AddTargetWindow&) { return answerer.messages.size() >= count; });
    }

    // Shows the dialog modally and runs the steps inside its loop; what
    // ShowModal returned. A script that leaves the dialog open fails the test
    // at the responder's deadline.
    int run(AddTargetWindow& dialog) {
        // The index is shared with the steps' callback, so the message below can tell where the
        // script stopped. A script is good for one run only, because its steps keep the phase they
        // have reached.
        auto index = std::make_shared<std::size_t>(0);
        auto steps = actions;
        qv::test::ModalResponder<AddTargetWindow> responder([steps, index](AddTargetWindow& shown) {
            // While a message box is open the dialog is blocked and MessageAnswerer does the work.
            // A step run now would look at, or click on, a window that cannot react.
            if (openMessageBox() != nullptr) return false;
            // Steps that finish at once follow each other within a single tick. The first one that
            // is not done ends the tick, and the next tick calls that same step again.
            while (*index < steps.size()) {
                if (!steps[*index](shown)) return false;
                ++*index;
            }
            return true;
        });
        // Blocks until a step, or the responder at its deadline, ends the dialog, so what the
        // steps recorded may be checked only after this call.
        const int result = dialog.ShowModal();
        EXPECT_TRUE(responder.sawDialog());
        EXPECT_FALSE(responder.timedOut()) << "stopped at step " << *index << " of " << steps.size();
        return result;
    }

private:
    std::vector<Action> actions;
};

// Every test starts from an empty store, shipped English texts, one fixed theme, a fake resolver
// and a running MessageAnswerer. A message that a test did not expect is therefore answered and
// recorded instead of blocking the run, which is why many tests check that the list of messages is
// empty.
class AddTargetWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Successive clicks land on the same buttons; GTK would take two
        // quick ones for a double click, whose second press a button does
        // not see.
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 0, nullptr);
        Translator::instance().loadLanguages(qv::test::sourceDir() / "lang");
        ASSERT_TRUE(Translator::instance().setLanguage("en"));
        // A closed database: the store starts empty and writes nowhere.
        store().setDatabase(std::make_shared<DatabaseManager>());
        themes = std::make_shared<ThemeManager>();
        // Tests take the colours they expect from currentTheme() and not from literals, so they
        // follow the theme chosen here.
        themes->setTheme(2);
        desktop = std::make_shared<FakeDesktopServices>();
        // The names the tests expect to resolve. Others that they type, such as nowhere.test and
        // gone.test, are left out on purpose to make resolution fail. "DB.example" differs from
        // the stored "db.example" in case alone.
        desktop->addresses = {{"web.example", "127.0.0.1"},
                              {"DB.example", "127.0.0.2"},
                              {"::1", "::1"},
                              {"b\xc3\xbc"
                               "cher.example",
                               "127.0.0.3"}};
        answerer = std::make_unique<MessageAnswerer>();
    }
    void TearDown() override {
        // The answerer goes first, which stops its timer before the store and the settings are put
        // back.
        answerer.reset();
        store().setDatabase(std::make_shared<DatabaseManager>());
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 400, nullptr);
    }

    // Catalogue entries 0 to 4.
    static void fillCatalogue() {
        // Tests choose entries by position, so the order is fixed: 0 is ICMP, 1 is HTTP on port
        // 80, 2 is HTTPS on 443, 3 is DNS on 53 and 4 is SSH on 22. A new entry belongs at the
        // end, and tests that count the entries would have to follow.
        store().addService(Service("ICMP Ping", Protocol::ICMP, 0, true));
        store().addService(makeHttpProbeService("HTTP Probe", 80, 200));
        store().addService(makeHttpsProbeService("Secure web", 443, 301));
        store().addService(Service("DNS", Protocol::UDP, 53, false));
        store().addService(Service("SSH", Protocol::TCP, 22, false));
    }

    static Target storedTarget(const std::string& hostname, const std::string& group) {
        Target target;
        target.hostname = hostname;
        target.group = group;
        target.services.push_back(Service("ICMP Ping", Protocol::ICMP, 0, true));
        return target;
    }

    // A target to edit: two services, an address, every field set.
    static Target editable() {
        // The settings differ from those of a new target: monitoring off instead of on, a period
        // of 120 instead of 0, alarm mode 1 instead of -1. A field the dialog did not load or
        // carry over therefore shows. The override of 404 also differs from the service's own 204,
        // so the two cannot be mixed up unnoticed.
        Target target;
        target.hostname = "db.example";
        target.ipAddress = "10.0.0.5";
        target.description = "Main database";
        target.group = "Servers";
        target.services.push_back(Service("ICMP Ping", Protocol::ICMP, 0, true));
        target.services.push_back(makeHttpProbeService("Intranet", 80, 204));
        target.enabled = false;
        target.scanPeriod = 120;
        target.alarmModeOverride = 1;
        target.httpProbeOverrides["Intranet"].expectedStatus = 404;
        return target;
    }

    // The dialog in its edit mode, over editable(), or in its add mode.
    void openInMode(std::optional<AddTargetWindow>& dialog, bool edit) {
        // The two modes are two constructors, and a window cannot be copied or moved, so the
        // dialog is built in place inside the caller's optional. It is destroyed when that
        // optional goes out of scope.
        if (edit) {
            dialog.emplace(nullptr, themes, editable(), desktop);
        } else {
            dialog.emplace(nullptr, themes, desktop);
        }
    }

    std::shared_ptr<ThemeManager> themes;
    std::shared_ptr<FakeDesktopServices> desktop;
    std::unique_ptr<MessageAnswerer> answerer;
};

// ---------------------------------------------------------------- the frame

TEST_F(AddTargetWindowTest, FrameOfEachMode) {
    struct ModeCase {
        bool edit;
        const char* title;
        wxSize size;
        wxSize minSize;
    };
    const ModeCase cases[] = {{false, "Add host", {520, 700}, {460, 620}}, {true, "Edit host", {520, 740}, {460, 660}}};
    for (const ModeCase& mode : cases) {
        SCOPED_TRACE(mode.title);
        std::optional<AddTargetWindow> dialog;
        openInMode(dialog, mode.edit);
        EXPECT_EQ(dialog->GetTitle(), mode.title);
        // The given sizes, widened where the content needs more room with
        // the fonts at hand.
        wxSize content = dialog->ClientToWindowSize(dialog->GetSizer()->GetMinSize());
        wxSize minSize = mode.minSize;
        // IncTo() raises each direction by itself: a minimum of 460 by 620 with content of 490 by
        // 600 becomes 490 by 620. The opening size is then raised to this minimum in the same way,
        // so the order of the two steps matters.
        minSize.IncTo(content);
        wxSize size = mode.size;
        size.IncTo(minSize);
        EXPECT_EQ(dialog->GetSize(), size);
        EXPECT_EQ(dialog->GetMinSize(), minSize);
        // Only the width may give way to wider fonts, and by no more than 100. The height has to
        // stay as given, so content that needs more than 700 or 740 fails here even though the
        // comparison above would accept it.
        EXPECT_EQ(dialog->GetSize().y, mode.size.y);
        EXPECT_LE(dialog->GetSize().x, mode.size.x + 100);
        EXPECT_EQ(dialog->GetName(), "dialog");
        // The mask keeps the bits of interest, and comparing with the full mask asks for all of
        // them, not for just one.
        EXPECT_EQ(dialog->GetWindowStyleFlag() & (wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        EXPECT_EQ(dialog->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        ASSERT_EQ(dialog->GetChildren().size(), 1u);
        EXPECT_NE(dynamic_cast<wxBeveledPanel*>(dialog->GetChildren().front()), nullptr);
    }
}

TEST_F(AddTargetWindowTest, NoControlIsSqueezedBelowItsOwnSize) {
    AddTargetWindow dialog(nullptr, themes, editable(), desktop);
    Controls c = controlsOf(dialog);
    // Edit mode is used with controls from every section. Each must be given at least its best
    // size, and the parent's client area must hold it whole, as a control can have its full size
    // and still be cut off at the panel's edge.
    for (wxWindow* window : std::vector<wxWindow*>{c.enabled, c.globalPeriod, c.customPeriod, c.period, c.alarm,
                                                   c.catalogue, c.add, c.remove, c.ok, c.cancel}) {
        SCOPED_TRACE(window->GetLabel().utf8_string());
        EXPECT_GE(window->GetSize().x, window->GetBestSize().x);
        EXPECT_GE(window->GetSize().y, window->GetBestSize().y);
        const wxRect inside = window->GetParent()->GetClientRect();
        EXPECT_TRUE(inside.Contains(window->GetRect())) << window->GetRect().x << "+" << window->GetRect().width;
    }
    EXPECT_GE(c.period->GetSize().x, 70);
}

TEST_F(AddTargetWindowTest, IdentifiersOfTheControls) {
    AddTargetWindow dialog(nullptr, themes, desktop);
    Controls c = controlsOf(dialog);
    struct IdCase {
        int id;
        wxWindow* window;
        const char* label;
    };
    // The numbers are written out instead of the ID_ constants, so that a change of a constant's
    // value is noticed here.
    const IdCase cases[] = {{3100, c.catalogue, nullptr},
                            {3101, c.add, "Add"},
                            {3102, c.remove, "Remove"},
                            {3103, c.ok, "OK"},
                            {3104, c.cancel, "Cancel"},
                            {3105, c.services, nullptr},
                            {3106, c.globalPeriod, "Use the global setting"},
                            {3107, c.customPeriod, "Custom period in seconds:"}};
    for (const IdCase& entry : cases) {
        SCOPED_TRACE(entry.id);
        ASSERT_NE(entry.window, nullptr);
        EXPECT_EQ(entry.window->GetId(), entry.id);
        // Finding the same window by its number also shows that no window met earlier in the
        // search carries it.
        EXPECT_EQ(dialog.FindWindow(entry.id), entry.window);
        if (entry.label != nullptr) {
            EXPECT_EQ(entry.window->GetLabel(), entry.label);
        }
    }
    for (wxWindow* other : std::vector<wxWindow*>{c.hostname, c.description, c.group, c.enabled, c.period, c.alarm}) {
        ASSERT_NE(other, nullptr);
        // wxWidgets hands out negative identifiers when none is asked for, so a value below 0
        // means that the control was given none of its own.
        EXPECT_LT(other->GetId(), 0) << other->GetClassInfo()->GetClassName();
    }
    EXPECT_EQ(c.ipAddress, nullptr);
}

TEST_F(AddTargetWindowTest, HeadingsLabelsAndHintsOfEachMode) {
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit" : "add");
        std::optional<AddTargetWindow> dialog;
        openInMode(dialog, edit);
        Controls c = controlsOf(*dialog);
        std::vector<std::string> texts;
        std::vector<bool> bold;
        for (wxStaticText* text : c.texts) {
            texts.push_back(text->GetLabel().utf8_string());
            bold.push_back(text->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
        }
        std::vector<std::string> wantTexts = {"Host details", "Host name:"};
        // The address field is the one difference between the modes in this list, and its label
        // comes directly after the one for the host name.
        if (edit) wantTexts.push_back("IP address:");
        for (const char* text :
             {"Description:", "Group:", "Services", "Add from the catalogue", "Monitoring", "Alarm mode:"}) {
            wantTexts.push_back(text);
        }
        EXPECT_EQ(texts, wantTexts);
        std::vector<bool> wantBold(wantTexts.size(), true);
        wantBold.back() = false;  // the alarm label
        EXPECT_EQ(bold, wantBold);

        EXPECT_EQ(c.hostname->GetHint(), "Host name or IP address");
        EXPECT_EQ(c.description->GetHint(), "Optional description");
        EXPECT_EQ(c.group->GetHint(), "Optional, for example Office");
        EXPECT_EQ(c.enabled->GetLabel(), "Monitor this host");
        ASSERT_EQ(c.alarm->GetCount(), 4u);
        EXPECT_EQ(c.alarm->GetString(0), "Use the global setting");
        // These three entries are taken from the texts of the preferences, so both places have to
        // use the same wording. The first entry belongs to this dialog and is compared with a
        // literal.
        EXPECT_EQ(c.alarm->GetString(1), Translator::instance().translateWx("preferences.alarm_every"));
        EXPECT_EQ(c.alarm->GetString(2), Translator::instance().translateWx("preferences.alarm_once"));
        EXPECT_EQ(c.alarm->GetString(3), Translator::instance().translateWx("preferences.alarm_after_retries"));
        if (edit) {
            EXPECT_EQ(c.ipAddress->GetHint(), "");
            EXPECT_FALSE(c.ipAddress->IsEditable());
            EXPECT_NE(c.ipAddress->GetWindowStyleFlag() & wxTE_READONLY, 0);
        }
    }
}

TEST_F(AddTargetWindowTest, AddModeStartsFromADefaultTarget) {
    fillCatalogue();
    AddTargetWindow dialog(nullptr, themes, desktop);
    Controls c = controlsOf(dialog);
    EXPECT_EQ(c.hostname->GetValue(), "");
    EXPECT_TRUE(c.hostname->IsEditable());
    EXPECT_EQ(c.description->GetValue(), "");
    EXPECT_EQ(c.group->GetValue(), "");
    EXPECT_EQ(c.source->getRowCount(), 0u);
    EXPECT_TRUE(c.enabled->GetValue());
    EXPECT_TRUE(c.globalPeriod->GetValue());
    EXPECT_FALSE(c.customPeriod->GetValue());
    EXPECT_FALSE(c.period->IsEnabled());
    // The spin shows 60 although it is disabled and the target's own period is 0. The value 0
    // stands for the global setting, and 60 is merely what the user finds when switching to a
    // custom period.
    EXPECT_EQ(c.period->GetValue(), 60);
    EXPECT_EQ(c.period->GetMin(), 30);
    EXPECT_EQ(c.period->GetMax(), 3600);
    EXPECT_EQ(c.alarm->GetSelection(), 0);
    const Target& target = dialog.editedTarget();
    EXPECT_EQ(target.hostname, "");
    EXPECT_TRUE(target.services.empty());
    EXPECT_TRUE(target.enabled);
    EXPECT_EQ(target.scanPeriod, 0);
    // The value -1 means the global alarm setting and opens as entry 0 of the choice; the modes 0
    // to 2 follow as entries 1 to 3.
    EXPECT_EQ(target.alarmModeOverride, -1);
    EXPECT_TRUE(target.httpProbeOverrides.empty());
}

TEST_F(AddTargetWindowTest, SectionsShowTheCatalogueAboveTheServicesAndGrowTheList) {
    AddTargetWindow dialog(nullptr, themes, desktop);
    Script script;
    std::vector<int> tops;
    std::vector<int> heights;
    int listHeight = 0;
    wxRect buttons;
    wxRect panel;
    script
        .with([&](Controls& c) {
            // Inside a step an ASSERT leaves only the lambda and the script goes on. The check of
            // tops after the run is what stops the test when the number of sections is wrong.
            ASSERT_EQ(c.sections.size(), 5u);
            // Created in the order information, services, catalogue,
            // monitoring, buttons.
            for (wxBeveledPanel* section : c.sections) tops.push_back(section->GetPosition().y);
            // Taken before the next step makes the dialog 100 taller, so the wait that follows can
            // tell that the list has received some of the added height.
            listHeight = c.services->GetSize().y;
            buttons = c.ok->GetRect().Union(c.cancel->GetRect());
            panel = c.sections[4]->GetClientRect();
        })
        .then([](AddTargetWindow& shown) {
            shown.SetSize(shown.GetSize() + wxSize(0, 100));
            shown.Layout();
            return true;
        })
        .until([&](Controls& c) { return c.services->GetSize().y > listHeight; })
        .with([&](Controls& c) {
            for (wxBeveledPanel* section : c.sections) heights.push_back(section->GetSize().y);
        })
        .click(AddTargetWindow::ID_CANCEL);
    EXPECT_EQ(script.run(dialog), wxID_CANCEL);
    ASSERT_EQ(tops.size(), 5u);
    EXPECT_LT(tops[0], tops[2]);  // information above catalogue
    EXPECT_LT(tops[2], tops[1]);  // catalogue above services
    EXPECT_LT(tops[1], tops[3]);  // services above monitoring
    EXPECT_LT(tops[3], tops[4]);  // monitoring above the buttons
    // The buttons are centred in their bar (to a pixel of rounding).
    EXPECT_NEAR(buttons.x + buttons.width / 2, panel.width / 2, 1);
}

TEST_F(AddTargetWindowTest, ButtonsAndRowsTakeTheCurrentTheme) {
    fillCatalogue();
    AddTargetWindow dialog(nullptr, themes, editable(), desktop);
    Controls c = controlsOf(dialog);
    Theme* theme = themes->currentTheme();
    // A button made here with the current theme supplies the expected colours for each state. It
    // is declared after the dialog and so destroyed before it, which keeps the dialog from
    // deleting a child that lives on the stack.
    wxGradientButton reference(c.root, wxID_ANY, "x", theme);
    for (wxGradientButton* button : {c.add, c.remove, c.ok, c.cancel}) {
        SCOPED_TRACE(button->GetLabel().utf8_string());
        for (ButtonState state : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed}) {
            EXPECT_EQ(button->stateStyle(state).gradientTop, reference.stateStyle(state).gradientTop);
            EXPECT_EQ(button->stateStyle(state).gradientBottom, reference.stateStyle(state).gradientBottom);
            EXPECT_EQ(button->stateStyle(state).text, reference.stateStyle(state).text);
        }
    }
    ASSERT_EQ(c.source->getRowCount(), 2u);
    for (std::uint32_t column = 0; column < 3; ++column) {
        EXPECT_EQ(c.source->getCellBackground(0, column), theme->getRowBackground());
        EXPECT_EQ(c.source->getCellBackground(1, column), theme->getAlternateRowBackground());
    }
}

// ------------------------------------------------------------ the catalogue

TEST(CatalogueEntryLabel, NameProtocolAndPortUnlessIcmp) {
    struct LabelCase {
        Service service;
        const char* label;
    };
    // Only ICMP drops the port. Port 0 under TCP is still shown as ":0", and an empty name leaves
    // the blank before the bracket, so the label has no special case for either.
    const LabelCase cases[] = {
        {Service("ICMP Ping", Protocol::ICMP, 0, true), "ICMP Ping (ICMP)"},
        {Service("HTTP Probe", Protocol::HTTP, 80, true), "HTTP Probe (HTTP:80)"},
        {Service("HTTPS", Protocol::HTTPS, 443, true), "HTTPS (HTTPS:443)"},
        {Service("DNS", Protocol::UDP, 53, false), "DNS (UDP:53)"},
        {Service("Top port", Protocol::TCP, 65535, false), "Top port (TCP:65535)"},
        {Service("No port", Protocol::TCP, 0, false), "No port (TCP:0)"},
        {Service("", Protocol::UDP, 161, false), " (UDP:161)"},
        {Service("Z\xc3\xbcrich TLS", Protocol::HTTPS, 8443, false), "Z\xc3\xbcrich TLS (HTTPS:8443)"},
    };
    for (const LabelCase& entry : cases) {
        EXPECT_EQ(catalogueEntryLabel(entry.service).utf8_string(), entry.label);
    }
    Service unknown("Odd", Protocol::TCP, 7, false);
    // A number outside the enumeration, as no constructor call above would give it. The label has
    // to fall back to "Unknown" and still show the port.
    unknown.protocol = static_cast<Protocol>(9);
    EXPECT_EQ(catalogueEntryLabel(unknown), "Odd (Unknown:7)");
}

TEST_F(AddTargetWindowTest, CatalogueListsTheStoreInOrderWithTheFirstChosen) {
    fillCatalogue();
    AddTargetWindow dialog(nullptr, themes, desktop);
    Controls c = controlsOf(dialog);
    ASSERT_EQ(c.catalogue->GetCount(), 5u);
    const char* labels[] = {"ICMP Ping (ICMP)", "HTTP Probe (HTTP:80)", "Secure web (HTTPS:443)", "DNS (UDP:53)",
                            "SSH (TCP:22)"};
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(c.catalogue->GetString(i), labels[i]);
    // With the first entry chosen from the start, Add works without a visit to the list.
    EXPECT_EQ(c.catalogue->GetSelection(), 0);
}

TEST_F(AddTargetWindowTest, EmptyCatalogueMakesAddDoNothing) {
    // The catalogue is left unfilled, so the choice has no entry and no selection. Add must then
    // neither take an entry nor open a message, and two clicks show that the first one left
    // nothing behind.
    AddTargetWindow dialog(nullptr, themes, desktop);
    Script script;
    script
        .with([](Controls& c) {
            EXPECT_EQ(c.catalogue->GetCount(), 0u);
            EXPECT_EQ(c.catalogue->GetSelection(), wxNOT_FOUND);
        })
        .click(AddTargetWindow::ID_ADD_SERVICE)
        .click(AddTargetWindow::ID_ADD_SERVICE)
        .with([](Controls& c) { EXPECT_EQ(c.source->getRowCount(), 0u); })
        .click(AddTargetWindow::ID_CANCEL);
    EXPECT_EQ(script.run(dialog), wxID_CANCEL);
    EXPECT_TRUE(answerer->messages.empty());
    EXPECT_TRUE(dialog.editedTarget().services.empty());
}

// ---------------------------------------------------- the list of services

TEST_F(AddTargetWindowTest, ColumnsOfTheServiceList) {
    AddTargetWindow dialog(nullptr, themes, desktop);
    Controls c = controlsOf(dialog);
    ASSERT_NE(c.source, nullptr);
    // The grid selects whole rows, which Remove depends on when it asks for the selected row.
    EXPECT_EQ(c.services->getRowSelect(), 1);
    struct ColumnCase {
        const char* title;
        int width;
        int alignment;
        int sortType;
    };
    const ColumnCase cases[] = {{"Service", 160, 0, 0}, {"Port", 70, 1, 1}, {"Protocol", 80, 2, 0}};
    ASSERT_EQ(c.source->getColumnCount(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].title);
        wxColumn column;
        ASSERT_TRUE(c.source->getColumn(i, column));
        EXPECT_EQ(column.getTitle(), cases[i].title);
        EXPECT_EQ(column.getWidth(), cases[i].width);
        EXPECT_EQ(column.getAlignment(), cases[i].alignment);
        // No column can be sorted, neither by its own flag nor by the source's answer. The rows
        // therefore stay in the order of the target's services, and other tests compare the two by
        // index.
        EXPECT_FALSE(column.isSortable());
        EXPECT_FALSE(c.source->isColumnSortable(i));
        EXPECT_EQ(column.getSortType(), cases[i].sortType);
    }
}

TEST_F(AddTargetWindowTest, AddedServicesBecomeRowsSelectedAndStriped) {
    fillCatalogue();
    AddTargetWindow dialog(nullptr, themes, desktop);
    Theme* theme = themes->currentTheme();
    std::vector<std::vector<std::string>> rows;
    std::vector<int> selected;
    std::vector<std::vector<wxColour>> backgrounds;
    // Runs after each addition. The selection is collected, one entry for each call, while rows
    // and colours are replaced, so in the end they describe the list with all three services.
    const auto record = [&](Controls& c) {
        selected.push_back(c.services->getSelectedRow());
        rows.clear();
        backgrounds.clear();
        for (std::uint32_t row = 0; row < c.source->getRowCount(); ++row) {
            rows.push_back(rowTexts(c, row));
            std::vector<wxColour> colours;
            for (std::uint32_t column = 0; column < 3; ++column)
                colours.push_back(c.source->getCellBackground(row, column));
            backgrounds.push_back(colours);
        }
    };
    std::int32_t portWidth = 0;
    Script script;
    script.add(0)
        .with(record)
        .add(2)
        .with(record)
        .add(3)
        .with(record)
        .with([&](Controls& c) { portWidth = c.source->getColumnWidth(1); })
        .click(AddTargetWindow::ID_CANCEL);
    EXPECT_EQ(script.run(dialog), wxID_CANCEL);
    EXPECT_TRUE(answerer->messages.empty());
    // Each new service is selected as soon as it is added, so the selection moves on from 0 to 2.
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                        {"ICMP Ping", "n/a", "ICMP"}, {"Secure web", "443", "HTTPS"}, {"DNS", "53", "UDP"}}));
    ASSERT_EQ(backgrounds.size(), 3u);
    for (std::size_t row = 0; row < 3; ++row) {
        for (const wxColour& colour : backgrounds[row]) {
            // Stripes go by position: rows 0 and 2 have the plain background and row 1 the
            // alternate one, in all three columns.
            EXPECT_EQ(colour, row % 2 == 0 ? theme->getRowBackground() : theme->getAlternateRowBackground()) << row;
        }
    }
    // Auto-sized to the texts, no longer the initial width.
    EXPECT_NE(portWidth, 70);

    // The target holds whole copies of the catalogue services.
    const Target& target = dialog.editedTarget();
    // A row shows just name, port and protocol. The expected status of 301 and the default flag do
    // not appear there, so they show that the whole service was copied. The services are in
    // editedTarget() although the dialog was cancelled, so a caller has to look at the result of
    // ShowModal() before using the target.
    ASSERT_EQ(target.services.size(), 3u);
    EXPECT_EQ(serviceNames(target), (std::vector<std::string>{"ICMP Ping", "Secure web", "DNS"}));
    EXPECT_TRUE(target.services[0].isDefault);
    EXPECT_EQ(target.services[1].protocol, Protocol::HTTPS);
    EXPECT_EQ(target.services[1].port, 443);
    EXPECT_EQ(target.services[1].httpExpectedStatus, 301);
    EXPECT_FALSE(target.services[2].isDefault);
}

TEST_F(AddTargetWindowTest, RemovingTheSelectedRowKeepsRowsAndServicesTogether) {
    fillCatalogue();
    AddTargetWindow dialog(nullptr, themes, desktop);
    Theme* theme = themes->currentTheme();
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> names;
    std::vector<wxColour> secondRow;
    Script script;
    // The list becomes ICMP, HTTP and SSH, and the middle one is removed. Taking the first or the
    // last would not show whether row and service are matched by position.
    script.add(0).add(1).add(4);
    // Selection goes by the row's key, not by its index, so the key of row 1 is asked for first.
    script.with([&](Controls& c) { c.services->selectRowByKey(c.source->getRowKey(1)); });
    script.click(AddTargetWindow::ID_REMOVE_SERVICE)
        .with([&](Controls& c) {
            for (std::uint32_t row = 0; row < c.source->getRowCount(); ++row) rows.push_back(rowTexts(c, row));
            for (std::uint32_t column = 0; column < 3; ++column)
                secondRow.push_back(c.source->getCellBackground(1, column));
        })
        .click(AddTargetWindow::ID_CANCEL);
    EXPECT_EQ(script.run(dialog), wxID_CANCEL);
    EXPECT_TRUE(answerer->messages.empty());
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"ICMP Ping", "n/a", "ICMP"}, {"SSH", "22", "TCP"}}));
    EXPECT_EQ(serviceNames(dialog.editedTarget()), (std::vector<std::string>{"ICMP Ping", "SSH"}));
    // The stripes are counted again from the top: the former third row is now odd.
    for (const wxColour& colour : secondRow) EXPECT_EQ(colour, theme->getAlternateRowBackground());
}

TEST_F(AddTargetWindowTest, ClickOnARowSelectsItForRemoval) {
    fillCatalogue();
    AddTargetWindow dialog(nullptr, themes, desktop);
    auto simulator = std::make_shared<wxUIActionSimulator>();
    auto target = std::make_shared<wxPoint>();
    auto phase = std::make_shared<int>(0);
    Script script;
    script.add(0).add(1).add(4);
    script.then([=](AddTargetWindow& shown) {
        Controls c = controlsOf(shown);
        if (*phase == 0) {
            // The row's rectangle is in the grid's coordinates. The pointer goes 20 pixels in from
            // its left edge and halfway down, turned into screen coordinates.
            const wxRect row = c.services->getRowRect(0);
            *target = c.services->ClientToScreen(wxPoint(row.x + 20, row.y + row.height / 2));
            simulator->MouseMove(*target);
            *phase = 1;
            return false;
        }
        if (*phase == 1) {
            if (wxGetMousePosition() != *target) return false;
            simulator->MouseClick();
            *phase = 2;
            return false;
        }
        // After three additions row 2 is selected, so a selection of 0 can come only from the
        // click.
        return c.services->getSelectedRow() == 0;
    });
    script.click(AddTargetWindow::ID_REMOVE_SERVICE).click(AddTargetWindow::ID_CANCEL);
    EXPECT_EQ(script.run(dialog), wxID_CANCEL);
    EXPECT_TRUE(answerer->messages.empty());
    EXPECT_EQ(serviceNames(dialog.editedTarget()), (std::vector<std::string>{"HTTP Probe", "SSH"}));
}

TEST_F(AddTargetWindowTest, EditModeShowsTheTargetsServicesWithTheLastSelected) {
    AddTargetWindow dialog(nullptr, themes, editable(), desktop);
    Controls c = controlsOf(dialog);
    ASSERT_EQ(c.source->getRowCount(), 2u);
    EXPECT_EQ(rowTexts(c, 0), (std::vector<std::string>{"ICMP Ping", "n/a", "ICMP"}));
    EXPECT_EQ(rowTexts(c, 1), (std::vector<std::string>{"Intranet", "80", "HTTP"}));
    // Loading services ends with the last one selected, just as adding them one by one does.
    EXPECT_EQ(c.services->getSelectedRow(), 1);
}

// ------------------------------------------------------------- the messages

// Each way Add, Remove and OK refuse, in the order OK checks: the message box
// (caption, text, picture), where the focus is afterwards, which names were
// looked up, and that the dialog stays open.
TEST_F(AddTargetWindowTest, RefusalsWithTheirMessagesAndFocus) {
    fillCatalogue();
    // This host makes the cases of a name already in the list possible. The target of the edit
    // cases has the same name, yet there the refusals concern services only.
    store().addTarget(storedTarget("db.example", ""));
    enum class Focus { Host, OkButton, AddButton, RemoveButton };
    struct RefusalCase {
        const char* name;
        bool edit;
        std::function<void(Script&)> steps;  // everything before the click that is refused
        int button;
        const char* caption;
        const char* text;
        const char* icon;
        Focus focus;
        // The names the resolver was asked for. An empty list shows that the refusal came before
        // any resolution.
        std::vector<std::string> lookups;
        std::size_t services;  // in the working target afterwards
    };
    // Adds a service before setting the host name, because OK checks for services first and would
    // otherwise stop there.
    const auto host = [](const wxString& text) {
        return [text](Script& s) { s.add(0).with([text](Controls& c) { c.hostname->SetValue(text); }); };
    };
    // The cases follow the order of the checks in OK: a service must exist, the host name must not
    // be blank, it must not be stored already, and last it must resolve. An empty host with no
    // service is refused for the service, and a stored host is refused without a lookup. Only the
    // unresolved name reaches the resolver, and it does so trimmed.
    const RefusalCase cases[] = {
        {"no service and no host name",
         false,
         [](Script&) {},
         AddTargetWindow::ID_OK,
         "Warning",
         "Please add at least one service to monitor.",
         "warning",
         Focus::OkButton,
         {},
         0},
        {"no service, a good host name",
         false,
         [](Script& s) { s.with([](Controls& c) { c.hostname->SetValue("web.example"); }); },
         AddTargetWindow::ID_OK,
         "Warning",
         "Please add at least one service to monitor.",
         "warning",
         Focus::OkButton,
         {},
         0},
        {"no service left after a removal",
         false,
         [](Script& s) { s.add(1).click(AddTargetWindow::ID_REMOVE_SERVICE); },
         AddTargetWindow::ID_OK,
         "Warning",
         "Please add at least one service to monitor.",
         "warning",
         Focus::OkButton,
         {},
         0},
        {"no service in edit mode",
         true,
         [](Script& s) {
             // Both services of the target are removed, one after the other. After the first
             // removal the remaining row has to be selected, or the second click would be refused
             // and a service would be left.
             s.with([](Controls& c) { c.services->selectRowByKey(c.source->getRowKey(0)); })
                 .click(AddTargetWindow::ID_REMOVE_SERVICE)
                 .click(AddTargetWindow::ID_REMOVE_SERVICE);
         },
         AddTargetWindow::ID_OK,
         "Warning",
         "Please add at least one service to monitor.",
         "warning",
         Focus::OkButton,
         {},
         0},
        {"empty host name",
         false,
         host(""),
         AddTargetWindow::ID_OK,
         "Warning",
         "Please enter a host name or an IP address.",
         "warning",
         Focus::Host,
         {},
         1},
        {"blank host name",
         false,
         host(" \t  "),
         AddTargetWindow::ID_OK,
         "Warning",
         "Please enter a host name or an IP address.",
         "warning",
         Focus::Host,
         {},
         1},
        {"host name that does not resolve",
         false,
         host("  nowhere.test "),
         AddTargetWindow::ID_OK,
         "Error",
         "The host name 'nowhere.test' could not be resolved to an IP address.",
         "error",
         Focus::Host,
         {"nowhere.test"},
         1},
        {"host name of a stored target",
         false,
         host("db.example"),
         AddTargetWindow::ID_OK,
         "Warning",
         "The host 'db.example' is already in the list of monitored hosts.",
         "warning",
         Focus::Host,
         {},
         1},
        {"host name of a stored target, with blanks",
         false,
         host("\tdb.example  "),
         AddTargetWindow::ID_OK,
         "Warning",
         "The host 'db.example' is already in the list of monitored hosts.",
         "warning",
         Focus::Host,
         {},
         1},
        {"same protocol and port twice",
         false,
         [](Script& s) { s.add(1).add(1); },
         AddTargetWindow::ID_ADD_SERVICE,
         "Warning",
         "A service with the same protocol and port as 'HTTP Probe' is already in the list.",
         "warning",
         Focus::AddButton,
         {},
         1},
        {"same protocol and port as a listed service of another name",
         true,
         [](Script& s) { s.with([](Controls& c) { c.catalogue->SetSelection(1); }); },
         AddTargetWindow::ID_ADD_SERVICE,
         "Warning",
         "A service with the same protocol and port as 'HTTP Probe' is already in the list.",
         "warning",
         Focus::AddButton,
         {},
         2},
        {"remove with nothing selected",
         false,
         [](Script&) {},
         AddTargetWindow::ID_REMOVE_SERVICE,
         "Warning",
         "Please select the service to remove.",
         "warning",
         Focus::RemoveButton,
         {},
         0},
        {"remove after the grid took the focus with no rows",
         false,
         [](Script& s) {
             // Once the empty grid has the focus it reports row 0 as selected although it has no
             // rows. Remove therefore has to compare the selection with the number of rows and not
             // just ask whether there is one.
             s.with([](Controls& c) { c.services->SetFocus(); }).until([](Controls& c) {
                 return c.services->getSelectedRow() == 0;
             });
         },
         AddTargetWindow::ID_REMOVE_SERVICE,
         "Warning",
         "Please select the service to remove.",
         "warning",
         Focus::RemoveButton,
         {},
         0},
        {"remove again after the last row went",
         false,
         [](Script& s) { s.add(0).add(1).click(AddTargetWindow::ID_REMOVE_SERVICE); },
         AddTargetWindow::ID_REMOVE_SERVICE,
         "Warning",
         "Please select the service to remove.",
         "warning",
         Focus::RemoveButton,
         {},
         1},
    };
    for (const RefusalCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        desktop->resolvedNames.clear();
        answerer->messages.clear();
        std::optional<AddTargetWindow> dialog;
        openInMode(dialog, entry.edit);
        // Counted in a step of its own after the preparation, so a message raised while preparing
        // is not taken for the answer to the click under test.
        std::size_t messagesBefore = 0;
        wxWindow* focus = nullptr;
        Script script;
        // Lets the case add its own steps to the script before the common ones, which click the
        // refused button and look at the outcome.
        entry.steps(script);
        script.then([&](AddTargetWindow&) {
            messagesBefore = answerer->messages.size();
            return true;
        });
        script.click(entry.button)
            .then([&](AddTargetWindow&) { return answerer->messages.size() > messagesBefore; })
            .then([&](AddTargetWindow& shown) {
                Controls c = controlsOf(shown);
                // The focus is read inside the modal loop, after the box has closed and before
                // Cancel is clicked, since that click could move it.
                focus = focusedAmong(shown, {c.hostname, c.description, c.group, c.services, c.remove, c.catalogue,
                                             c.add, c.ok, c.cancel});
                return true;
            })
            .click(AddTargetWindow::ID_CANCEL);
        EXPECT_EQ(script.run(*dialog), wxID_CANCEL);
        ASSERT_EQ(answerer->messages.size(), messagesBefore + 1);
        const Message& message = answerer->messages.back();
        EXPECT_EQ(message.caption, entry.caption);
        EXPECT_EQ(message.text, entry.text);
        EXPECT_EQ(message.icon, entry.icon);
        Controls c = controlsOf(*dialog);
        // The dialog still exists after ShowModal() has returned, so its controls can be compared
        // by address with the one recorded during the run.
        wxWindow* wantFocus = entry.focus == Focus::Host        ? static_cast<wxWindow*>(c.hostname)
                              : entry.focus == Focus::OkButton  ? c.ok
                              : entry.focus == Focus::AddButton ? c.add
                                                                : c.remove;
        EXPECT_EQ(focus, wantFocus);
        EXPECT_EQ(desktop->resolvedNames, entry.lookups);
        EXPECT_EQ(dialog->editedTarget().services.size(), entry.services);
        // Rows and services have to agree after a refusal too; a refused addition must not leave a
        // row without a service.
        EXPECT_EQ(c.source->getRowCount(), entry.services);
    }
}

// Results are kept by host and service name, so the list takes no second
// service of a name it holds, whatever its port; names are compared exactly.
// The catalogue itself may hold both.
TEST_F(AddTargetWindowTest, AddRefusesASecondServiceOfOneNameInBothModes) {
    store().addService(Service("SSH", Protocol::TCP, 22, false));                  // 0
    store().addService(Service("SSH", Protocol::TCP, 2222, false));                // 1
    store().addService(Service("ssh", Protocol::TCP, 2223, false));                // 2
    store().addService(Service("Web", Protocol::TCP, 80, false));                  // 3
    // The length is given because a string literal would otherwise end at its zero character and
    // the name would be just "N". The two entries differ in port alone.
    store().addService(Service(std::string("N\0a", 3), Protocol::UDP, 1, false));  // 4
    store().addService(Service(std::string("N\0a", 3), Protocol::UDP, 2, false));  // 5
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit" : "add");
        answerer->messages.clear();
        std::optional<AddTargetWindow> dialog;
        if (edit) {
            // In edit mode the target already holds the SSH service that add mode takes from entry
            // 0, so from here on both modes run the same steps.
            Target stored;
            stored.hostname = "db.example";
            stored.services.push_back(Service("SSH", Protocol::TCP, 22, false));
            dialog.emplace(nullptr, themes, stored, desktop);
        } else {
            dialog.emplace(nullptr, themes, desktop);
        }
        Script script;
        if (!edit) script.add(0);
        // Entry 1 repeats the name "SSH" with port 2222 and is refused. "ssh" differs in case and
        // is taken, as is "Web". Of the two names with a zero character inside, the first is taken
        // and the second refused, which makes two messages in all.
        script.add(1)
            .answered(*answerer, 1)
            .add(2)
            .add(3)
            .add(4)
            .add(5)
            .answered(*answerer, 2)
            .with([edit](Controls& c) {
                // In edit mode the host name is already there and the field cannot be changed.
                if (!edit) c.hostname->SetValue("web.example");
            })
            .click(AddTargetWindow::ID_OK);
        EXPECT_EQ(script.run(*dialog), wxID_OK);
        ASSERT_EQ(answerer->messages.size(), 2u);
        for (const Message& message : answerer->messages) {
            EXPECT_EQ(message.caption, "Warning");
            EXPECT_EQ(message.icon, "warning");
        }
        EXPECT_EQ(answerer->messages[0].text, "A service named 'SSH' is already in the list.");
        // The zero character is shown as an escape; put into the message as it is, it could cut
        // the text short.
        EXPECT_EQ(answerer->messages[1].text, "A service named 'N\\u0000a' is already in the list.");
        const Target& target = dialog->editedTarget();
        EXPECT_EQ(serviceNames(target), (std::vector<std::string>{"SSH", "ssh", "Web", std::string("N\0a", 3)}));
        // Port 22 shows that the first SSH stayed and was not replaced by the refused one.
        EXPECT_EQ(target.services[0].port, 22);
        Controls c = controlsOf(*dialog);
        ASSERT_EQ(c.source->getRowCount(), 4u);
        EXPECT_EQ(rowTexts(c, 0), (std::vector<std::string>{"SSH", "22", "TCP"}));
        EXPECT_EQ(rowTexts(c, 1), (std::vector<std::string>{"ssh", "2223", "TCP"}));
    }
}

// A control character inside the host name (blanks and tabs at its ends are
// trimmed away) is refused before anything is resolved, the name shown with
// it escaped.
TEST_F(AddTargetWindowTest, OkRefusesAHostNameWithAControlCharacter) {
    fillCatalogue();
    // The characters come from both ranges of control characters and include DEL. Two bytes such
    // as c2 85 are one character in UTF-8 and are shown as one escape. In the second case the
    // outer blanks are trimmed, while the tab inside the name is what gets refused.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"web\x01.example", "web\\u0001.example"},       {" web\texample ", "web\\u0009example"},
        {"web.example\x1b[0m", "web.example\\u001b[0m"}, {"web\x1f", "web\\u001f"},
        {"\x7fweb.example", "\\u007fweb.example"},       {"web\xc2\x80.example", "web\\u0080.example"},
        {"web.exam\xc2\x85ple", "web.exam\\u0085ple"},   {"web\xc2\x9f", "web\\u009f"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.shown);
        desktop->resolvedNames.clear();
        answerer->messages.clear();
        AddTargetWindow dialog(nullptr, themes, desktop);
        const wxString typed = wxString::FromUTF8(entry.typed);
        wxWindow* focus = nullptr;
        Script script;
        script.add(0)
            .with([&](Controls& c) {
                c.hostname->SetValue(typed);
                EXPECT_EQ(c.hostname->GetValue(), typed) << "the entry holds the character";
            })
            .click(AddTargetWindow::ID_OK)
            .answered(*answerer, 1)
            .then([&](AddTargetWindow& shown) {
                Controls c = controlsOf(shown);
                focus = focusedAmong(shown, {c.hostname, c.description, c.group, c.services, c.ok, c.cancel});
                return true;
            })
            .click(AddTargetWindow::ID_CANCEL);
        EXPECT_EQ(script.run(dialog), wxID_CANCEL);
        ASSERT_EQ(answerer->messages.size(), 1u);
        EXPECT_EQ(answerer->messages[0].caption, "Warning");
        EXPECT_EQ(answerer->messages[0].icon, "warning");
        EXPECT_EQ(answerer->messages[0].text, std::string("The host name '") + entry.shown +
                                                  "' holds a control character, which no host name can have.");
        EXPECT_EQ(focus, controlsOf(dialog).hostname);
        EXPECT_TRUE(desktop->resolvedNames.empty());
        // A refused OK leaves the target as it was, so the typed name must not have been copied
        // into it.
        EXPECT_TRUE(dialog.editedTarget().hostname.empty());
    }
}

TEST_F(AddTargetWindowTest, RefusedOkCanBeCorrectedAndAccepted) {
    fillCatalogue();
    store().addTarget(storedTarget("db.example", ""));
    AddTargetWindow dialog(nullptr, themes, desktop);
    Script script;
    // One dialog goes through four refusals, each corrected in turn, and the fifth OK is accepted.
    // This shows that a refusal leaves nothing behind that blocks the next attempt.
    script.click(AddTargetWindow::ID_OK)
        .answered(*answerer, 1)
        .add(0)
        .click(AddTargetWindow::ID_OK)
        .answered(*answerer, 2)
        .with([](Controls& c) { c.hostname->SetValue("db.example"); })
        .click(AddTargetWindow::ID_OK)
        .answered(*answerer, 3)
        .with([](Controls& c) { c.hostname->SetValue("gone.test"); })
        .click(AddTargetWindow::ID_OK)
        .answered(*answerer, 4)
        .with([](Controls& c) { c.hostname->SetValue("web.example"); })
        .click(AddTargetWindow::ID_OK);
    EXPECT_EQ(script.run(dialog), wxID_OK);
    std::vector<std::string> texts;
    for (const Message& message : answerer->messages) texts.push_back(message.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Please add at least one service to monitor.",
                         "Please enter a host name or an IP address.",
                         "The host 'db.example' is already in the list of monitored hosts.",
                         "The host name 'gone.test' could not be resolved to an IP address.",
                     }));
    // Five clicks on OK lead to two lookups only, because the first three were refused by checks
    // that come before resolution.
    EXPECT_EQ(desktop->resolvedNames, (std::vector<std::string>{"gone.test", "web.example"}));
    EXPECT_EQ(dialog.editedTarget().hostname, "web.example");
    EXPECT_EQ(dialog.editedTarget().ipAddress, "127.0.0.1");
}

// ------------------------------------------------------------ accepted OK

TEST_F(AddTargetWindowTest, AcceptedHostNamesAndTheirAddresses) {
    fillCatalogue();
    store().addTarget(storedTarget("db.example", ""));
    struct HostCase {
        const char* typed;
        const char* hostname;
        const char* address;
    };
    const HostCase cases[] = {
        {"web.example", "web.example", "127.0.0.1"},
        {"  web.example \t", "web.example", "127.0.0.1"},
        // Host names are compared byte for byte, as the database keys them.
        {"DB.example", "DB.example", "127.0.0.2"},
        {"::1", "::1", "::1"},
        {" b\xc3\xbc"
         "cher.example",
         "b\xc3\xbc"
         "cher.example",
         "127.0.0.3"},
    };
    for (const HostCase& entry : cases) {
        SCOPED_TRACE(entry.typed);
        desktop->resolvedNames.clear();
        AddTargetWindow dialog(nullptr, themes, desktop);
        Script script;
        script.add(0)
            .with([&](Controls& c) { c.hostname->SetValue(wxString::FromUTF8(entry.typed)); })
            .click(AddTargetWindow::ID_OK);
        EXPECT_EQ(script.run(dialog), wxID_OK);
        EXPECT_TRUE(answerer->messages.empty());
        // The resolver gets the trimmed name, once, and the same name is what the target stores.
        EXPECT_EQ(desktop->resolvedNames, (std::vector<std::string>{entry.hostname}));
        const Target& target = dialog.editedTarget();
        EXPECT_EQ(target.hostname, entry.hostname);
        EXPECT_EQ(target.ipAddress, entry.address);
        EXPECT_EQ(serviceNames(target), (std::vector<std::string>{"ICMP Ping"}));
        EXPECT_TRUE(target.enabled);
        EXPECT_EQ(target.scanPeriod, 0);
        EXPECT_EQ(target.alarmModeOverride, -1);
        EXPECT_TRUE(target.httpProbeOverrides.empty());
    }
    EXPECT_EQ(store().targets().size(), 1u) << "the dialog stores nothing itself";
}

TEST_F(AddTargetWindowTest, TypedFieldsAreTrimmedAtBothEnds) {
    fillCatalogue();
    AddTargetWindow dialog(nullptr, themes, desktop);
    Script script;
    // The expected text is the typed one with its blanks, so the field shows them as entered; they
    // go only when OK takes the values over.
    script.add(0)
        .type([](Controls& c) -> wxTextEntry* { return c.hostname; }, "  web.example  ", "  web.example  ")
        .type([](Controls& c) -> wxTextEntry* { return c.description; }, "  Rack 4,  top shelf ",
              "  Rack 4,  top shelf ")
        .type([](Controls& c) -> wxTextEntry* { return c.group; }, " Office  West   ", " Office  West   ")
        .click(AddTargetWindow::ID_OK);
    EXPECT_EQ(script.run(dialog), wxID_OK);
    const Target& target = dialog.editedTarget();
    EXPECT_EQ(target.hostname, "web.example");
    // Blanks inside the text are kept, even two in a row; only the ends are trimmed.
    EXPECT_EQ(target.description, "Rack 4,  top shelf");
    EXPECT_EQ(target.group, "Office  West");
    EXPECT_EQ(desktop->resolvedNames, (std::vector<std::string>{"web.example"}));
}

TEST_F(AddTargetWindowTest, TrimmingOfDescriptionAndGroupInBothModes) {
    fillCatalogue();
    struct TrimCase {
        bool edit;
        const char* description;
        const char* group;
        const char* storedDescription;
        const char* storedGroup;
    };
    const TrimCase cases[] = {
        {false, "\t Core switch \t", "\tLab ", "Core switch", "Lab"},
        {false, "", "", "", ""},
        {false, "   ", " \t ", "", ""},
        {false, "caf\xc3\xa9  ", "  \xc3\x9cnter", "caf\xc3\xa9", "\xc3\x9cnter"},
        {true, "  New text ", " New group\t", "New text", "New group"},
        {true, " \t", "   ", "", ""},
    };
    for (const TrimCase& entry : cases) {
        SCOPED_TRACE(std::string(entry.edit ? "edit: '" : "add: '") + entry.description + "'");
        std::optional<AddTargetWindow> dialog;
        openInMode(dialog, entry.edit);
        Script script;
        // In edit mode the dialog already has services and a host, so OK needs nothing more to be
        // accepted.
        if (!entry.edit) script.add(0).with([](Controls& c) { c.hostname->SetValue("web.example"); });
        script
            .with([&](Controls& c) {
                c.description->SetValue(wxString::FromUTF8(entry.description));
                c.group->SetValue(wxString::FromUTF8(entry.group));
            })
            .click(AddTargetWindow::ID_OK);
        EXPECT_EQ(script.run(*dialog), wxID_OK);
        EXPECT_EQ(dialog->editedTarget().description, entry.storedDescription);
        EXPECT_EQ(dialog->editedTarget().group, entry.storedGroup);
        EXPECT_TRUE(answerer->messages.empty());
    }
}

TEST_F(AddTargetWindowTest, ResolutionRunsUnderABusyCursor) {
    // A resolver that notes whether the busy cursor is up while it works.
    class WatchingResolver : public FakeDesktopServices {
    public:
        bool resolveHostAddress(const std::string& host, std::string& out) override {
            // Notes the state at the moment of the call and then leaves the work to the fake, so
            // resolution behaves as in the other tests.
            busyWhileResolving.push_back(wxIsBusy());
            return FakeDesktopServices::resolveHostAddress(host, out);
        }
        std::vector<bool> busyWhileResolving;
    };
    auto watching = std::make_shared<WatchingResolver>();
    watching->addresses = {{"web.example", "127.0.0.1"}};
    fillCatalogue();
    AddTargetWindow dialog(nullptr, themes, watching);
    // Starts with the value that would fail the check, so a step that never ran cannot pass for a
    // good result.
    bool busyAfterRefusal = true;
    Script script;
    script.add(0)
        .with([](Controls& c) { c.hostname->SetValue("nowhere.test"); })
        .click(AddTargetWindow::ID_OK)
        .answered(*answerer, 1)
        .then([&](AddTargetWindow&) {
            busyAfterRefusal = wxIsBusy();
            return true;
        })
        .with([](Controls& c) { c.hostname->SetValue("web.example"); })
        .click(AddTargetWindow::ID_OK);
    EXPECT_EQ(script.run(dialog), wxID_OK);
    // One entry for the name that fails and one for the name that resolves. The cursor has to be
    // restored on both ways, which the two checks below confirm.
    EXPECT_EQ(watching->busyWhileResolving, (std::vector<bool>{true, true}));
    EXPECT_FALSE(busyAfterRefusal);
    EXPECT_FALSE(wxIsBusy());
}

// ----------------------------------------------------------------- groups

TEST_F(AddTargetWindowTest, GroupListIsDistinctCaseSensitiveAndSorted) {
    for (const char* group : {"beta", "Alpha", "", "alpha", "beta", "Gamma", "\xc3\x9cnter", "Alpha", "gamma"}) {
        // The number of targets so far is appended so that no two hosts share a name: the first is
        // "host-beta0" and the second "host-Alpha1", and the later repeats of both groups get
        // other numbers.
        store().addTarget(storedTarget(std::string("host-") + group + std::to_string(store().targets().size()), group));
    }
    AddTargetWindow dialog(nullptr, themes, desktop);
    Controls c = controlsOf(dialog);
    std::vector<std::string> groups;
    for (unsigned i = 0; i < c.group->GetCount(); ++i) groups.push_back(c.group->GetString(i).utf8_string());
    // The order is that of the bytes: capitals before small letters, and the name starting with a
    // two-byte letter at the end. The empty group is left out, and repeated ones appear once,
    // while "Alpha" and "alpha" stay apart.
    EXPECT_EQ(groups, (std::vector<std::string>{"Alpha", "Gamma", "alpha", "beta", "gamma", "\xc3\x9cnter"}));
    EXPECT_EQ(c.group->GetValue(), "");
    EXPECT_NE(c.group->GetWindowStyleFlag() & wxCB_DROPDOWN, 0);
    EXPECT_EQ(c.group->GetWindowStyleFlag() & wxCB_READONLY, 0);
}

TEST_F(AddTargetWindowTest, GroupIsChosenFromTheListOrTypedNew) {
    store().addTarget(storedTarget("a.example", "Office"));
    store().addTarget(storedTarget("b.example", "Lab"));
    struct GroupCase {
        std::function<void(Controls&)> choose;
        const char* stored;
    };
    // The list is sorted, so index 1 is "Office", although it was stored first. The last case
    // leaves the field alone: "Servers" is not in the list, because the edited target is not in
    // the store, and it has to survive OK all the same.
    const GroupCase cases[] = {
        {[](Controls& c) { c.group->SetSelection(1); }, "Office"},
        {[](Controls& c) { c.group->SetValue("Warehouse"); }, "Warehouse"},
        {[](Controls&) {}, "Servers"},
    };
    for (const GroupCase& entry : cases) {
        SCOPED_TRACE(entry.stored);
        AddTargetWindow dialog(nullptr, themes, editable(), desktop);
        Controls c = controlsOf(dialog);
        EXPECT_EQ(c.group->GetValue(), "Servers");
        ASSERT_EQ(c.group->GetCount(), 2u);
        EXPECT_EQ(c.group->GetString(0), "Lab");
        Script script;
        script.with(entry.choose).click(AddTargetWindow::ID_OK);
        EXPECT_EQ(script.run(dialog), wxID_OK);
        EXPECT_EQ(dialog.editedTarget().group, entry.stored);
    }
}

// ------------------------------------------------ alarm mode and scan period

TEST_F(AddTargetWindowTest, StoredAlarmModeOpensAsItsChoice) {
    struct OpenCase {
        std::int32_t stored;
        int entry;
    };
    // An entry's index is the stored mode plus one, so -1 to 2 become 0 to 3. Anything outside
    // this range opens as entry 0.
    const OpenCase cases[] = {{-1, 0},
                              {0, 1},
                              {1, 2},
                              {2, 3},
                              // Outside the choices (an imported file): the global one.
                              {3, 0},
                              {-2, 0},
                              {1000, 0},
                              {INT32_MIN, 0},
                              {INT32_MAX, 0}};
    for (const OpenCase& entry : cases) {
        SCOPED_TRACE(entry.stored);
        Target target = editable();
        target.alarmModeOverride = entry.stored;
        AddTargetWindow dialog(nullptr, themes, target, desktop);
        EXPECT_EQ(controlsOf(dialog).alarm->GetSelection(), entry.entry);
    }
}

TEST_F(AddTargetWindowTest, AlarmChoiceIsStoredAsItsMode) {
    struct StoreCase {
        std::int32_t opened;
        int chosen;  // -1: left as it opened
        std::int32_t stored;
    };
    // On OK the index is turned back into a mode by taking one away. The last case opens with 7,
    // which is shown as the global setting, and OK then stores -1 even though the user touched
    // nothing.
    const StoreCase cases[] = {{1, 0, -1}, {1, 1, 0}, {-1, 2, 1}, {-1, 3, 2}, {2, -1, 2}, {7, -1, -1}};
    for (const StoreCase& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.opened) + " -> " + std::to_string(entry.chosen));
        Target target = editable();
        target.alarmModeOverride = entry.opened;
        AddTargetWindow dialog(nullptr, themes, target, desktop);
        Script script;
        if (entry.chosen >= 0) script.with([&](Controls& c) { c.alarm->SetSelection(entry.chosen); });
        script.click(AddTargetWindow::ID_OK);
        EXPECT_EQ(script.run(dialog), wxID_OK);
        EXPECT_EQ(dialog.editedTarget().alarmModeOverride, entry.stored);
    }
    // Add mode stores the choice too.
    fillCatalogue();
    AddTargetWindow dialog(nullptr, themes, desktop);
    Script script;
    script.add(0)
        .with([](Controls& c) {
            c.hostname->SetValue("web.example");
            c.alarm->SetSelection(3);
        })
        .click(AddTargetWindow::ID_OK);
    EXPECT_EQ(script.run(dialog), wxID_OK);
    EXPECT_EQ(dialog.editedTarget().alarmModeOverride, 2);
}

TEST_F(AddTargetWindowTest, StoredScanPeriodOpensAsItsChoice) {
    struct OpenCase {
        std::int32_t stored;
        bool custom;
        int shown;
    };
    // Zero and negative periods open as the global setting with the spin at 60. Positive ones open
    // as custom and are brought into the range from 30 to 3600, so 1 is shown as 30 and 3601 as
    // 3600.
    const OpenCase cases[] = {{0, false, 60},
                              {-5, false, 60},
                              {INT32_MIN, false, 60},
                              {120, true, 120},
                              {30, true, 30},
                              {3600, true, 3600},
                              // Outside the spin's range: clamped into it.
                              {1, true, 30},
                              {29, true, 30},
                              {3601, true, 3600},
                              {INT32_MAX, true, 3600}};
    for (const OpenCase& entry : cases) {
        SCOPED_TRACE(entry.stored);
        Target target = editable();
        target.scanPeriod = entry.stored;
        AddTargetWindow dialog(nullptr, themes, target, desktop);
        Controls c = controlsOf(dialog);
        EXPECT_EQ(c.customPeriod->GetValue(), entry.custom);
        EXPECT_EQ(c.globalPeriod->GetValue(), !entry.custom);
        EXPECT_EQ(c.period->IsEnabled(), entry.custom);
        EXPECT_EQ(c.period->GetValue(), entry.shown);
    }
}

TEST_F(AddTargetWindowTest, PeriodRadiosSwitchTheSpinAndDecideWhatIsStored) {
    // Gives back a getter for one of the two radios, in the form that the click step expects.
    const auto radio = [](bool custom) {
        return [custom](Controls& c) -> wxWindow* {
            return custom ? static_cast<wxWindow*>(c.customPeriod) : c.globalPeriod;
        };
    };
    struct PeriodCase {
        const char* name;
        std::int32_t opened;
        std::function<void(Script&)> steps;
        bool spinEnabled;
        std::int32_t stored;
    };
    // What is stored depends on the radio first: the global one stores 0 even after the spin was
    // set to 900. With the custom one the spin's value counts, so a target opened at 10 is stored
    // with 30 although nothing was changed.
    const PeriodCase cases[] = {
        {"global chosen over a custom period", 120, [&](Script& s) { s.click(radio(false), wxEVT_RADIOBUTTON); }, false,
         0},
        {"custom chosen, spin left at 60", 0, [&](Script& s) { s.click(radio(true), wxEVT_RADIOBUTTON); }, true, 60},
        {"custom chosen, spin set", 0,
         [&](Script& s) { s.click(radio(true), wxEVT_RADIOBUTTON).with([](Controls& c) { c.period->SetValue(900); }); },
         true, 900},
        {"custom, then global again", 0,
         [&](Script& s) {
             s.click(radio(true), wxEVT_RADIOBUTTON)
                 .with([](Controls& c) { c.period->SetValue(900); })
                 .click(radio(false), wxEVT_RADIOBUTTON);
         },
         false, 0},
        {"opened below the range", 10, [](Script&) {}, true, 30},
        {"opened above the range", 5000, [](Script&) {}, true, 3600},
        {"opened at the global period", 0, [](Script&) {}, false, 0},
        {"opened at its own period", 240, [](Script&) {}, true, 240},
    };
    for (const PeriodCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        Target target = editable();
        target.scanPeriod = entry.opened;
        AddTargetWindow dialog(nullptr, themes, target, desktop);
        // Begins as the opposite of what is expected, so the check fails if the step that reads it
        // does not run.
        bool enabled = !entry.spinEnabled;
        Script script;
        entry.steps(script);
        script.with([&](Controls& c) { enabled = c.period->IsEnabled(); }).click(AddTargetWindow::ID_OK);
        EXPECT_EQ(script.run(dialog), wxID_OK);
        EXPECT_EQ(enabled, entry.spinEnabled);
        EXPECT_EQ(dialog.editedTarget().scanPeriod, entry.stored);
    }
}

TEST_F(AddTargetWindowTest, PeriodTypedIntoTheSpinIsStoredWithinItsRange) {
    struct TypedCase {
        const char* typed;
        std::int32_t stored;
    };
    const TypedCase cases[] = {{"45", 45}, {"9999", 3600}, {"5", 30}};
    for (const TypedCase& entry : cases) {
        SCOPED_TRACE(entry.typed);
        Target target = editable();
        target.scanPeriod = 120;
        AddTargetWindow dialog(nullptr, themes, target, desktop);
        Script script;
        // End puts the caret behind "120", and four Backspaces are more than its three digits
        // need, so the field is empty before the new digits arrive.
        std::vector<int> codes = {WXK_END};
        for (int i = 0; i < 4; ++i) codes.push_back(WXK_BACK);
        for (const char* digit = entry.typed; *digit != '\0'; ++digit) codes.push_back(*digit);
        // The wait asks for the text as typed, so "9999" is still in the field at this point. It
        // is brought into the range afterwards: 9999 is stored as 3600 and 5 as 30.
        script.keys([](Controls& c) -> wxWindow* { return c.period; }, codes)
            .until([&](Controls& c) { return c.period->GetTextValue() == entry.typed; })
            .click(AddTargetWindow::ID_OK);
        EXPECT_EQ(script.run(dialog), wxID_OK);
        EXPECT_EQ(dialog.editedTarget().scanPeriod, entry.stored);
    }
}

TEST_F(AddTargetWindowTest, MonitoringCheckIsStored) {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        Target target = editable();
        // The target starts with the opposite setting and a single real click turns it, so the
        // stored value must come from the check box.
        target.enabled = !enabled;
        AddTargetWindow dialog(nullptr, themes, target, desktop);
        Controls c = controlsOf(dialog);
        EXPECT_EQ(c.enabled->GetValue(), !enabled);
        Script script;
        script.click([](Controls& found) -> wxWindow* { return found.enabled; }, wxEVT_CHECKBOX)
            .click(AddTargetWindow::ID_OK);
        EXPECT_EQ(script.run(dialog), wxID_OK);
        EXPECT_EQ(dialog.editedTarget().enabled, enabled);
    }
}

// -------------------------------------------------------------- edit mode

TEST_F(AddTargetWindowTest, EditModeShowsTheTarget) {
    AddTargetWindow dialog(nullptr, themes, editable(), desktop);
    Controls c = controlsOf(dialog);
    EXPECT_EQ(c.hostname->GetValue(), "db.example");
    // Read-only but still enabled: the name cannot be changed, yet the field can take the focus,
    // which the tests of the first focus and the tab order count on.
    EXPECT_FALSE(c.hostname->IsEditable());
    EXPECT_TRUE(c.hostname->IsEnabled());
    ASSERT_NE(c.ipAddress, nullptr);
    EXPECT_EQ(c.ipAddress->GetValue(), "10.0.0.5");
    EXPECT_EQ(c.description->GetValue(), "Main database");
    EXPECT_EQ(c.group->GetValue(), "Servers");
    EXPECT_FALSE(c.enabled->GetValue());
    EXPECT_TRUE(c.customPeriod->GetValue());
    EXPECT_EQ(c.period->GetValue(), 120);
    EXPECT_EQ(c.alarm->GetSelection(), 2);
}

TEST_F(AddTargetWindowTest, EditModeLeavesHostAddressAndOverridesAloneAndNeverResolves) {
    // The target's own name is in the store: editing is not adding a second one.
    store().addTarget(editable());
    fillCatalogue();
    // If the dialog did resolve the host, this address would replace the stored one and the checks
    // below would show it.
    desktop->addresses["db.example"] = "192.0.2.99";  // the host moved since
    AddTargetWindow dialog(nullptr, themes, editable(), desktop);
    wxString hostAfterTyping;
    Script script;
    // Two letters and one Backspace would leave an extra "x" in a field that accepts typing, so an
    // unchanged name shows that the keys had no effect.
    script.keys([](Controls& c) -> wxWindow* { return c.hostname; }, {'x', 'y', WXK_BACK})
        .keys([](Controls& c) -> wxWindow* { return c.ipAddress; }, {'z', WXK_BACK})
        .with([&](Controls& c) { hostAfterTyping = c.hostname->GetValue() + "|" + c.ipAddress->GetValue(); })
        .add(3)
        .with([](Controls& c) { c.description->SetValue("Replica"); })
        .click(AddTargetWindow::ID_OK);
    EXPECT_EQ(script.run(dialog), wxID_OK);
    EXPECT_EQ(hostAfterTyping, "db.example|10.0.0.5");
    EXPECT_TRUE(answerer->messages.empty());
    EXPECT_TRUE(desktop->resolvedNames.empty());
    const Target& target = dialog.editedTarget();
    EXPECT_EQ(target.hostname, "db.example");
    EXPECT_EQ(target.ipAddress, "10.0.0.5");
    EXPECT_EQ(target.description, "Replica");
    ASSERT_EQ(target.httpProbeOverrides.size(), 1u);
    // The override hangs on the name of its service and has to survive both an added service and
    // OK, while the service's own status stays at 204.
    EXPECT_EQ(target.httpProbeOverrides.at("Intranet").expectedStatus, 404);
    EXPECT_EQ(serviceNames(target), (std::vector<std::string>{"ICMP Ping", "Intranet", "DNS"}));
    EXPECT_EQ(target.services[1].httpExpectedStatus, 204);
    EXPECT_EQ(store().targets().front().services.size(), 2u) << "the dialog stores nothing itself";
}

// ----------------------------------------------------------- the ways out

TEST_F(AddTargetWindowTest, EscapeCancelsWhereverTheFocusIs) {
    fillCatalogue();
    using Pick = std::function<wxWindow*(Controls&)>;
    const std::pair<const char*, Pick> cases[] = {
        {"host name", [](Controls& c) -> wxWindow* { return c.hostname; }},
        {"description", [](Controls& c) -> wxWindow* { return c.description; }},
        {"group", [](Controls& c) -> wxWindow* { return c.group; }},
        {"services", [](Controls& c) -> wxWindow* { return c.services; }},
        {"period", [](Controls& c) -> wxWindow* { return c.period; }},
        {"OK button", [](Controls& c) -> wxWindow* { return c.ok; }},
    };
    for (const auto& [name, pick] : cases) {
        SCOPED_TRACE(name);
        desktop->resolvedNames.clear();
        AddTargetWindow dialog(nullptr, themes, desktop);
        Script script;
        script.add(0)
            .with([](Controls& c) {
                c.hostname->SetValue("web.example");
                c.customPeriod->SetValue(true);
                // Setting the radio from code sends no event, so the dialog does not enable the
                // spin by itself. Without this line the spin could not take the focus in its case.
                c.period->Enable();
            })
            .keys(pick, {WXK_ESCAPE});
        EXPECT_EQ(script.run(dialog), wxID_CANCEL);
        EXPECT_TRUE(answerer->messages.empty());
        EXPECT_TRUE(desktop->resolvedNames.empty());
        // The fields are copied into the target on OK only, so the name entered above must not
        // appear here.
        EXPECT_EQ(dialog.editedTarget().hostname, "");
    }
}

TEST_F(AddTargetWindowTest, CancelAndTheCloseBoxCancel) {
    fillCatalogue();
    {
        AddTargetWindow dialog(nullptr, themes, editable(), desktop);
        Script script;
        script.with([](Controls& c) { c.description->SetValue("changed"); }).click(AddTargetWindow::ID_CANCEL);
        EXPECT_EQ(script.run(dialog), wxID_CANCEL);
        // Cancel drops changes to the fields, and the target still has the description it was
        // opened with.
        EXPECT_EQ(dialog.editedTarget().description, "Main database");
    }
    {
        AddTargetWindow dialog(nullptr, themes, desktop);
        Script script;
        script.add(0).with([](Controls& c) { c.hostname->SetValue("web.example"); }).then([](AddTargetWindow& shown) {
            // Done from code rather than by a click, since without a window manager there is no
            // frame with a close box. In add mode, with a service and a valid host name entered,
            // this must still cancel and look nothing up.
            shown.Close();
            return true;
        });
        EXPECT_EQ(script.run(dialog), wxID_CANCEL);
    }
    EXPECT_TRUE(desktop->resolvedNames.empty());
    EXPECT_TRUE(answerer->messages.empty());
}

TEST_F(AddTargetWindowTest, OtherKeysReachTheFocusedControl) {
    fillCatalogue();
    AddTargetWindow dialog(nullptr, themes, desktop);
    Script script;
    // Escape is handled for the dialog as a whole, wherever the focus is. Typing a full name with
    // real keys shows that ordinary characters still get through to the field.
    script.type([](Controls& c) -> wxTextEntry* { return c.hostname; }, "web.example", "web.example")
        .add(0)
        .click(AddTargetWindow::ID_OK);
    EXPECT_EQ(script.run(dialog), wxID_OK);
    EXPECT_EQ(dialog.editedTarget().hostname, "web.example");
}

// ------------------------------------------------------------- the focus

TEST_F(AddTargetWindowTest, HostNameHasTheFocusFirstInBothModes) {
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit" : "add");
        std::optional<AddTargetWindow> dialog;
        openInMode(dialog, edit);
        wxWindow* focus = nullptr;
        wxWindow* host = nullptr;
        Script script;
        script
            .with([&](Controls& c) {
                // Read in the very first step, before anything has been clicked. The dialog is
                // reached through the root panel because this kind of step is handed only the
                // controls.
                focus = focusedAmong(*c.root->GetParent(), {c.hostname, c.description, c.group, c.services, c.ok});
                host = c.hostname;
            })
            .click(AddTargetWindow::ID_CANCEL);
        EXPECT_EQ(script.run(*dialog), wxID_CANCEL);
        EXPECT_EQ(focus, host);
    }
}

TEST_F(AddTargetWindowTest, TabOrderRunsThroughTheServicesBeforeTheCatalogue) {
    fillCatalogue();
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit" : "add");
        std::optional<AddTargetWindow> dialog;
        openInMode(dialog, edit);
        Controls c = controlsOf(*dialog);
        // The controls are looked up before the dialog is shown and stay valid while it lives. In
        // add mode the address is null.
        const std::vector<std::pair<wxWindow*, std::string>> named = {{c.hostname, "host name"},
                                                                      {c.ipAddress, "address"},
                                                                      {c.description, "description"},
                                                                      {c.group, "group"},
                                                                      {c.services, "services"},
                                                                      {c.remove, "remove"},
                                                                      {c.catalogue, "catalogue"},
                                                                      {c.add, "add"},
                                                                      {c.enabled, "enabled"},
                                                                      {c.globalPeriod, "global"},
                                                                      {c.customPeriod, "custom"},
                                                                      {c.period, "period"},
                                                                      {c.alarm, "alarm"},
                                                                      {c.ok, "ok"},
                                                                      {c.cancel, "cancel"}};
        std::vector<wxWindow*> controls;
        for (const auto& [window, name] : named) {
            // Null entries are left out here because focusedAmong() takes the handle of each
            // candidate.
            if (window != nullptr) controls.push_back(window);
        }
        const auto nameOf = [&named](wxWindow* window) {
            for (const auto& [candidate, name] : named) {
                if (candidate == window) return name;
            }
            return std::string("?");
        };
        std::vector<std::string> expected = {"host name"};
        if (edit) expected.push_back("address");
        for (const char* name : {"description", "group", "services", "remove", "catalogue", "add", "enabled"}) {
            expected.push_back(name);
        }
        // The period radios are one group, entered at its selected radio; the
        // spin is reached only while it is enabled.
        if (edit) {
            expected.push_back("custom");
            expected.push_back("period");
        } else {
            expected.push_back("global");
        }
        // The last entry is the host name again, so the test also sees that Tab goes round from
        // Cancel to the start.
        for (const char* name : {"alarm", "ok", "cancel", "host name"}) expected.push_back(name);

        std::vector<std::string> seen;
        wxWindow* last = nullptr;
        auto simulator = std::make_shared<wxUIActionSimulator>();
        auto target = std::make_shared<wxPoint>();
        auto phase = std::make_shared<int>(0);
        Script script;
        script.then([&, simulator, target, phase](AddTargetWindow& shown) {
            if (*phase == 0) {
                *target = shown.ClientToScreen(wxPoint(3, 3));
                simulator->MouseMove(*target);
                *phase = 1;
                return false;
            }
            if (*phase == 1) {
                if (wxGetMousePosition() != *target) return false;
                c.hostname->SetFocus();
                *phase = 2;
                return false;
            }
            // Each Tab once the focus has arrived somewhere new.
            wxWindow* focus = focusedAmong(shown, controls);
            // After a Tab the old control keeps the focus for a while, so the next Tab waits until
            // another one has it. If the focus went to a window outside the list, the step would
            // wait until the deadline.
            if (focus == nullptr || focus == last) return false;
            last = focus;
            seen.push_back(nameOf(focus));
            // Checked before sending another Tab, so the focus stops at the last expected control.
            if (seen.size() >= expected.size()) return true;
            simulator->Char(WXK_TAB);
            return false;
        });
        script.click(AddTargetWindow::ID_CANCEL);
        EXPECT_EQ(script.run(*dialog), wxID_CANCEL);
        EXPECT_EQ(seen, expected);
    }
}

// -------------------------------------------------------------- lifetime

TEST_F(AddTargetWindowTest, GridHasNoDataSourceLeftWhenTheDialogGoes) {
    fillCatalogue();
    // The three flags start with values that fail the test, so it passes only if the handlers
    // below have run and seen what they should.
    bool checked = false;
    bool gridGone = false;
    bool sourceLeft = true;
    {
        AddTargetWindow dialog(nullptr, themes, editable(), desktop);
        Controls c = controlsOf(dialog);
        wxCellView* grid = c.services;
        ASSERT_NE(grid->getDataSource(), nullptr);
        grid->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
            // Destroy events travel up to parent windows, so a handler can also hear of the end of
            // a child. Comparing the sender makes sure that it is the grid itself.
            if (event.GetEventObject() == grid) gridGone = true;
            event.Skip();
        });
        // The bevelled panel holding the grid goes before its children do.
        c.root->Bind(wxEVT_DESTROY, [&, grid, root = c.root](wxWindowDestroyEvent& event) {
            // The root announces its end while its children still exist. The test of gridGone
            // keeps the handler from asking a grid that has already been destroyed.
            if (event.GetEventObject() == root && !gridGone) {
                sourceLeft = grid->getDataSource() != nullptr;
                checked = true;
            }
            event.Skip();
        });
        Script script;
        // A service is added first, so the source has been used and changed when the dialog goes.
        script.add(3).click(AddTargetWindow::ID_OK);
        EXPECT_EQ(script.run(dialog), wxID_OK);
    }
    // Without this the test could pass although the handler never looked at the grid.
    ASSERT_TRUE(checked);
    EXPECT_FALSE(sourceLeft);
}

}  // namespace
