// ctest-labels: gui
// The about box run modally under Xvfb and answered with real input: its
// contents, the version text, wrapping of long texts and the minimum width,
// the close button's focus and result, the close box, and the link, whose
// address goes to the desktop services' opener (never to a browser).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/hyperlink.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>
#include <wx/uri.h>

#include "core/Translator.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ModalResponder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/windows/dialog_input.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/windows/AboutWindow.h"
#include "ui/windows/program_info.h"

namespace {

using Responder = qv::test::ModalResponder<AboutWindow>;
using Step = qv::test::DialogStep<AboutWindow>;
using qv::test::act;
using qv::test::waitFor;

// The lookup uses whatever language and texts the shared Translator holds at that moment, so an
// expectation built with this must be evaluated after useTexts() or setLanguage(), not before.
wxString tr(const char* key) { return Translator::instance().translateWx(key); }

// Looks at direct children only, in the order the parent holds them, and a subclass of T counts as
// a T. Tests index into the result, for example lines[0] as the upper separator, so they depend on
// that order.
template <class T>
std::vector<T*> childrenOf(wxWindow& parent) {
    std::vector<T*> found;
    for (wxWindow* child : parent.GetChildren()) {
        if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
    }
    return found;
}

// Wrapping puts a line break where a blank was, so breaks are turned back into blanks before
// comparing: a label shown as "one two\nthree" is found by "one two three". The first match wins,
// and null means that no direct child shows the text.
wxStaticText* textShowing(wxWindow& dialog, const wxString& text) {
    for (wxStaticText* label : childrenOf<wxStaticText>(dialog)) {
        wxString shown = label->GetLabelText();
        shown.Replace("\n", " ");
        if (shown == text) return label;
    }
    return nullptr;
}

// Null for no link and also for several, so a test that gets a pointer has checked at once that
// the link is the only one.
wxHyperlinkCtrl* linkOf(wxWindow& dialog) {
    const auto links = childrenOf<wxHyperlinkCtrl>(dialog);
    return links.size() == 1 ? links.front() : nullptr;
}

// A null result covers both a dialog without this identifier and one where a window of another
// class carries it, since dynamic_cast passes null through.
wxGradientButton* closeButtonOf(wxWindow& dialog) {
    return dynamic_cast<wxGradientButton*>(dialog.FindWindow(wxID_OK));
}

// The widest line of a (wrapped) static text, in its font.
int widestLine(wxStaticText* text) {
    int widest = 0;
    // The '\0' switches off the escape character of wxSplit, so a backslash in a translated text
    // stays an ordinary character. Without it a backslash before a line break would join two lines
    // and the width measured would be wrong.
    for (const wxString& line : wxSplit(text->GetLabelText(), '\n', '\0')) {
        widest = std::max(widest, text->GetTextExtent(line).x);
    }
    return widest;
}

// Each test gets its own ThemeManager and its own recording opener, but the Translator and the GTK
// settings belong to the whole process. What SetUp() and useTexts() change there has to be put
// back in TearDown(), or the next test would start from other texts.
class AboutWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        useShippedTexts();
        // With a time of 0 GTK takes clicks that follow quickly as separate single clicks.
        // TearDown() sets 400, which is GTK's default.
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 0, nullptr);
        themes = std::make_shared<ThemeManager>();
        desktop = std::make_shared<qv::test::FakeDesktopServices>();
    }
    void TearDown() override {
        g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 400, nullptr);
        useShippedTexts();
    }

    // A void function, because ASSERT_TRUE returns from the function it stands in. A failure here
    // leaves only this helper, but googletest skips the test body when SetUp() has recorded a
    // fatal failure.
    static void useShippedTexts() {
        Translator::instance().loadLanguages(qv::test::sourceDir() / "lang");
        ASSERT_TRUE(Translator::instance().setLanguage("en"));
    }
    // English texts of our own for the headline and the description.
    static void useTexts(const std::string& headline, const std::string& description) {
        // The file is named for the language chosen below and holds just the keys written here.
        // Texts such as common.close and about.visit_website are not among them, so tests that use
        // this look at the static texts and at sizes, not at the labels of the link or the button.
        const auto folder = qv::test::makeTempDir("lang");
        qv::test::writeFile(folder / "en.lng",
                            "_language_name = English\nabout.title = About\nabout.headline = " + headline +
                                "\nabout.description = " + description + "\nabout.version = Version %s\n");
        Translator::instance().loadLanguages(folder);
        ASSERT_TRUE(Translator::instance().setLanguage("en"));
    }

    // Plays the steps inside the modal loop of a new dialog and returns its result. The responder
    // has to exist before ShowModal(), which blocks until a step ends the dialog. The checks are
    // EXPECTs because an ASSERT cannot leave a function that returns a value.
    int run(std::vector<Step> steps) {
        AboutWindow dialog(nullptr, themes, desktop);
        Responder responder(qv::test::script<AboutWindow>(std::move(steps)));
        const int result = dialog.ShowModal();
        EXPECT_TRUE(responder.sawDialog());
        EXPECT_FALSE(responder.timedOut()) << "the script did not finish";
        return result;
    }

    std::shared_ptr<ThemeManager> themes;
    // The dialog works on this same object, so openedUrls can be read while it runs and after it
    // has gone. The list keeps growing over several runs within one test.
    std::shared_ptr<qv::test::FakeDesktopServices> desktop;
};

