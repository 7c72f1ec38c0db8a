// ctest-labels: gui
// The themed message box shown modally through showMessage and answered from
// its own event loop with real mouse and key events: the buttons, labels,
// results and initial focus of each style, the icons, the layout arithmetic
// with wrapping at 3/5 of the screen, and the colours of the band and the
// buttons with and without a theme manager.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/arrstr.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "core/Translator.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/toolkit/control_pixels.h"
#include "tests/ui/toolkit/gtk_appearance.h"
#include "ui/toolkit/SystemTheme.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/bitmap_functions.h"
#include "ui/toolkit/colour_functions.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/pictures.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/toolkit/wxMessageDialogEx.h"

namespace {

using qv::test::clickChild;
using qv::test::colourText;
using qv::test::nearColour;
using qv::test::pixelAt;
using qv::test::pixelText;
using Responder = qv::test::ModalResponder<wxMessageDialogEx>;
using Step = Responder::Step;

// The tests find the buttons by these ids. The first one is either OK or Yes depending on the
// style, the second is No, and the third is Cancel.
constexpr int firstId = 34, secondId = 35, cancelId = 36;

// What a step saw of the dialog before it answered.
struct Seen {
    // buttons, labels, buttonRects, buttonImages and buttonStates run in parallel: index i means
    // the same button in each, in ascending id order, with ids the dialog lacks left out.
    std::vector<int> buttons;
    std::vector<wxString> labels;
    // Stays 0 when no window had the keyboard focus.
    int focusId = 0;
    wxSize clientSize;
    wxPoint position;
    std::string title;
    long windowStyle = 0;
    wxString name;
    wxColour background;
    wxImage client;
    // Remains an invalid image if the icon panel is missing or has no area, so check iconPanelSize
    // before reading pixels.
    wxImage iconArea;
    wxSize iconPanelSize;
    wxRect textRect;
    wxString text;
    // One width per line of the label as displayed, so breaks put in by wrapping count as well as
    // those in the message.
    std::vector<int> lineWidths;
    std::vector<wxRect> buttonRects;
    std::vector<wxImage> buttonImages;
    std::vector<ButtonState> buttonStates;
};

// Picks the first direct child that is a wxPanel. A further panel created ahead of the icon's
// would be returned instead, and the icon checks would then measure the wrong window.
wxPanel* iconPanelOf(wxWindow& dialog) {
    for (wxWindow* child : dialog.GetChildren()) {
        if (auto* panel = dynamic_cast<wxPanel*>(child)) return panel;
    }
    return nullptr;
}

wxStaticText* messageTextOf(wxWindow& dialog) {
    for (wxWindow* child : dialog.GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) return text;
    }
    return nullptr;
}

// Appends to the vectors in Seen without clearing them, so it has to run once per Seen; recordThen
// sees to that with its phase counter.
void record(wxMessageDialogEx& dialog, Seen& seen) {
    for (int id : {firstId, secondId, cancelId}) {
        if (wxWindow* button = dialog.FindWindow(id)) {
            seen.buttons.push_back(id);
            seen.labels.push_back(button->GetLabel());
            seen.buttonRects.push_back(button->GetRect());
            seen.buttonImages.push_back(qv::test::captureWindow(button));
            // The cast is unchecked: whatever carries one of the three ids must be a
            // wxGradientButton. The state is kept because the expected border colour depends on
            // it.
            seen.buttonStates.push_back(static_cast<wxGradientButton*>(button)->drawnState());
        }
    }
    wxWindow* focus = wxWindow::FindFocus();
    seen.focusId = focus != nullptr ? focus->GetId() : 0;
    seen.clientSize = dialog.GetClientSize();
    seen.position = dialog.GetScreenPosition();
    seen.title = dialog.GetTitle().utf8_string();
    seen.windowStyle = dialog.GetWindowStyleFlag();
    seen.name = dialog.GetName();
    seen.background = dialog.GetBackgroundColour();
    seen.client = qv::test::captureWindow(&dialog);
    if (wxPanel* panel = iconPanelOf(dialog)) {
        seen.iconPanelSize = panel->GetSize();
        if (panel->GetSize().x > 0 && panel->GetSize().y > 0) seen.iconArea = qv::test::captureWindow(panel);
    }
    if (wxStaticText* text = messageTextOf(dialog)) {
        seen.textRect = text->GetRect();
        seen.text = text->GetLabel();
        // The '\0' turns off wxSplit's escape character; with the default, a backslash before a
        // line break would join two lines into one width.
        for (const wxString& line : wxSplit(seen.text, '\n', '\0'))
            seen.lineWidths.push_back(text->GetTextExtent(line).x);
    }
}

