#include "ui/toolkit/wxMessageDialogEx.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/Translator.h"
#include "ui/toolkit/bitmap_functions.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/pictures.h"
#include "ui/toolkit/wxGradientButton.h"

namespace {

constexpr int firstButtonId = 34;
constexpr int secondButtonId = 35;
constexpr int cancelButtonId = 36;

// Bits of buttonMask. maskOk and maskYesNo exclude each other, while maskCancel joins either: Yes,
// No and Cancel give 2 | 4 = 6.
constexpr int maskOk = 1;
constexpr int maskYesNo = 2;
constexpr int maskCancel = 4;

// Lengths of the layout, in DIPs.
constexpr int kMargin = 10;
constexpr int kIconInset = 6;
constexpr int kButtonGap = 6;
constexpr int kTextSpacer = 20;

wxColour backgroundOr(const wxColour& colour) {
    return colour.IsOk() ? colour : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
}

// The picture for the style's icon bits: error over warning over question,
// information for anything else.
wxBitmap pictureFor(long style, int size) {
    // The first matching bit wins, so a style with both the error and the question bit gets the
    // error icon.
    if (style & wxICON_ERROR) return getErrorIconBitmap(size);
    if (style & wxICON_WARNING) return getWarningIconBitmap(size);
    if (style & wxICON_QUESTION) return getQuestionIconBitmap(size);
    return getInformationIconBitmap(size);
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(wxMessageDialogEx, wxDialog);

wxBEGIN_EVENT_TABLE(wxMessageDialogEx, wxDialog)
    EVT_BUTTON(firstButtonId, wxMessageDialogEx::onFirstButton)
    EVT_BUTTON(secondButtonId, wxMessageDialogEx::onSecondButton)
    EVT_BUTTON(cancelButtonId, wxMessageDialogEx::onCancelButton)
    EVT_PAINT(wxMessageDialogEx::onPaint)
    EVT_CHAR_HOOK(wxMessageDialogEx::onCharHook)
wxEND_EVENT_TABLE()

wxMessageDialogEx::wxMessageDialogEx() : wxMessageDialogEx(wxString(), "Message", wxOK, nullptr) {}

wxMessageDialogEx::wxMessageDialogEx(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
    wxDialog::Create(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxCAPTION, "dialog");
    this->message = message;
    this->caption = caption;

    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    SetBackgroundColour(wxColour(window.Red(), window.Green(), window.Blue(), wxALPHA_OPAQUE));

    setupButtons(style);
    buildLayout((style & wxCENTRE) != 0);
}

wxMessageDialogEx::~wxMessageDialogEx() = default;

void wxMessageDialogEx::setupButtons(long style) {
    buttonMask = 0;
    noDefault = (style & wxNO_DEFAULT) != 0;
    for (wxString& label : buttonLabels) label.clear();
    Translator& translator = Translator::instance();
    // wxOK takes precedence over wxYES and wxNO, and either of those two alone brings both the Yes
    // and the No button.
    if (style & wxOK) {
        buttonLabels[0] = translator.translateWx("dlg.btn_ok");
        buttonLabels[1].clear();
        buttonMask = maskOk;
    } else if (style & (wxYES | wxNO)) {
        buttonLabels[0] = translator.translateWx("dlg.btn_yes");
        buttonLabels[1] = translator.translateWx("dlg.btn_no");
        buttonMask = maskYesNo;
    }
    if (style & wxCANCEL) {
        buttonLabels[2] = translator.translateWx("dlg.btn_cancel");
        buttonMask |= maskCancel;
    }
    icon = pictureFor(style, FromDIP(64));
}

void wxMessageDialogEx::buildLayout(bool centre) {
    wxSizer* contentRow = buildContentRow();
    const wxSize textSize = messageText->GetSize();
    wxSizer* bandRow = buildButtonBand();

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(contentRow, 1, wxEXPAND | wxBOTTOM, FromDIP(kMargin));
    // wxCENTRE centres the band row across the dialog.
    mainSizer->Add(bandRow, 0, wxCENTRE | wxLEFT | wxRIGHT, FromDIP(kButtonGap));
    SetSizer(mainSizer);

    sizeToContent(textSize);
    if (centre) Centre(wxBOTH);

    // The band shows through around the rounded buttons.
    for (wxGradientButton* button : {firstButton, secondButton, cancelButton}) {
        if (button == nullptr) continue;
        button->setBackgroundPainter([this](wxDC& dc, const wxRect& rect) { paintBackground(dc, rect); });
    }

    if (noDefault && (buttonMask & maskYesNo)) {
        secondButton->SetFocus();
    } else {
        firstButton->SetFocus();
    }
}

wxSizer* wxMessageDialogEx::buildContentRow() {
    const int margin = FromDIP(kMargin);
    const int iconInset = FromDIP(kIconInset);
    const int iconWidth = icon.IsOk() ? icon.GetWidth() : 0;
    const int iconHeight = icon.IsOk() ? icon.GetHeight() : 0;
    const wxSize panelSize(iconWidth < 1 ? 0 : iconWidth + 2 * iconInset, iconHeight < 1 ? 0 : margin + iconHeight);

    iconPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, panelSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    iconPanel->SetMinSize(panelSize);
    iconPanel->SetBackgroundColour(GetBackgroundColour());
    iconPanel->Bind(wxEVT_PAINT, &wxMessageDialogEx::onIconPaint, this);

    messageText = new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize, 0, "staticText");

    auto* contentRow = new wxBoxSizer(wxHORIZONTAL);
    contentRow->Add(iconPanel, 0, wxLEFT | wxRIGHT | wxTOP, margin);
    contentRow->Add(messageText, 1, wxALIGN_CENTRE | wxLEFT | wxTOP, margin);
    contentRow->AddSpacer(FromDIP(kTextSpacer));
    return contentRow;
}

wxSizer* wxMessageDialogEx::buildButtonBand() {
    const int buttonGap = FromDIP(kButtonGap);
    Theme* theme = activeThemeOrSystem();
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    firstButton =
        new wxGradientButton(this, firstButtonId, buttonLabels[0], theme, wxDefaultPosition, wxDefaultSize, 0);
    buttonRow->Add(firstButton, 0, 0, 0);
    if (buttonMask & maskYesNo) {
        secondButton =
            new wxGradientButton(this, secondButtonId, buttonLabels[1], theme, wxDefaultPosition, wxDefaultSize, 0);
        buttonRow->Add(secondButton, 0, wxLEFT, buttonGap);
    }
    if (buttonMask & maskCancel) {
        cancelButton =
            new wxGradientButton(this, cancelButtonId, buttonLabels[2], theme, wxDefaultPosition, wxDefaultSize, 0);
        buttonRow->Add(cancelButton, 0, wxLEFT, buttonGap);
    }

    auto* bandRow = new wxBoxSizer(wxHORIZONTAL);
    bandRow->Add(buttonRow, 0, wxEXPAND | wxTOP | wxBOTTOM, FromDIP(kMargin));
    return bandRow;
}

void wxMessageDialogEx::sizeToContent(wxSize textSize) {
    const int margin = FromDIP(kMargin);
    const int buttonGap = FromDIP(kButtonGap);
    const int textSpacer = FromDIP(kTextSpacer);
    const wxSize panelSize = iconPanel->GetMinSize();
    const int count = 1 + (secondButton != nullptr ? 1 : 0) + (cancelButton != nullptr ? 1 : 0);

    const wxSize buttonSize = firstButton->GetEffectiveMinSize();
    const int buttonsWidth = buttonSize.x * count + 2 * margin + (count - 1) * buttonGap;
    const int contentWidth = textSize.x + textSpacer + 2 * margin + (margin + panelSize.x);
    int width = std::max(buttonsWidth, contentWidth);

    // Long messages wrap so that the box stays within 3/5 of the screen.
    const int limit = wxSystemSettings::GetMetric(wxSYS_SCREEN_X, this) * 3 / 5;
    if (width > limit) {
        width = limit;
        messageText->Wrap(limit - 2 * margin - textSpacer - (margin + panelSize.x));
        textSize = messageText->GetSize();
    }

    const int height = std::max(panelSize.y, textSize.y) + 2 * margin + buttonSize.y + 2 * margin;
    SetClientSize(width, height);
}

void wxMessageDialogEx::paintBackground(wxDC& dc, const wxRect& rect) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(backgroundOr(GetBackgroundColour())));
    dc.DrawRectangle(rect);
    if (firstButton == nullptr) return;

    const int strip = FromDIP(4);
    const int bandHeight = strip + firstButton->GetSize().y + 2 * FromDIP(kMargin);
    const std::array<wxColour, 4> colours = messageBandColours();
    const wxRect band(0, rect.height - bandHeight, rect.width, bandHeight);
    dc.GradientFillLinear(band, colours[2], colours[3], wxDOWN);
    const wxRect accentStrip(band.x, band.y, band.width, strip);
    dc.GradientFillLinear(accentStrip, colours[0], colours[1], wxRIGHT);
}

