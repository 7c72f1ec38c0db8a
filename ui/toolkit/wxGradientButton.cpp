#include "ui/toolkit/wxGradientButton.h"

#include <algorithm>
#include <numbers>

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include "ui/toolkit/colour_functions.h"

namespace {

const wxColour white(255, 255, 255);
const wxColour black(0, 0, 0);

// The cast keeps only the low eight bits, so alpha must already lie in 0 to 255.
wxColour withAlpha(const wxColour& c, int alpha) {
    return wxColour(c.Red(), c.Green(), c.Blue(), static_cast<unsigned char>(alpha));
}

double degrees(double value) { return value * std::numbers::pi / 180.0; }

// The rounded rectangle of the button's border and fill: straight edges
// joined by quarter circles of radius q, every arc clockwise on the screen.
wxGraphicsPath roundedRectangle(wxGraphicsContext& gc, double x, double y, double w, double h, double q) {
    wxGraphicsPath path = gc.CreatePath();
    path.MoveToPoint(x + q, y);
    path.AddLineToPoint(x + w - q, y);
    path.AddArc(x + w - q, y + q, q, degrees(-90), degrees(0), true);
    path.AddLineToPoint(x + w, y + h - q);
    path.AddArc(x + w - q, y + h - q, q, degrees(0), degrees(90), true);
    path.AddLineToPoint(x + q, y + h);
    path.AddArc(x + q, y + h - q, q, degrees(90), degrees(180), true);
    path.AddLineToPoint(x, y + q);
    path.AddArc(x + q, y + q, q, degrees(180), degrees(270), true);
    path.CloseSubpath();
    return path;
}

wxGraphicsPath plainRectangle(wxGraphicsContext& gc, double x, double y, double w, double h) {
    wxGraphicsPath path = gc.CreatePath();
    path.AddRectangle(x, y, w, h);
    return path;
}

// The label's shadow: dark under a light label, light under a dark one.
wxColour shadowColour(const wxColour& text) {
    // The weights add up to 1000, so the result stays within 0 to 255. Pure red gives 299 * 255 /
    // 1000 = 76 and gets the light shadow; pure green gives 149 and gets the dark one.
    const int brightness = (299 * text.Red() + 587 * text.Green() + 114 * text.Blue()) / 1000;
    return brightness >= 128 ? wxColour(0, 0, 0, 100) : wxColour(255, 255, 255, 128);
}

bool isPressKey(int code) { return code == WXK_SPACE || code == WXK_RETURN; }

}  // namespace

wxBEGIN_EVENT_TABLE(wxGradientButton, wxWindow)
    EVT_PAINT(wxGradientButton::onPaint)
    EVT_ENTER_WINDOW(wxGradientButton::onEnter)
    EVT_LEAVE_WINDOW(wxGradientButton::onLeave)
    EVT_LEFT_DOWN(wxGradientButton::onLeftDown)
    EVT_LEFT_UP(wxGradientButton::onLeftUp)
    EVT_MOUSE_CAPTURE_LOST(wxGradientButton::onCaptureLost)
    EVT_SET_FOCUS(wxGradientButton::onSetFocus)
    EVT_KILL_FOCUS(wxGradientButton::onKillFocus)
    EVT_KEY_DOWN(wxGradientButton::onKeyDown)
    EVT_KEY_UP(wxGradientButton::onKeyUp)
    EVT_ERASE_BACKGROUND(wxGradientButton::onEraseBackground)
wxEND_EVENT_TABLE()

wxGradientButton::wxGradientButton(wxWindow* parent, wxWindowID id, const wxString& label, Theme* theme,
                                   const wxPoint& pos, const wxSize& size, long style)
    : wxWindow(parent, id, pos, size, style | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE, "panel"),
      label(label),
      pressed(false),
      hover(false),
      focused(false),
      cornerRadius(6) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    applyTheme(*theme);
    SetMinSize(GetBestSize());
}

wxGradientButton::~wxGradientButton() = default;