// Records what the dialog shows once it and every child have been painted
// again, then answers it with the given step.
Step recordThen(Seen& seen, Step answer) {
    // The step is called repeatedly and may be copied, so its progress lives in shared state. The
    // paint handlers hold the counters too, which keeps them valid for as long as the dialog keeps
    // the handlers. seen is captured by reference and must outlive the showing of the box.
    auto phase = std::make_shared<int>(0);
    auto paints = std::make_shared<std::vector<int>>();
    // Runs as a small state machine: phase 0 requests repaints, 1 waits for them, 2 records, 3
    // answers. Returning false leaves the box open and asks for another call later.
    return [&seen, answer, phase, paints](wxMessageDialogEx& dialog) {
        if (*phase == 0) {
            std::vector<wxWindow*> windows{&dialog};
            // Native controls (the message text) get no paint events.
            for (wxWindow* child : dialog.GetChildren()) {
                if (dynamic_cast<wxStaticText*>(child) == nullptr) windows.push_back(child);
            }
            // The counters are sized before any handler is bound, since each handler indexes them
            // by its window's position in the list.
            paints->assign(windows.size(), 0);
            for (size_t i = 0; i < windows.size(); ++i) {
                windows[i]->Bind(wxEVT_PAINT, [paints, i](wxPaintEvent& event) {
                    ++(*paints)[i];
                    // Without Skip the event would stop here and the window's own paint handler
                    // would not draw anything.
                    event.Skip();
                });
                windows[i]->Refresh();
            }
            *phase = 1;
            return false;
        }
        if (*phase == 1) {
            // One window that has not painted yet holds everything back, because its capture could
            // show old or empty pixels.
            for (int count : *paints) {
                if (count == 0) return false;
            }
            *phase = 2;  // record on the next tick, once the pixels are out
            return false;
        }
        // The answer may need several ticks, for example to press and then release. Moving to
        // phase 3 keeps those later calls from recording again and doubling the entries in seen.
        if (*phase == 2) {
            record(dialog, seen);
            *phase = 3;
        }
        return answer(dialog);
    };
}

// Shows the box and answers it; fails the test if the answer never came.
int showAndAnswer(const wxString& message, long style, Step step, Seen& seen) {
    // The responder has to exist before showMessage, which blocks in the modal loop until
    // something answers the box.
    Responder responder(recordThen(seen, std::move(step)));
    const int result = showMessage(message, "Caption", style, nullptr);
    EXPECT_TRUE(responder.sawDialog());
    EXPECT_FALSE(responder.timedOut()) << "the dialog was not answered";
    return result;
}

class MessageBoxTest : public ::testing::Test {
protected:
    // Runs once for the suite. The labels are deliberately unusual words, so that a match such as
    // "Fine" shows the text came from this language file and not from a key or a stock label.
    static void SetUpTestSuite() {
        langDir = new std::filesystem::path(qv::test::makeTempDir() / "lang");
        std::filesystem::create_directories(*langDir);
        qv::test::writeFile(*langDir / "en.lng",
                            "_language_name=English\n"
                            "dlg.btn_ok=Fine\n"
                            "dlg.btn_yes=Yes please\n"
                            "dlg.btn_no=No thanks\n"
                            "dlg.btn_cancel=Abandon\n");
    }
    void SetUp() override {
        // A failed ASSERT here makes GoogleTest skip the test body. Setting the light appearance
        // each time means a test that switched to dark cannot influence the next one.
        ASSERT_TRUE(qv::test::useDarkAdwaita(false));
        // Successive boxes have their buttons in the same place; GTK would
        // take two quick clicks there for a double click, whose second press
        // a button does not see.
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 0, nullptr);
        // Loaded anew for each test because MissingTranslationsShowTheKeys points the shared
        // translator at a directory without languages.
        Translator::instance().loadLanguages(*langDir);
        Translator::instance().setLanguage("en");
    }
    // 400 ms is GTK's default. The settings object is shared by the whole process, so a leftover 0
    // would reach later tests.
    void TearDown() override { g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 400, nullptr); }
    static std::filesystem::path* langDir;
};
std::filesystem::path* MessageBoxTest::langDir = nullptr;