TEST_F(AboutWindowTest, ShowsPictureTextsLinkAndCloseButton) {
    AboutWindow dialog(nullptr, themes, desktop);
    ASSERT_TRUE(qv::test::showAndWait(&dialog));
    EXPECT_EQ(dialog.GetTitle(), tr("about.title"));
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(dialog.HasFlag(wxCAPTION));
    EXPECT_EQ(dialog.GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));

    const auto pictures = childrenOf<wxStaticBitmap>(dialog);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]->GetName(), "staticBitmap");
    EXPECT_EQ(pictures[0]->GetBitmap().GetSize(), wxSize(64, 64));

    wxStaticText* headline = textShowing(dialog, tr("about.headline"));
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(headline->GetName(), "staticText");
    const wxFont base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    EXPECT_EQ(headline->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    // The headline is measured against the system font, not a fixed size: with a default of 11
    // points it has to be 19. The check therefore holds whatever font the desktop uses.
    EXPECT_DOUBLE_EQ(headline->GetFont().GetFractionalPointSize(), base.GetFractionalPointSize() + 8);

    // The version stands here as a literal, once as the label shows it and once as the constant,
    // so a change of programVersion has to be repeated in both lines.
    EXPECT_NE(textShowing(dialog, "Version 1.9.1 DEBUG"), nullptr);
    EXPECT_STREQ(qv::programVersion, "1.9.1 DEBUG");
    EXPECT_NE(textShowing(dialog, tr("about.description")), nullptr);

    const auto lines = childrenOf<wxStaticLine>(dialog);
    ASSERT_EQ(lines.size(), 2u);
    for (wxStaticLine* line : lines) {
        EXPECT_EQ(line->GetName(), "staticLine");
        EXPECT_FALSE(line->IsVertical());
    }

    wxHyperlinkCtrl* link = linkOf(dialog);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetName(), "hyperlink");
    EXPECT_EQ(link->GetLabel(), tr("about.visit_website"));
    EXPECT_EQ(link->GetURL(), qv::programWebsiteUrl);
    // Besides equality with the constant, the address is checked by its parts, so a changed
    // constant is still held to the scheme and the server. The leading dot in the suffix keeps out
    // a server whose name merely ends in the same letters.
    const wxURI address(link->GetURL());
    EXPECT_EQ(address.GetScheme(), "https");
    EXPECT_TRUE(address.GetServer() == "example.org" || address.GetServer().EndsWith(".example.org"))
        << address.GetServer();

    wxGradientButton* close = closeButtonOf(dialog);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetLabel(), tr("common.close"));

    // Top to bottom: header, line, description, link, line, button; the
    // link and the button centred.
    const int centre = dialog.GetClientSize().x / 2;
    wxStaticText* description = textShowing(dialog, tr("about.description"));
    EXPECT_LT(headline->GetRect().GetBottom(), lines[0]->GetRect().y);
    EXPECT_LT(lines[0]->GetRect().GetBottom(), description->GetRect().y);
    EXPECT_LT(description->GetRect().GetBottom(), link->GetRect().y);
    EXPECT_LT(link->GetRect().GetBottom(), lines[1]->GetRect().y);
    EXPECT_LT(lines[1]->GetRect().GetBottom(), close->GetRect().y);
    // Two pixels of tolerance absorb the rounding: with a client width of 401 the integer centre
    // is 200, while the true middle of a centred link is 200.5.
    EXPECT_NEAR(link->GetRect().x + link->GetRect().width / 2.0, centre, 2.0);
    EXPECT_NEAR(close->GetRect().x + close->GetRect().width / 2.0, centre, 2.0);
    EXPECT_LT(pictures[0]->GetRect().GetRight(), headline->GetRect().x);
    EXPECT_LE(close->GetRect().GetBottom(), dialog.GetClientSize().y);

    EXPECT_GE(dialog.GetSize().x, dialog.FromDIP(400));
    EXPECT_EQ(dialog.GetMinSize().x, dialog.FromDIP(400));
    // A value of -1 means that no minimum is set in this direction, so only the width is bounded.
    EXPECT_EQ(dialog.GetMinSize().y, -1);
}

