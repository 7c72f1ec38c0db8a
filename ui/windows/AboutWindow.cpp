#include "ui/windows/AboutWindow.h"

#include <wx/font.h>
#include <wx/hyperlink.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "core/Translator.h"
#include "core/translate_format.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/pictures.h"
#include "ui/toolkit/system_colour.h"
#include "ui/toolkit/text_functions.h"
#include "ui/toolkit/wxGradientButton.h"
#include "ui/windows/DesktopServices.h"
#include "ui/windows/program_info.h"

namespace {

constexpr int kPictureSize = 64;       // pixels
constexpr int kHeadlineWrap = 400;     // DIPs
constexpr int kDescriptionWrap = 350;  // DIPs
constexpr int kMinimumWidth = 400;     // DIPs
constexpr int kHeadlineGrowthPoints = 8;

wxString text(const char* key) { return Translator::instance().translateWx(key); }

wxStaticText* makeText(wxWindow* parent, const wxString& label) {
    return new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, "staticText");
}

// The size of a static text's (wrapped) label in its own font, one pixel
// wider as the toolkit sizes static texts, so that GTK does not wrap it again.
wxSize shownTextSize(wxStaticText* text) { return text->GetTextExtent(text->GetLabelText()) + wxSize(1, 0); }

wxStaticLine* makeSeparator(wxWindow* parent) {
    return new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine");
}

}  // namespace

AboutWindow::AboutWindow(wxWindow* parent, std::shared_ptr<ThemeManager> themes,
                         std::shared_ptr<DesktopServices> desktop)
    : wxDialog(parent, wxID_ANY, text("about.title"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog"),
      themes(std::move(themes)),
      desktop(desktop ? std::move(desktop) : systemDesktopServices()) {
    SetBackgroundColour(qv::opaqueSystemColour(wxSYS_COLOUR_WINDOW));
    buildControls();
    Fit();
    Centre(wxBOTH);
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::buildControls() {
    auto* picture = new wxStaticBitmap(this, wxID_ANY, getAppBitmap(kPictureSize), wxDefaultPosition, wxDefaultSize, 0,
                                       "staticBitmap");

    headline = makeText(this, text("about.headline"));
    makeBold(headline);
    wxFont headlineFont = headline->GetFont();
    headlineFont.SetFractionalPointSize(headlineFont.GetFractionalPointSize() + kHeadlineGrowthPoints);
    headline->SetFont(headlineFont);
    headline->Wrap(FromDIP(kHeadlineWrap));
    // GTK styles the label with the larger font only when it next draws, so
    // the size it reports until then is that of the smaller font, and the
    // box would be laid out and fitted to that. The layout takes the size of
    // the wrapped text in the font it is shown in instead.
    headline->SetMinSize(shownTextSize(headline));

    versionText = makeText(this, qv::translateFormatWx("about.version", qv::programVersion));

    auto* textColumn = new wxBoxSizer(wxVERTICAL);
    textColumn->Add(headline, 0, wxALL, 5);
    textColumn->Add(versionText, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* headerRow = new wxBoxSizer(wxHORIZONTAL);
    headerRow->Add(picture, 0, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    headerRow->Add(textColumn, 1, wxALL | wxEXPAND, 10);

    wxStaticText* description = makeText(this, text("about.description"));
    description->Wrap(FromDIP(kDescriptionWrap));

    websiteLink = new wxHyperlinkCtrl(this, wxID_ANY, text("about.visit_website"), qv::programWebsiteUrl,
                                      wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
    // Handled here, so the control never starts a browser by itself.
    websiteLink->Bind(wxEVT_HYPERLINK, &AboutWindow::onLinkClicked, this);

    Theme* theme = themes ? themes->currentTheme() : activeThemeOrSystem();
    closeButton = new wxGradientButton(this, wxID_OK, text("common.close"), theme);
    closeButton->grabFocus();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(headerRow, 0, wxEXPAND, 0);
    top->Add(makeSeparator(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(description, 0, wxALL | wxALIGN_CENTER, 15);
    top->Add(websiteLink, 0, wxALL | wxALIGN_CENTER, 10);
    top->Add(makeSeparator(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(closeButton, 0, wxALL | wxALIGN_CENTER, 15);

    SetSizer(top);
    SetMinSize(wxSize(FromDIP(kMinimumWidth), -1));
    Bind(wxEVT_BUTTON, &AboutWindow::onCloseButton, this, wxID_OK);
    Bind(wxEVT_CHAR_HOOK, &AboutWindow::onCharHook, this);
}

void AboutWindow::onCloseButton(wxCommandEvent&) { EndModal(wxID_OK); }

// Escape closes the box as its close box does, whichever control has the
// focus.
void AboutWindow::onCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    if (IsModal()) EndModal(wxID_CANCEL);
}

void AboutWindow::onLinkClicked(wxHyperlinkEvent& event) { desktop->openUrl(event.GetURL()); }