// One style with the buttons it must produce, in id order, their labels, and the button that must
// hold the focus when the box opens.
struct StyleCase {
    const char* name;
    long style;
    std::vector<int> buttons;
    std::vector<wxString> labels;
    int focusId;
};

TEST_F(MessageBoxTest, ButtonsLabelsFocusAndResultOfEachStyle) {
    ThemeManager themes;
    // The table fixes the less obvious rules. wxOK beats wxYES and wxNO; either of those two alone
    // still gives both buttons; wxNO_DEFAULT moves the focus only when there is a No button; and a
    // style without OK, Yes or No still gets a first button, with an empty label.
    const StyleCase cases[] = {
        {"warning", wxOK | wxICON_WARNING | wxCENTRE, {firstId}, {"Fine"}, firstId},
        {"error", wxOK | wxICON_ERROR | wxCENTRE, {firstId}, {"Fine"}, firstId},
        {"information", wxOK | wxICON_INFORMATION | wxCENTRE, {firstId}, {"Fine"}, firstId},
        {"question", wxYES_NO | wxICON_QUESTION | wxCENTRE, {firstId, secondId}, {"Yes please", "No thanks"}, firstId},
        {"question, No by default",
         wxYES_NO | wxNO_DEFAULT,
         {firstId, secondId},
         {"Yes please", "No thanks"},
         secondId},
        {"OK ignores No by default", wxOK | wxNO_DEFAULT, {firstId}, {"Fine"}, firstId},
        {"OK wins over Yes and No", wxOK | wxYES | wxNO, {firstId}, {"Fine"}, firstId},
        {"Yes alone", wxYES, {firstId, secondId}, {"Yes please", "No thanks"}, firstId},
        {"No alone", wxNO, {firstId, secondId}, {"Yes please", "No thanks"}, firstId},
        {"Yes, No and Cancel",
         wxYES_NO | wxCANCEL,
         {firstId, secondId, cancelId},
         {"Yes please", "No thanks", "Abandon"},
         firstId},
        {"OK and Cancel", wxOK | wxCANCEL, {firstId, cancelId}, {"Fine", "Abandon"}, firstId},
        {"no button bit", wxICON_ERROR, {firstId}, {""}, firstId},
        {"Cancel alone", wxCANCEL, {firstId, cancelId}, {"", "Abandon"}, firstId},
    };
    for (const StyleCase& c : cases) {
        // Separates the two meanings of firstId. With wxOK | wxCANCEL the second button is 36, not
        // 35, so yesNo is false and clicking 34 must return wxOK; with wxYES_NO the same id must
        // return wxYES.
        const bool yesNo = c.buttons.size() > 1 && c.buttons[1] == secondId;
        // Every button of a style is clicked in a box of its own, so Yes, No and Cancel opens
        // three boxes.
        for (int clicked : c.buttons) {
            SCOPED_TRACE(std::string(c.name) + ", clicking " + std::to_string(clicked));
            Seen seen;
            const int result = showAndAnswer("A message", c.style, clickChild<wxMessageDialogEx>(clicked), seen);
            const int expected = clicked == secondId ? wxNO : clicked == cancelId ? wxCANCEL : yesNo ? wxYES : wxOK;
            EXPECT_EQ(result, expected);
            EXPECT_EQ(seen.buttons, c.buttons);
            EXPECT_EQ(seen.labels, c.labels);
            EXPECT_EQ(seen.focusId, c.focusId);
        }
    }
}

TEST_F(MessageBoxTest, KeysAnswerTheButtonWithTheInitialFocus) {
    ThemeManager themes;
    struct KeyCase {
        long style;
        int key;
        int result;
    };
    const KeyCase cases[] = {
        {wxYES_NO | wxICON_QUESTION | wxCENTRE, WXK_RETURN, wxYES},
        {wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, WXK_RETURN, wxNO},
        {wxYES_NO | wxNO_DEFAULT, WXK_SPACE, wxNO},
        {wxOK | wxNO_DEFAULT | wxICON_ERROR, WXK_SPACE, wxOK},
        {wxOK | wxCANCEL, WXK_RETURN, wxOK},
    };
    // No focus is set before the key goes out, so the result depends on the button the dialog
    // itself focused: Return gives wxYES for a plain question and wxNO once wxNO_DEFAULT is added.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style) + " key " + std::to_string(c.key));
        Seen seen;
        EXPECT_EQ(showAndAnswer("Press a key", c.style, qv::test::typeKey<wxMessageDialogEx>(c.key), seen), c.result);
    }
}