TEST_F(AboutWindowTest, CloseButtonHasTheFocusAndEndsWithOk) {
    bool focused = false;
    const int result = run({
        waitFor<AboutWindow>([&](AboutWindow& d) {
            // Read in the first step, before the pointer clicks anything, because the click could
            // itself move the focus. The step reports done whatever it sees; the value is judged
            // after the run.
            focused = wxWindow::FindFocus() == closeButtonOf(d);
            return true;
        }),
        qv::test::clickStep<AboutWindow>([](AboutWindow& d) { return closeButtonOf(d); }),
    });
    EXPECT_TRUE(focused) << "the close button has the keyboard focus when the dialog opens";
    EXPECT_EQ(result, wxID_OK);
}

TEST_F(AboutWindowTest, KeysOnTheFocusedCloseButtonEndWithOk) {
    // Each key gets a dialog of its own, since the key ends it. The first step waits for the
    // focus, as a key sent earlier would go to whatever window has it then.
    for (int key : {WXK_RETURN, WXK_SPACE}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(run({
                      waitFor<AboutWindow>([](AboutWindow& d) { return wxWindow::FindFocus() == closeButtonOf(d); }),
                      qv::test::keyStep<AboutWindow>(key),
                  }),
                  wxID_OK);
    }
}

TEST_F(AboutWindowTest, CloseBoxEndsTheDialogToo) {
    // Leaving by the close box has to give a result different from the button's wxID_OK, so that a
    // caller can tell the two apart.
    EXPECT_EQ(run({act<AboutWindow>([](AboutWindow& d) { d.Close(); })}), wxID_CANCEL);
}

TEST_F(AboutWindowTest, EscapeClosesItWhereverTheFocusIs) {
    using Find = std::function<wxWindow*(AboutWindow&)>;
    const std::pair<const char*, Find> cases[] = {
        {"close button", [](AboutWindow& d) -> wxWindow* { return closeButtonOf(d); }},
        {"link", [](AboutWindow& d) -> wxWindow* { return linkOf(d); }},
    };
    for (const auto& [what, find] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(run({
                      act<AboutWindow>([find](AboutWindow& d) { find(d)->SetFocus(); }),
                      waitFor<AboutWindow>([find](AboutWindow& d) { return wxWindow::FindFocus() == find(d); }),
                      qv::test::keyStep<AboutWindow>(WXK_ESCAPE),
                  }),
                  wxID_CANCEL);
        // The opener is shared by the runs of this loop, so the check covers the dialogs run so
        // far. It matters most for the link, where a key reaching the focused control could have
        // opened the address.
        EXPECT_TRUE(desktop->openedUrls.empty()) << "Escape opens nothing";
    }
}

