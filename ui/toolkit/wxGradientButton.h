#pragma once

#include <array>
#include <functional>

#include <wx/window.h>

#include "ui/toolkit/ButtonState.h"
#include "ui/toolkit/ButtonStateStyle.h"
#include "ui/toolkit/Theme.h"

class wxGraphicsContext;

// The program's push button: an owner-drawn window with rounded corners, a
// vertical gradient, a highlight band under the top edge, a border and a
// centred label with a soft shadow, coloured from a theme per state. A click,
// or Space or Enter while it has the focus, sends wxEVT_BUTTON with the
// button's id, so owners bind it like a native button. Sizes and offsets are
// in pixels (FromDIP where a size is given in DIPs). GUI thread only.
class wxGradientButton : public wxWindow {
public:
    // theme must not be null; the button copies its colours and keeps no
    // pointer to it.
    wxGradientButton(wxWindow* parent, wxWindowID id, const wxString& label, Theme* theme,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    ~wxGradientButton() override;

    // Fills the five state styles from the theme's button colours; no repaint.
    void applyTheme(const Theme& theme);
    // applyTheme and a full repaint, for owners that re-colour.
    void setTheme(Theme* theme);
    // Paints what lies behind the rounded shape: called with the paint DC,
    // its origin moved so that it draws in the parent's client coordinates,
    // and the parent's client rectangle.
    void setBackgroundPainter(std::function<void(wxDC&, const wxRect&)> painter);
    void grabFocus();

    // The label is stored and repainted; the minimum size stays as it was.
    void SetLabel(const wxString& text) override;
    wxString GetLabel() const override;
    // Repaints at once in the new look.
    bool Enable(bool enable = true) override;

    void setNormalStyle(const ButtonStateStyle& style);
    void setHoverStyle(const ButtonStateStyle& style);
    void setPressedStyle(const ButtonStateStyle& style);
    void setDisabledStyle(const ButtonStateStyle& style);
    void setFocusedHoverStyle(const ButtonStateStyle& style);
    // The per-state setters ignore a state index outside 0 to 4.
    void setStateGradient(int state, const wxColour& top, const wxColour& bottom);
    void setStateBorderColour(int state, const wxColour& colour);
    void setStateTextColour(int state, const wxColour& colour);
    void setCornerRadius(int radius);
    // These three set the field in all five styles.
    void setBorderWidth(int width);
    void setHighlightSize(int size);
    void setHorizontalGradient(int horizontal);

    // The state the next paint draws: Disabled, else Pressed, else
    // FocusedHover, else Hover, else Normal.
    ButtonState drawnState() const;
    // The style of one state.
    const ButtonStateStyle& stateStyle(ButtonState state) const;
    // Paints the whole button on dc exactly as its paint handler does.
    void render(wxDC& dc);

protected:
    wxSize DoGetBestSize() const override;

private:
    void setStyle(ButtonState state, const ButtonStateStyle& style);
    void paintBackground(wxDC& dc);
    void paintWithGraphics(wxGraphicsContext& gc, const ButtonStateStyle& s);
    void paintWithoutGraphics(wxDC& dc, const ButtonStateStyle& s);
    void sendClick();

    void onPaint(wxPaintEvent& event);
    void onEnter(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onKillFocus(wxFocusEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onEraseBackground(wxEraseEvent& event);

    wxString label;
    bool pressed;
    bool hover;
    bool focused;
    int cornerRadius;
    std::function<void(wxDC&, const wxRect&)> backgroundPainter;
    std::array<ButtonStateStyle, 5> styles;

    wxDECLARE_EVENT_TABLE();
};
