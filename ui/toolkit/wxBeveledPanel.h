#pragma once

#include <wx/panel.h>

#include "ui/toolkit/BevelStyle.h"

// A container panel framed by up to two one-pixel bevels in the system's
// button colours: the outer bevel on the client rectangle, the inner one a
// pixel inside it. Raised puts the highlight on the top and left edges and
// the shadow on the bottom and right; sunken swaps them. Until the owner sets
// a background colour the panel follows the system button face. GUI thread
// only.
class wxBeveledPanel : public wxPanel {
public:
    // outerStyle and innerStyle: 0 none, 1 raised, 2 sunken. The styles are
    // fixed for the panel's life.
    wxBeveledPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int outerStyle,
                   int innerStyle);
    ~wxBeveledPanel() override;

    // An owner's colour: from now on the panel no longer follows the system
    // button face.
    bool SetBackgroundColour(const wxColour& colour) override;

    // Paints the whole panel (background and bevels) on dc, as its paint
    // handler does, with the current system colours.
    void render(wxDC& dc);

private:
    void applyDefaultBackground();
    void onPaint(wxPaintEvent& event);
    void onSysColourChanged(wxSysColourChangedEvent& event);

    BevelStyle inner;
    BevelStyle outer;
    bool customBackground;

    wxDECLARE_EVENT_TABLE();
};
