#pragma once

#include <array>
#include <cstdint>

#include <wx/bitmap.h>
#include <wx/dialog.h>

class wxGradientButton;
class wxPanel;
class wxSizer;
class wxStaticText;

// The program's message box: an icon, the message beside it and themed
// gradient buttons on a gradient band along the bottom. Shown modally through
// showMessage, which returns the EndModal value of the button pressed: wxOK
// or wxYES for the first button (34), wxNO for the second (35), wxCANCEL for
// the cancel button (36). Escape is the negative answer: wxCANCEL when there
// is a cancel button, else wxNO for a question, else wxOK. Colours come from
// activeThemeOrSystem; the dialog owns no theme. Sizes are DIPs converted
// with FromDIP. GUI thread only.
class wxMessageDialogEx : public wxDialog {
public:
    // For the toolkit's dynamic creation: no message, the caption "Message",
    // one OK button, no parent.
    wxMessageDialogEx();
    // style: wxOK, or wxYES/wxNO, optionally wxCANCEL; wxNO_DEFAULT puts the
    // initial focus on No; an icon bit (error over warning over question,
    // information otherwise); wxCENTRE centres the dialog.
    wxMessageDialogEx(const wxString& message, const wxString& caption, long style, wxWindow* parent);
    ~wxMessageDialogEx() override;

    // Paints the background and the band on dc, rect being the dialog's
    // client rectangle in the dialog's coordinates. The paint handler and the
    // buttons' background painters use it.
    void paintBackground(wxDC& dc, const wxRect& rect);
    // Paints the icon panel's content on dc, in the panel's coordinates.
    void paintIcon(wxDC& dc);

private:
    void setupButtons(long style);
    // The icon and the message above a band of buttons, sized to the message
    // (wrapped to stay within 3/5 of the screen width); its steps below.
    void buildLayout(bool centre);
    wxSizer* buildContentRow();
    wxSizer* buildButtonBand();
    void sizeToContent(wxSize textSize);

    void onFirstButton(wxCommandEvent& event);
    void onSecondButton(wxCommandEvent& event);
    void onCancelButton(wxCommandEvent& event);
    // What Escape ends the dialog with: the cancel button, else No, else OK.
    int escapeResult() const;
    void onCharHook(wxKeyEvent& event);
    void onPaint(wxPaintEvent& event);
    void onIconPaint(wxPaintEvent& event);

    int32_t buttonMask = 0;
    bool noDefault = false;
    wxString message;
    wxString caption;
    std::array<wxString, 3> buttonLabels;
    wxBitmap icon;
    wxPanel* iconPanel = nullptr;
    wxStaticText* messageText = nullptr;
    wxGradientButton* firstButton = nullptr;
    wxGradientButton* secondButton = nullptr;
    wxGradientButton* cancelButton = nullptr;

    wxDECLARE_DYNAMIC_CLASS(wxMessageDialogEx);
    wxDECLARE_EVENT_TABLE();
};