// Puts the keyboard focus on a button of the box, waits until it is there,
// then presses Escape with real key events.
Step escapeFrom(int focusId) {
    // Latches once the button has been seen with the focus, so further calls go straight to the
    // key press even if the focus moves while the key is being handled.
    auto focused = std::make_shared<bool>(false);
    Step press = qv::test::typeKey<wxMessageDialogEx>(WXK_ESCAPE);
    return [focusId, focused, press](wxMessageDialogEx& dialog) {
        if (!*focused) {
            wxWindow* button = dialog.FindWindow(focusId);
            if (button == nullptr) return false;
            // A focus change may take effect only after events have been processed, so the step
            // asks for it, returns, and looks again on the next call. Sending the key at once
            // could deliver it to the button focused before.
            if (wxWindow::FindFocus() != button) {
                button->SetFocus();
                return false;
            }
            *focused = true;
        }
        return press(dialog);
    };
}

TEST_F(MessageBoxTest, EscapeGivesTheNegativeAnswerWhereverTheFocusIs) {
    ThemeManager themes;
    struct EscapeCase {
        const char* name;
        long style;
        int focusId;
        int result;
    };
    // Escape resolves to Cancel if the style has it, otherwise to No, otherwise to the single OK
    // button. The focus position varies between the cases to show that it has no influence: a
    // question answers wxNO even from Yes.
    const EscapeCase cases[] = {
        {"question, on Yes", wxYES_NO | wxICON_QUESTION | wxCENTRE, firstId, wxNO},
        {"question, on No", wxYES_NO | wxICON_QUESTION | wxCENTRE, secondId, wxNO},
        {"question with No by default, on No", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, secondId, wxNO},
        {"question with No by default, on Yes", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, firstId, wxNO},
        {"error", wxOK | wxICON_ERROR | wxCENTRE, firstId, wxOK},
        {"warning", wxOK | wxICON_WARNING | wxCENTRE, firstId, wxOK},
        {"information", wxOK | wxICON_INFORMATION | wxCENTRE, firstId, wxOK},
        {"no button bit", wxICON_ERROR, firstId, wxOK},
        {"Yes, No and Cancel, on Yes", wxYES_NO | wxCANCEL, firstId, wxCANCEL},
        {"Yes, No and Cancel, on No", wxYES_NO | wxCANCEL, secondId, wxCANCEL},
        {"Yes, No and Cancel, on Cancel", wxYES_NO | wxCANCEL, cancelId, wxCANCEL},
        {"OK and Cancel, on OK", wxOK | wxCANCEL, firstId, wxCANCEL},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Responder responder(escapeFrom(c.focusId));
        EXPECT_EQ(showMessage("Press Escape", "Caption", c.style, nullptr), c.result);
        EXPECT_TRUE(responder.answered());
        EXPECT_FALSE(responder.timedOut()) << "Escape did not end the box";
    }
}

TEST_F(MessageBoxTest, MissingTranslationsShowTheKeys) {
    ThemeManager themes;
    // The directory does not exist, so this leaves the translator without texts and each lookup
    // yields its own key. The returned answer must not depend on the labels.
    Translator::instance().loadLanguages(qv::test::makeTempDir() / "no-lang");
    Seen seen;
    EXPECT_EQ(showAndAnswer("?", wxYES_NO | wxCANCEL, clickChild<wxMessageDialogEx>(cancelId), seen), wxCANCEL);
    EXPECT_EQ(seen.labels, (std::vector<wxString>{"dlg.btn_yes", "dlg.btn_no", "dlg.btn_cancel"}));
}

