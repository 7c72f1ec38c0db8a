#include "ui/toolkit/wxBeveledPanel.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace {

// Fills one pixel-exact run of pixels. Line drawing on GTK is anti-aliased
// and covers its end points by halves, so the bevel edges are filled as
// one-pixel-wide rectangles instead.
void fillRun(wxDC& dc, int x, int y, int width, int height) {
    if (width > 0 && height > 0) dc.DrawRectangle(x, y, width, height);
}

// The light edges are the left column from the bottom row but one up to the
// top and the top row up to the right column but one; the dark edges are the
// bottom row up to the right column but one and the whole right column. So
// the top-left corner pixel is light and the other three corners dark.
void drawBevel(wxDC& dc, const wxRect& rect, const BevelStyle& bevel) {
    const int left = rect.x;
    const int top = rect.y;
    const int right = rect.x + rect.width - 1;
    const int bottom = rect.y + rect.height - 1;
    if (right < left || bottom < top) return;

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(bevel.light));
    fillRun(dc, left, top, 1, bottom - top);
    fillRun(dc, left, top, right - left, 1);
    dc.SetBrush(wxBrush(bevel.dark));
    fillRun(dc, left, bottom, right - left, 1);
    fillRun(dc, right, top, 1, bottom - top + 1);
}

}  // namespace

wxBEGIN_EVENT_TABLE(wxBeveledPanel, wxPanel)
    EVT_PAINT(wxBeveledPanel::onPaint)
    EVT_SYS_COLOUR_CHANGED(wxBeveledPanel::onSysColourChanged)
wxEND_EVENT_TABLE()

wxBeveledPanel::wxBeveledPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int outerStyle,
                               int innerStyle)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE, "panel"), customBackground(false) {
    outer.style = outerStyle;
    inner.style = innerStyle;
    applyDefaultBackground();
}

wxBeveledPanel::~wxBeveledPanel() = default;

bool wxBeveledPanel::SetBackgroundColour(const wxColour& colour) {
    customBackground = true;
    return wxPanel::SetBackgroundColour(colour);
}

void wxBeveledPanel::applyDefaultBackground() {
    if (customBackground) return;
    wxPanel::SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

void wxBeveledPanel::render(wxDC& dc) {
    wxRect rect = GetClientRect();

    wxColour colour = GetBackgroundColour();
    if (!colour.IsOk()) colour = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(rect);

    outer.refreshColours();
    if (outer.style != 0) drawBevel(dc, rect, outer);
    rect.Deflate(1);
    inner.refreshColours();
    if (inner.style != 0) drawBevel(dc, rect, inner);
}

void wxBeveledPanel::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    render(dc);
}

void wxBeveledPanel::onSysColourChanged(wxSysColourChangedEvent& event) {
    applyDefaultBackground();
    Refresh(true);
    event.Skip();
}