void wxGradientButton::applyTheme(const Theme& theme) {
    const wxColour c0 = theme.getButtonFace();
    const wxColour c1 = theme.getButtonLight();
    const wxColour c2 = theme.getButtonBorder();
    const wxColour c3 = theme.getButtonText();
    const wxColour c4 = theme.getDisabledText();
    const wxColour c5 = theme.getAccent();
    auto make = [](const wxColour& top, const wxColour& bottom, const wxColour& border, int highlightAlpha,
                   const wxColour& text, int borderWidth, int highlightSize) {
        ButtonStateStyle s;
        s.gradientTop = top;
        s.gradientBottom = bottom;
        s.border = border;
        s.highlight = withAlpha(white, highlightAlpha);
        s.text = text;
        s.borderWidth = borderWidth;
        s.highlightSize = highlightSize;
        s.horizontalGradient = 0;
        return s;
    };
    styles[static_cast<int>(ButtonState::Normal)] = make(blend(c1, white, 0.8), blend(c0, c2, 0.3), c2, 80, c3, 1, 2);
    styles[static_cast<int>(ButtonState::Hover)] = make(blend(c1, white, 0.2), c0, c5, 120, c3, 1, 2);
    styles[static_cast<int>(ButtonState::Pressed)] = make(c0, c1, blend(c2, black, 0.2), 40, c3, 2, 2);
    styles[static_cast<int>(ButtonState::Disabled)] = make(blend(c1, white, 0.5), c0, blend(c2, c0, 0.5), 20, c4, 1, 0);
    styles[static_cast<int>(ButtonState::FocusedHover)] = make(c1, c0, c5, 100, c3, 2, 2);
}

void wxGradientButton::setTheme(Theme* theme) {
    applyTheme(*theme);
    Refresh();
}

// An empty function switches back to filling with the parent's background colour.
void wxGradientButton::setBackgroundPainter(std::function<void(wxDC&, const wxRect&)> painter) {
    backgroundPainter = std::move(painter);
    Refresh();
}

void wxGradientButton::grabFocus() { SetFocus(); }

// The text is kept in the button's own field and not handed to wxWindow; GetLabel, the best size
// and the painting all read that field.
void wxGradientButton::SetLabel(const wxString& text) {
    label = text;
    Refresh();
}

wxString wxGradientButton::GetLabel() const { return label; }

bool wxGradientButton::Enable(bool enable) {
    // A disabled window gets no mouse events, so a press in progress would
    // keep the mouse captured for good: end it here.
    if (!enable) {
        if (HasCapture()) ReleaseMouse();
        pressed = false;
    }
    const bool changed = wxWindow::Enable(enable);
    Refresh();
    // Refresh only marks the window as dirty. Update paints it before this call returns, so the
    // new look shows even if the caller goes on to block the event loop.
    Update();
    return changed;
}

wxSize wxGradientButton::DoGetBestSize() const {
    wxClientDC dc(const_cast<wxGradientButton*>(this));
    dc.SetFont(GetFont());
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(label, &w, &h);
    // At 100% scaling a label of 40 by 16 pixels needs 40 + 30 = 70, which the minimum raises to
    // 90, and a height of 16 + 12 = 28.
    const int width = std::max(w + 2 * FromDIP(15), FromDIP(90));
    const int height = h + 2 * FromDIP(6);
    return wxSize(width, height);
}

// The enum value is used directly as the array index, so ButtonState values must stay within 0 to
// 4.
void wxGradientButton::setStyle(ButtonState state, const ButtonStateStyle& style) {
    styles[static_cast<int>(state)] = style;
    Refresh();
}

void wxGradientButton::setNormalStyle(const ButtonStateStyle& style) { setStyle(ButtonState::Normal, style); }
void wxGradientButton::setHoverStyle(const ButtonStateStyle& style) { setStyle(ButtonState::Hover, style); }
void wxGradientButton::setPressedStyle(const ButtonStateStyle& style) { setStyle(ButtonState::Pressed, style); }
void wxGradientButton::setDisabledStyle(const ButtonStateStyle& style) { setStyle(ButtonState::Disabled, style); }
void wxGradientButton::setFocusedHoverStyle(const ButtonStateStyle& style) {
    setStyle(ButtonState::FocusedHover, style);
}

// state is the same index that a ButtonState converts to. It arrives as a plain int, hence the
// range check before the array is touched.
void wxGradientButton::setStateGradient(int state, const wxColour& top, const wxColour& bottom) {
    if (state < 0 || state > 4) return;
    styles[state].gradientTop = top;
    styles[state].gradientBottom = bottom;
    Refresh();
}

void wxGradientButton::setStateBorderColour(int state, const wxColour& colour) {
    if (state < 0 || state > 4) return;
    styles[state].border = colour;
    Refresh();
}

void wxGradientButton::setStateTextColour(int state, const wxColour& colour) {
    if (state < 0 || state > 4) return;
    styles[state].text = colour;
    Refresh();
}

// One radius serves all states. With 0 or less paintWithGraphics draws square corners;
// paintWithoutGraphics has square corners whatever the value.
void wxGradientButton::setCornerRadius(int radius) {
    cornerRadius = radius;
    Refresh();
}

// A width of 0 leaves the border out, and the highlight and fill move outwards into its space.
void wxGradientButton::setBorderWidth(int width) {
    for (ButtonStateStyle& s : styles) s.borderWidth = width;
    Refresh();
}

void wxGradientButton::setHighlightSize(int size) {
    for (ButtonStateStyle& s : styles) s.highlightSize = size;
    Refresh();
}

