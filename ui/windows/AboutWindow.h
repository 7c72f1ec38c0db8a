#pragma once

#include <memory>

#include <wx/dialog.h>

class DesktopServices;
class ThemeManager;
class wxGradientButton;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxStaticText;

// The modal about box: the application picture, the headline, the version
// (qv::programVersion), a short description, a link to the program's web
// page (qv::programWebsiteUrl) and a close button that has the keyboard
// focus. The close button ends it with wxID_OK, the close box and Escape with
// wxID_CANCEL; the opener ignores the result. A click on the link opens the
// address through the desktop services, never through the link control
// itself. GUI thread only; built on the opener's stack.
class AboutWindow : public wxDialog {
public:
    // desktop: opens the link; null means systemDesktopServices().
    AboutWindow(wxWindow* parent, std::shared_ptr<ThemeManager> themes,
                std::shared_ptr<DesktopServices> desktop = nullptr);
    ~AboutWindow() override;

private:
    void buildControls();
    void onCloseButton(wxCommandEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onLinkClicked(wxHyperlinkEvent& event);

    std::shared_ptr<ThemeManager> themes;
    std::shared_ptr<DesktopServices> desktop;
    wxStaticText* headline = nullptr;
    wxStaticText* versionText = nullptr;
    wxHyperlinkCtrl* websiteLink = nullptr;
    wxGradientButton* closeButton = nullptr;
};