TEST_F(AboutWindowTest, LongTextsWrapAndShortOnesKeepTheMinimumWidth) {
    const std::string longHeadline =
        "A remarkably long headline for the monitor that a translator wrote with many words in it";
    const std::string longDescription =
        "A description that runs on and on, far longer than one line of the about box can hold, so that it "
        "has to be wrapped onto several lines before it fits the dialog at all.";
    useTexts(longHeadline, longDescription);
    {
        AboutWindow dialog(nullptr, themes, desktop);
        // This dialog is not shown at all, so the wrapping and the fitted size checked in this
        // block must already be the work of its constructor.
        wxStaticText* headline = textShowing(dialog, wxString::FromUTF8(longHeadline));
        wxStaticText* description = textShowing(dialog, wxString::FromUTF8(longDescription));
        ASSERT_NE(headline, nullptr);
        ASSERT_NE(description, nullptr);
        EXPECT_TRUE(headline->GetLabelText().Contains("\n")) << "the headline wrapped";
        EXPECT_TRUE(description->GetLabelText().Contains("\n")) << "the description wrapped";
        EXPECT_LE(widestLine(headline), dialog.FromDIP(400));
        // The lower bound shows that lines are filled before they break. Together the two checks
        // want the widest headline line above 200 and at most 400 units, and that of the
        // description above 175 and at most 350.
        EXPECT_GT(widestLine(headline), dialog.FromDIP(400) / 2);
        EXPECT_LE(widestLine(description), dialog.FromDIP(350));
        EXPECT_GT(widestLine(description), dialog.FromDIP(350) / 2);
        EXPECT_GE(dialog.GetSize().x, dialog.FromDIP(400));
        // Fitted: every text shows whole.
        EXPECT_LE(headline->GetRect().GetRight(), dialog.GetClientSize().x);
        EXPECT_LE(description->GetRect().GetRight(), dialog.GetClientSize().x);
    }

    // One-letter texts make the content narrower than the minimum, so an exact width shows that
    // the minimum decides the size here and not the texts.
    useTexts("Q", "D");
    AboutWindow dialog(nullptr, themes, desktop);
    ASSERT_TRUE(qv::test::showAndWait(&dialog));
    EXPECT_FALSE(textShowing(dialog, "Q")->GetLabelText().Contains("\n"));
    EXPECT_EQ(dialog.GetSize().x, dialog.FromDIP(400)) << "never narrower than 400";
}

// Whether a rectangle of an image holds text: a few pixels far from the
// background.
bool inkIn(const wxImage& image, const wxRect& area, const wxColour& background) {
    // The area is clipped to the image, so a rectangle that sticks out is read only where there
    // are pixels, and one that lies wholly outside counts as having no ink.
    int ink = 0;
    for (int y = std::max(area.y, 0); y <= std::min(area.GetBottom(), image.GetHeight() - 1); ++y) {
        for (int x = std::max(area.x, 0); x <= std::min(area.GetRight(), image.GetWidth() - 1); ++x) {
            const wxColour c = qv::test::pixelAt(image, x, y);
            // The largest difference over the three channels counts. On a white background a pixel
            // of (150, 255, 255) is 105 away and is ink, while a light grey (200, 200, 200) is 55
            // away and is not, which leaves out faint smoothed edges.
            const int distance =
                std::max({std::abs(c.Red() - background.Red()), std::abs(c.Green() - background.Green()),
                          std::abs(c.Blue() - background.Blue())});
            if (distance > 96) ++ink;
        }
    }
    // One or two stray pixels are not taken for text.
    return ink >= 3;
}

// Where the last word of a static text is drawn, in the text's own
// coordinates, from its label as wrapped and its font.
wxRect lastWordOf(wxStaticText* text) {
    // For "one two\nthree four" the last line is "three four": the word starts at the width of
    // "three ", ends at the width of the whole line and lies one line height down. A last line
    // without a blank starts at 0. The label must not be empty, as there would be no last line to
    // take.
    const wxArrayString lines = wxSplit(text->GetLabelText(), '\n', '\0');
    const wxString line = lines.back();
    // The two letters reach above and below the middle of a line, so the height covers ascenders
    // and descenders.
    const int lineHeight = text->GetTextExtent("Ag").y;
    const int start =
        line.Find(' ', true) == wxNOT_FOUND ? 0 : text->GetTextExtent(line.Left(line.Find(' ', true) + 1)).x;
    const int end = text->GetTextExtent(line).x;
    return wxRect(start, lineHeight * (static_cast<int>(lines.size()) - 1), end - start, lineHeight);
}