TEST_F(MessageBoxTest, IconOfEachStyle) {
    ThemeManager themes;
    struct IconCase {
        const char* name;
        long style;
        wxBitmap (*picture)(int);
    };
    // When several icon bits are set, error comes before warning and warning before question.
    // Anything else, including no icon bit at all, shows the information picture.
    const IconCase cases[] = {
        {"error", wxOK | wxICON_ERROR, getErrorIconBitmap},
        {"error over warning", wxOK | wxICON_ERROR | wxICON_WARNING, getErrorIconBitmap},
        {"error over question", wxOK | wxICON_ERROR | wxICON_QUESTION, getErrorIconBitmap},
        {"warning", wxOK | wxICON_WARNING, getWarningIconBitmap},
        {"warning over question", wxYES_NO | wxICON_WARNING | wxICON_QUESTION, getWarningIconBitmap},
        {"question", wxYES_NO | wxICON_QUESTION, getQuestionIconBitmap},
        {"information", wxOK | wxICON_INFORMATION, getInformationIconBitmap},
        {"no icon bit", wxOK, getInformationIconBitmap},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        showAndAnswer("An icon", c.style, clickChild<wxMessageDialogEx>(firstId), seen);
        // The panel is 76 by 74: a 64 pixel picture with 6 pixels on either side and 10 below.
        // This is an ASSERT because the loop below reads iconArea at every coordinate of an image
        // of this size.
        ASSERT_EQ(seen.iconPanelSize, wxSize(64 + 2 * 6, 10 + 64));
        const wxColour background = seen.background;
        wxBitmap expected(seen.iconPanelSize.x, seen.iconPanelSize.y, 24);
        {
            // The inner scope ends the DC before the bitmap is converted; a bitmap still selected
            // into a wxMemoryDC should not be used elsewhere.
            wxMemoryDC dc(expected);
            dc.SetBackground(wxBrush(background));
            dc.Clear();
            // The alpha is blended into the dialog's own background first, so the picture's soft
            // edges can be compared pixel by pixel with the panel.
            dc.DrawBitmap(flattenAlpha(c.picture(64), background), 6, 0, false);
        }
        const wxImage want = expected.ConvertToImage();
        int wrong = 0;
        std::string first;
        for (int y = 0; y < want.GetHeight(); ++y) {
            for (int x = 0; x < want.GetWidth(); ++x) {
                if (nearColour(pixelAt(seen.iconArea, x, y), pixelAt(want, x, y), 1)) continue;
                // Counts all mismatches but describes just the first, giving one readable failure
                // instead of one per pixel.
                if (wrong++ == 0) first = pixelText(seen.iconArea, x, y) + " want " + colourText(pixelAt(want, x, y));
            }
        }
        EXPECT_EQ(wrong, 0) << first;
    }
}

TEST_F(MessageBoxTest, DialogFrameAndDynamicCreation) {
    ThemeManager themes;
    Seen seen;
    showAndAnswer("Framed", wxOK, clickChild<wxMessageDialogEx>(firstId), seen);
    EXPECT_EQ(seen.title, "Caption");
    EXPECT_EQ(seen.name, "dialog");
    EXPECT_NE(seen.windowStyle & wxCAPTION, 0);
    // None of these bits may be set: the box has a caption, but no close button and no way to
    // resize it.
    EXPECT_EQ(seen.windowStyle & (wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX), 0);
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    // Rebuilt from its three channels with alpha 255, so a system colour carrying another alpha
    // value does not fail the comparison.
    EXPECT_EQ(seen.background, wxColour(window.Red(), window.Green(), window.Blue(), 255));
    EXPECT_EQ(seen.text, "Framed");

    // Creates the dialog by class name through wxWidgets' runtime class information, which uses
    // the default constructor. That must give a usable box titled "Message" with an empty text and
    // a single OK button.
    wxObject* created = wxCreateDynamicObject("wxMessageDialogEx");
    ASSERT_NE(created, nullptr);
    auto* dialog = dynamic_cast<wxMessageDialogEx*>(created);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsKindOf(wxCLASSINFO(wxDialog)));
    EXPECT_STREQ(dialog->GetClassInfo()->GetClassName(), L"wxMessageDialogEx");
    EXPECT_EQ(dialog->GetTitle(), "Message");
    EXPECT_NE(dialog->FindWindow(firstId), nullptr);
    EXPECT_EQ(dialog->FindWindow(secondId), nullptr);
    EXPECT_EQ(dialog->FindWindow(firstId)->GetLabel(), "Fine");
    ASSERT_NE(messageTextOf(*dialog), nullptr);
    EXPECT_EQ(messageTextOf(*dialog)->GetLabel(), "");
    // Destroy defers the deletion of a top-level window, so events are pumped to let it happen
    // within this test.
    dialog->Destroy();
    qv::test::pumpEvents();
}