void wxGradientButton::setHorizontalGradient(int horizontal) {
    for (ButtonStateStyle& s : styles) s.horizontalGradient = horizontal;
    Refresh();
}

// Focus alone is no state of its own: a focused button without the pointer over it draws as
// Normal, and render marks the focus with a dotted rectangle.
ButtonState wxGradientButton::drawnState() const {
    if (!IsEnabled()) return ButtonState::Disabled;
    if (pressed) return ButtonState::Pressed;
    if (focused && hover) return ButtonState::FocusedHover;
    if (hover) return ButtonState::Hover;
    return ButtonState::Normal;
}

const ButtonStateStyle& wxGradientButton::stateStyle(ButtonState state) const {
    return styles[static_cast<int>(state)];
}

void wxGradientButton::paintBackground(wxDC& dc) {
    wxWindow* parent = GetParent();
    if (backgroundPainter && parent != nullptr) {
        const wxPoint origin = dc.GetDeviceOrigin();
        const wxPoint position = GetPosition();
        // Moves the origin so that the parent's (0, 0) lies up and left of the button. For a
        // button at (30, 10) and an origin of (0, 0) the painter starts at (-30, -10), so the
        // piece that shows in the window is the one behind the button.
        dc.SetDeviceOrigin(origin.x - position.x, origin.y - position.y);
        backgroundPainter(dc, parent->GetClientRect());
        // The rest of render draws in the button's own coordinates, so the origin must be put
        // back.
        dc.SetDeviceOrigin(origin.x, origin.y);
        return;
    }
    wxColour colour = parent != nullptr ? parent->GetBackgroundColour() : GetBackgroundColour();
    if (!colour.IsOk()) colour = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
}

void wxGradientButton::paintWithGraphics(wxGraphicsContext& gc, const ButtonStateStyle& s) {
    const wxRect r = GetClientRect();
    const int bw = s.borderWidth;
    const int hs = s.highlightSize;

    if (hs > 0) {
        const wxRect h = r.Deflate(bw, bw);
        const double left = h.x;
        const double top = h.y;
        const double right = h.x + h.width - 1;
        for (int i = 0; i < hs; ++i) {
            const int alpha = static_cast<int>(s.highlight.Alpha() * (1.0 - static_cast<double>(i) / hs));
            gc.SetPen(wxPen(withAlpha(s.highlight, alpha), 1, wxPENSTYLE_SOLID));
            gc.StrokeLine(left + i + 0.5, top + i + 0.5, right - (i + 0.5), top + i + 0.5);
        }
    }

    wxRect f = r.Deflate(bw + hs, bw + hs);
    f.height += 1;
    const int fillRadius = std::max(cornerRadius - bw - hs, 0);
    const wxGraphicsPath fill = fillRadius > 0 ? roundedRectangle(gc, f.x, f.y, f.width, f.height, fillRadius)
                                               : plainRectangle(gc, f.x, f.y, f.width, f.height);
    const double endX = s.horizontalGradient != 0 ? f.x + f.width : f.x;
    const double endY = s.horizontalGradient != 0 ? f.y : f.y + f.height;
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(gc.CreateLinearGradientBrush(f.x, f.y, endX, endY, s.gradientTop, s.gradientBottom));
    gc.FillPath(fill, wxODDEVEN_RULE);

    if (bw > 0) {
        const double x = r.x + bw, y = r.y + bw, w = r.width - 2 * bw, h = r.height - 2 * bw;
        const wxGraphicsPath border =
            cornerRadius > 0 ? roundedRectangle(gc, x, y, w, h, cornerRadius) : plainRectangle(gc, x, y, w, h);
        gc.SetBrush(*wxTRANSPARENT_BRUSH);
        gc.SetPen(wxPen(s.border, bw, wxPENSTYLE_SOLID));
        gc.StrokePath(border);
    }
}

void wxGradientButton::paintWithoutGraphics(wxDC& dc, const ButtonStateStyle& s) {
    const wxRect r = GetClientRect();
    const int bw = s.borderWidth;
    const int hs = s.highlightSize;

    if (hs > 0) {
        const wxRect h = r.Deflate(bw, bw);
        const int left = h.x, top = h.y, right = h.x + h.width - 1;
        for (int i = 0; i < hs; ++i) {
            const int alpha = static_cast<int>(76.5 * (1.0 - static_cast<double>(i) / hs));
            dc.SetPen(wxPen(withAlpha(white, alpha), 1));
            dc.DrawLine(left + i, top + i, right - i, top + i);
        }
    }

    wxRect f = r.Deflate(bw + hs, bw + hs);
    f.height += 1;
    dc.GradientFillLinear(f, s.gradientTop, s.gradientBottom, s.horizontalGradient != 0 ? wxRIGHT : wxDOWN);

    if (bw > 0) {
        dc.SetPen(wxPen(s.border, bw));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(r);
    }
}