TEST_F(AboutWindowTest, NoTextIsCutInEitherLanguage) {
    const struct {
        const char* language;
        const char* headline;  // shipped texts when null
    } cases[] = {
        {"en", nullptr},
        {"de", nullptr},
        {"en", "A remarkably long headline for the monitor that a translator wrote with many words in it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.headline ? " long headline" : ""));
        // The case with its own headline comes last in the table: useTexts() loads another folder
        // into the shared Translator, and the two cases before it need the shipped texts.
        if (c.headline != nullptr) {
            useTexts(c.headline, "A description.");
        } else {
            ASSERT_TRUE(Translator::instance().setLanguage(c.language));
        }
        AboutWindow dialog(nullptr, themes, desktop);
        ASSERT_TRUE(qv::test::showAndWait(&dialog));
        wxStaticText* headline = textShowing(dialog, tr("about.headline"));
        ASSERT_NE(headline, nullptr);

        const wxSize client = dialog.GetClientSize();
        for (wxStaticText* text : childrenOf<wxStaticText>(dialog)) {
            SCOPED_TRACE(text->GetLabelText().utf8_string());
            // The size GTK asks for now that the text is styled, and the
            // wrapped lines measured in the text's own font, both fit the
            // size it is shown in, within the dialog.
            text->InvalidateBestSize();
            // The cached best size has to be dropped first, or this could return a value worked
            // out before the font was set.
            const wxSize best = text->GetBestSize();
            const wxSize shown = text->GetSize();
            const wxSize lines = text->GetTextExtent(text->GetLabelText());
            EXPECT_LE(best.x, shown.x);
            EXPECT_LE(best.y, shown.y);
            EXPECT_LE(lines.x, shown.x);
            EXPECT_LE(lines.y, shown.y);
            // GetRight() and GetBottom() name the last pixel inside the rectangle, so in a client
            // area 400 wide the highest value allowed is 399.
            EXPECT_LE(text->GetRect().GetRight(), client.x - 1);
            EXPECT_LE(text->GetRect().GetBottom(), client.y - 1);
        }

        // The headline's last word is drawn where it belongs.
        const wxImage image = qv::test::captureWindow(&dialog);
        // The rectangle is in the label's own coordinates; the check below moves it by the label's
        // position to find it in the picture of the dialog.
        const wxRect lastWord = lastWordOf(headline);
        EXPECT_TRUE(inkIn(image, wxRect(headline->GetPosition() + lastWord.GetTopLeft(), lastWord.GetSize()),
                          dialog.GetBackgroundColour()))
            << "the last word of \"" << headline->GetLabelText().utf8_string() << "\" is not drawn";
    }
}

TEST_F(AboutWindowTest, LinkHandsItsAddressToTheOpener) {
    std::vector<wxString> seenBeforeClick;
    bool handledByTheDialog = false;
    bool stillOpen = false;
    // Made once outside the script, so that the step below calls the same function object on each
    // tick and not a new one that would begin again.
    auto clickLink = qv::test::clickStep<AboutWindow>([](AboutWindow& d) { return linkOf(d); });
    const int result = run({
        // First a link event sent by hand: the dialog must take it, so the
        // control would never start a browser on the real click below.
        act<AboutWindow>([&](AboutWindow& d) {
            wxHyperlinkCtrl* link = linkOf(d);
            wxHyperlinkEvent event(link, link->GetId(), link->GetURL());
            // The event starts at the link and travels up to the dialog, and true means that a
            // handler took it. The addresses are copied right afterwards, so seenBeforeClick holds
            // what this event alone caused.
            handledByTheDialog = link->GetEventHandler()->ProcessEvent(event);
            seenBeforeClick = desktop->openedUrls;
        }),
        [&](AboutWindow& d) -> bool {
            // If nothing took the event, the real click is left out and the dialog ends with
            // wxID_ABORT; the assertion after the run then reports it.
            if (!handledByTheDialog) {
                d.EndModal(wxID_ABORT);
                return true;
            }
            return clickLink(d);
        },
        waitFor<AboutWindow>([&](AboutWindow& d) {
            stillOpen = d.IsModal();
            // One opening comes from the event sent by hand and one from the real click, so the
            // step waits for two.
            return desktop->openedUrls.size() >= 2;
        }),
        qv::test::clickStep<AboutWindow>([](AboutWindow& d) { return closeButtonOf(d); }),
    });
    ASSERT_TRUE(handledByTheDialog);
    ASSERT_EQ(seenBeforeClick.size(), 1u);
    EXPECT_EQ(seenBeforeClick[0], qv::programWebsiteUrl);
    ASSERT_EQ(desktop->openedUrls.size(), 2u) << "one opening per click";
    EXPECT_EQ(desktop->openedUrls[1], qv::programWebsiteUrl);
    EXPECT_TRUE(stillOpen) << "the link leaves the dialog open";
    EXPECT_EQ(result, wxID_OK);
}

}  // namespace