// The expected client size from the message's measured text size.
wxSize expectedClientSize(const wxSize& text, const wxSize& button, int count) {
    // Worked example: a 100 by 20 text and one 80 by 30 button give a button row of 80 + 20 = 100
    // and a content row of 100 + 20 + 20 + 86 = 226, so the width is 226, below the cap of 768.
    // The height is max(74, 20) + 20 + 30 + 20 = 144. For a wrapped message, pass the size after
    // wrapping.
    const int margin = 10, gap = 6, spacer = 20, panelWidth = 64 + 12, panelHeight = 10 + 64;
    const int buttons = button.x * count + 2 * margin + (count - 1) * gap;
    const int content = text.x + spacer + 2 * margin + (margin + panelWidth);
    const int width = std::min(std::max(buttons, content), 1280 * 3 / 5);
    return wxSize(width, std::max(panelHeight, text.y) + 2 * margin + button.y + 2 * margin);
}

TEST_F(MessageBoxTest, LayoutOfShortAndLongMessages) {
    ThemeManager themes;
    // The cap of 768 and the screen centre used below are written for a screen 1280 pixels wide,
    // so on another one the test stops here.
    ASSERT_EQ(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), 1280);
    struct LayoutCase {
        const char* name;
        wxString message;
        long style;
        int count;
    };
    wxString longMessage;
    for (int i = 0; i < 60; ++i) longMessage += "The quick brown fox jumps over the lazy dog. ";
    wxString mediumMessage;
    for (int i = 0; i < 6; ++i) mediumMessage += "brown fox ";
    const LayoutCase cases[] = {
        {"short, wider button row", "Hi", wxYES_NO | wxCANCEL | wxCENTRE, 3},
        {"short, one button", "Hi", wxOK | wxCENTRE, 1},
        {"medium, wider text row", mediumMessage, wxYES_NO | wxCENTRE, 2},
        {"two lines", "First line\nsecond line", wxOK, 1},
        {"long, wrapped", longMessage, wxYES_NO | wxCENTRE, 2},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The unwrapped text size, as the dialog measures it.
        wxSize unwrapped;
        {
            // The frame is never shown; it merely gives the label a parent and a font to size
            // itself with. Destroying it also deletes the label.
            auto* probe = new wxFrame(nullptr, wxID_ANY, "probe");
            unwrapped = (new wxStaticText(probe, wxID_ANY, c.message))->GetSize();
            probe->Destroy();
        }
        Seen seen;
        showAndAnswer(c.message, c.style, clickChild<wxMessageDialogEx>(firstId), seen);
        ASSERT_EQ(static_cast<int>(seen.buttons.size()), c.count);
        const wxSize button = seen.buttonRects[0].GetSize();
        // Everything beside the text takes 20 + 20 + 10 + 76 = 126 pixels, so text wider than 768
        // - 126 = 642 must wrap, while exactly 642 still fits on one line.
        const bool wraps =
            expectedClientSize(unwrapped, button, c.count).x == 768 && unwrapped.x + 20 + 20 + 10 + 76 > 768;
        // Where wrapping breaks the lines cannot be predicted from the unwrapped size, so the laid
        // out text is used there. Otherwise the independent measurement serves, which also checks
        // the dialog's own.
        const wxSize text = wraps ? seen.textRect.GetSize() : unwrapped;
        EXPECT_EQ(seen.clientSize, expectedClientSize(text, button, c.count));
        if (wraps) {
            EXPECT_EQ(seen.clientSize.x, 768);
            // Wrapped at 768 - 2 margins - the spacer - (margin + icon panel):
            // every line fits, and the longest nearly fills it.
            const int wrapWidth = 768 - 2 * 10 - 20 - (10 + 76);
            ASSERT_GT(seen.lineWidths.size(), 3u);
            const int longest = *std::max_element(seen.lineWidths.begin(), seen.lineWidths.end());
            EXPECT_LE(longest, wrapWidth);
            // With a wrap width of 642 the longest line must lie between 583 and 642. The lower
            // bound catches wrapping that is too narrow, with 60 pixels allowed for a word that
            // did not fit.
            EXPECT_GT(longest, wrapWidth - 60);
            EXPECT_GE(seen.textRect.height, static_cast<int>(seen.lineWidths.size()) * unwrapped.y);
        } else {
            // A message that fits keeps its line structure: a one-line text gains no break and the
            // two-line text keeps its own.
            EXPECT_EQ(seen.text.Find('\n') != wxNOT_FOUND, c.message.Find('\n') != wxNOT_FOUND);
        }
        // The buttons sit centred on the band, their bottom a margin above the edge.
        const int left = seen.buttonRects.front().x;
        // GetRight is the last pixel inside the rectangle, so 1 is added to get the edge: x 10 and
        // width 80 give 89 + 1 = 90. GetBottom is treated the same way below.
        const int right = seen.buttonRects.back().GetRight() + 1;
        EXPECT_NEAR((left + right) / 2.0, seen.clientSize.x / 2.0, 1.0);
        EXPECT_EQ(seen.buttonRects[0].GetBottom() + 1, seen.clientSize.y - 10);
        for (size_t i = 1; i < seen.buttonRects.size(); ++i)
            EXPECT_EQ(seen.buttonRects[i].x, seen.buttonRects[i - 1].GetRight() + 1 + 6);
        // With wxCENTRE the dialog is centred on the screen.
        if (c.style & wxCENTRE) {
            // The tolerance of one pixel absorbs the rounding when an odd size is centred.
            EXPECT_NEAR(seen.position.x + seen.clientSize.x / 2.0, 640, 1.0);
            EXPECT_NEAR(seen.position.y + seen.clientSize.y / 2.0, 512, 1.0);
        }
    }
}