void wxGradientButton::render(wxDC& dc) {
    const ButtonStateStyle& s = styles[static_cast<int>(drawnState())];
    const wxRect r = GetClientRect();

    paintBackground(dc);

    auto drawLabel = [&](wxDC& target) {
        target.SetFont(GetFont());
        wxCoord tw = 0, th = 0;
        target.GetTextExtent(label, &tw, &th);
        int lx = r.x + (r.width - tw) / 2;
        int ly = r.y + (r.height - th) / 2;
        // A pressed label moves one pixel right and down, so that the button seems to sink.
        if (pressed) {
            ++lx;
            ++ly;
        }
        target.SetTextForeground(shadowColour(s.text));
        // The shadow goes first, two pixels lower, so that the label covers it where they overlap.
        target.DrawText(label, lx, ly + 2);
        target.SetTextForeground(s.text);
        target.DrawText(label, lx, ly);
    };

    if (wxGraphicsContext* gc = wxGraphicsContext::CreateFromUnknownDC(dc)) {
        // gdc takes ownership of gc and deletes it at the end of this block, so gc must not be
        // deleted here or used later. Its drawing is then complete before the focus rectangle goes
        // onto dc itself.
        wxGCDC gdc(gc);
        paintWithGraphics(*gc, s);
        drawLabel(gdc);
    } else {
        paintWithoutGraphics(dc, s);
        drawLabel(dc);
    }

    if (focused && !pressed) {
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(r.Deflate(4, 4));
    }
}

// The handlers run before ProcessWindowEvent returns and may even destroy the button, so callers
// send the click as their last step and touch no member after it. As a command event it also
// travels up to the parents.
void wxGradientButton::sendClick() {
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
}

void wxGradientButton::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    render(dc);
}

void wxGradientButton::onEnter(wxMouseEvent&) {
    if (!IsEnabled()) return;
    hover = true;
    Refresh();
}

void wxGradientButton::onLeave(wxMouseEvent&) {
    if (!IsEnabled()) return;
    hover = false;
    // Leaving drops the press, so a release that follows finds pressed false and sends no click.
    // The capture is left for onLeftUp to release.
    pressed = false;
    Refresh();
}

void wxGradientButton::onLeftDown(wxMouseEvent& event) {
    if (!IsEnabled()) return;
    pressed = true;
    SetFocus();
    // With the capture the release arrives here even when the pointer is outside the window by
    // then. The check avoids capturing a second time, which would need a second release.
    if (!HasCapture()) CaptureMouse();
    Refresh();
    event.Skip();
}

void wxGradientButton::onLeftUp(wxMouseEvent& event) {
    if (!IsEnabled()) return;
    // The old value is saved because the state is reset and the mouse released before the click
    // goes out: a click handler may open a dialog, which must not start with the mouse still
    // captured.
    const bool wasPressed = pressed;
    pressed = false;
    if (HasCapture()) ReleaseMouse();
    Refresh();
    // A captured release can come from outside the window, and letting go there cancels the click.
    if (wasPressed && GetClientRect().Contains(event.GetPosition())) sendClick();
}

// The system took the mouse away during a press (another grab, a window
// unmapped): the press ends without a click.
void wxGradientButton::onCaptureLost(wxMouseCaptureLostEvent&) {
    pressed = false;
    Refresh();
}

void wxGradientButton::onSetFocus(wxFocusEvent& event) {
    focused = true;
    Refresh();
    event.Skip();
}

void wxGradientButton::onKillFocus(wxFocusEvent& event) {
    focused = false;
    Refresh();
    event.Skip();
}

// Space and Enter are consumed, not skipped, so they get no further handling. The wxWANTS_CHARS
// style set in the constructor lets Enter reach the button instead of dialog navigation on
// Windows. Auto-repeat while a key is held just sets the flag again; the click comes once, from
// onKeyUp.
void wxGradientButton::onKeyDown(wxKeyEvent& event) {
    if (!IsEnabled() || !isPressKey(event.GetKeyCode())) {
        event.Skip();
        return;
    }
    pressed = true;
    Refresh();
}

void wxGradientButton::onKeyUp(wxKeyEvent& event) {
    if (!IsEnabled() || !isPressKey(event.GetKeyCode())) {
        event.Skip();
        return;
    }
    // The key went down while another window had the focus and came up here: no press began on
    // this button, so no click follows.
    if (!pressed) return;
    pressed = false;
    Refresh();
    sendClick();
}

// Handled with an empty body so that no default erase happens; render covers the whole client area
// itself.
void wxGradientButton::onEraseBackground(wxEraseEvent&) {}