void wxMessageDialogEx::paintIcon(wxDC& dc) {
    const wxColour background = backgroundOr(GetBackgroundColour());
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    if (icon.IsOk()) dc.DrawBitmap(flattenAlpha(icon, background), FromDIP(kIconInset), 0, false);
}

void wxMessageDialogEx::onFirstButton(wxCommandEvent&) { EndModal((buttonMask & maskYesNo) ? wxYES : wxOK); }

void wxMessageDialogEx::onSecondButton(wxCommandEvent&) { EndModal(wxNO); }

void wxMessageDialogEx::onCancelButton(wxCommandEvent&) { EndModal(wxCANCEL); }

int wxMessageDialogEx::escapeResult() const {
    if (buttonMask & maskCancel) return wxCANCEL;
    if (buttonMask & maskYesNo) return wxNO;
    return wxOK;
}

void wxMessageDialogEx::onCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    if (IsModal()) EndModal(escapeResult());
}

void wxMessageDialogEx::onPaint(wxPaintEvent& event) {
    wxPaintDC dc(this);
    paintBackground(dc, GetClientRect());
    event.Skip();
}

void wxMessageDialogEx::onIconPaint(wxPaintEvent&) {
    // The event belongs to the panel although the dialog handles it, so the paint DC must be made
    // for iconPanel.
    wxPaintDC dc(iconPanel);
    paintIcon(dc);
}