// Checks the band and the buttons of a recorded dialog against the theme.
void expectThemedBand(const Seen& seen, const Theme& theme) {
    // c0 to c1 colour the thin strip from left to right, c2 to c3 the band from top to bottom.
    // These have to match the blends the dialog uses, so a change to its colours needs the same
    // change here.
    const wxColour face = theme.getButtonFace(), lighter = theme.getButtonLight(), accent = theme.getButtonBorder();
    const wxColour c0 = accent, c1 = blend(accent, lighter, 0.6), c2 = blend(face, lighter, 0.15), c3 = lighter;
    const int width = seen.client.GetWidth(), height = seen.client.GetHeight();
    // The strip's 4 pixels, the button, and a margin of 10 above and below it. With a 30 pixel
    // button and a client height of 144 the band is 54 high and starts at 90, which puts the
    // button at 104 to 133.
    const int bandHeight = 4 + seen.buttonRects[0].height + 20;
    const int bandTop = height - bandHeight;
    const wxColour window = seen.background;
    EXPECT_EQ(pixelAt(seen.client, width - 3, 3), window) << pixelText(seen.client, width - 3, 3);
    // The row just above the band must still be plain window colour, which pins down where the
    // band begins.
    EXPECT_EQ(pixelAt(seen.client, width - 3, bandTop - 1), window);
    // The accent strip, left to right.
    for (int x : {0, width / 4, width / 2, width - 1}) {
        for (int y = bandTop; y < bandTop + 4; ++y) {
            // The gradient is sampled at the pixel's centre, hence the half.
            const wxColour want = qv::test::mixColour(c0, c1, (x + 0.5) / width);
            EXPECT_TRUE(nearColour(pixelAt(seen.client, x, y), want, 3))
                << pixelText(seen.client, x, y) << " want " << colourText(want);
        }
    }
    // The band below it, top to bottom, beside the buttons.
    for (int y = bandTop + 4; y < height; ++y) {
        // The gradient starts at the top of the strip, not beneath it, so the first visible row is
        // already 4.5 / 54, or about 8 percent, of the way for a 54 pixel band.
        const wxColour want = qv::test::mixColour(c2, c3, (y + 0.5 - bandTop) / bandHeight);
        EXPECT_TRUE(nearColour(pixelAt(seen.client, 2, y), want, 3))
            << pixelText(seen.client, 2, y) << " want " << colourText(want);
    }
    // Around each rounded button the band shows through, and the button's
    // border has the theme's colour: the button border, or the accent under
    // the pointer.
    for (size_t i = 0; i < seen.buttonRects.size(); ++i) {
        const wxRect& r = seen.buttonRects[i];
        const wxImage& image = seen.buttonImages[i];
        EXPECT_TRUE(nearColour(pixelAt(image, 0, 0), pixelAt(seen.client, r.x, r.y), 3))
            << pixelText(image, 0, 0) << " band " << colourText(pixelAt(seen.client, r.x, r.y));
        EXPECT_TRUE(nearColour(pixelAt(image, 0, r.height - 1), pixelAt(seen.client, r.x, r.GetBottom()), 3));
        // A button can open under the pointer left there by the previous click and then draws
        // itself hovered, so the expected border follows the recorded state.
        const bool hovered =
            seen.buttonStates[i] == ButtonState::Hover || seen.buttonStates[i] == ButtonState::FocusedHover;
        const wxColour border = hovered ? theme.getAccent() : theme.getButtonBorder();
        // Halfway down the left side lies clear of the rounded corners, so this pixel belongs to
        // the straight border.
        EXPECT_TRUE(nearColour(pixelAt(image, 1, r.height / 2), border, 2))
            << pixelText(image, 1, r.height / 2) << " border " << colourText(border);
    }
}

TEST_F(MessageBoxTest, BandAndButtonsInTheCurrentTheme) {
    ThemeManager themes;
    // Ends on theme 0 after two others, so going back to an earlier theme is covered too. The
    // theme is set before the box is created.
    for (int index : {1, 4, 0}) {
        SCOPED_TRACE("theme " + std::to_string(index));
        themes.setTheme(index);
        ASSERT_EQ(activeThemeOrSystem(), themes.currentTheme());
        Seen seen;
        showAndAnswer("Coloured", wxYES_NO | wxCANCEL, clickChild<wxMessageDialogEx>(cancelId), seen);
        expectThemedBand(seen, *themes.currentTheme());
        const auto colours = messageBandColours();
        EXPECT_EQ(colours[0], themes.currentTheme()->getButtonBorder());
        EXPECT_EQ(colours[3], themes.currentTheme()->getButtonLight());
    }
}

TEST_F(MessageBoxTest, WithoutThemeManagerTheSystemColoursAreUsed) {
    // Needs every ThemeManager of earlier tests to be gone, as a living one would supply the theme
    // and hide the fallback.
    ASSERT_EQ(activeTheme(), nullptr);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ASSERT_TRUE(qv::test::useDarkAdwaita(dark));
        // Built after the appearance switch, because a SystemTheme keeps the colours it last
        // computed and does not follow the desktop by itself.
        SystemTheme system;
        Seen seen;
        showAndAnswer("No manager", wxOK | wxICON_WARNING, clickChild<wxMessageDialogEx>(firstId), seen);
        expectThemedBand(seen, system);
    }
    ASSERT_TRUE(qv::test::useDarkAdwaita(false));
}

TEST(ActiveThemeOrSystem, FallsBackToOneSystemThemeRecomputedOnEveryCall) {
    ASSERT_TRUE(qv::test::useDarkAdwaita(false));
    ASSERT_EQ(activeTheme(), nullptr);
    // This pointer is kept through the whole test: later calls must return the same object with
    // refreshed colours, so callers holding it see the colours change.
    Theme* fallback = activeThemeOrSystem();
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(dynamic_cast<SystemTheme*>(fallback), nullptr);
    EXPECT_EQ(activeThemeOrSystem(), fallback);
    const wxColour lightFace = fallback->getButtonFace();

    ASSERT_TRUE(qv::test::useDarkAdwaita(true));
    // Has to come before the next activeThemeOrSystem call, since that call is what refreshes the
    // colours.
    EXPECT_EQ(fallback->getButtonFace(), lightFace) << "recomputed only when asked for";
    EXPECT_EQ(activeThemeOrSystem(), fallback);
    EXPECT_EQ(fallback->getButtonFace(), SystemTheme().getButtonFace());
    EXPECT_NE(fallback->getButtonFace(), lightFace);

    {
        // While this manager lives its current theme takes over, also after a switch. Once the
        // scope ends, the same fallback object must come back.
        ThemeManager themes;
        EXPECT_EQ(activeThemeOrSystem(), themes.currentTheme());
        themes.setTheme(5);
        EXPECT_EQ(activeThemeOrSystem(), themes.currentTheme());
    }
    EXPECT_EQ(activeThemeOrSystem(), fallback);
    ASSERT_TRUE(qv::test::useDarkAdwaita(false));
}

}  // namespace
