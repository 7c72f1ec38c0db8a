#pragma once

// A person's keyboard and pointer on the X server of DISPLAY, through the
// XTest extension: the events are the server's own, exactly as a real
// keyboard and mouse make them, so the program under test cannot tell them
// apart. With no window manager, giving a window the keyboard focus is done
// here too. Header-only; the includer links Xlib and Xtst.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "tests/app/IgnoredXErrors.h"

namespace qv::test {

class DesktopInput {
public:
    DesktopInput() : xDisplay(XOpenDisplay(nullptr)) {
        int event = 0, error = 0, major = 0, minor = 0;
        connected = xDisplay != nullptr && XTestQueryExtension(xDisplay, &event, &error, &major, &minor);
    }
    ~DesktopInput() {
        if (xDisplay != nullptr) XCloseDisplay(xDisplay);
    }
    DesktopInput(const DesktopInput&) = delete;
    DesktopInput& operator=(const DesktopInput&) = delete;

    bool ok() const { return connected; }

    // What a window manager does when the user picks a window: raised, and
    // the keyboard's focus. The pointer moves into it, so that nothing
    // under the pointer elsewhere takes the keys.
    void focus(::Window window) {
        const IgnoredXErrors ignore(xDisplay);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(xDisplay, window, &attributes) == 0) return;
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(xDisplay, window, DefaultRootWindow(xDisplay), 0, 0, &x, &y, &child);
        XRaiseWindow(xDisplay, window);
        XTestFakeMotionEvent(xDisplay, -1, x + attributes.width / 2, y + 4, CurrentTime);
        XSetInputFocus(xDisplay, window, RevertToParent, CurrentTime);
        XSync(xDisplay, False);
    }

    // The window that has the keyboard focus now.
    ::Window focused() {
        ::Window window = 0;
        int revert = 0;
        XGetInputFocus(xDisplay, &window, &revert);
        return window;
    }

    // One key stroke, with modifier keysyms held down around it
    // (XK_Control_L, XK_Shift_L, XK_Alt_L).
    void press(KeySym key, const std::vector<KeySym>& modifiers = {}) {
        for (const KeySym modifier : modifiers) keyEvent(modifier, true);
        keyEvent(key, true);
        keyEvent(key, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) keyEvent(*it, false);
        XSync(xDisplay, False);
    }

    // Types printable ASCII text key by key, with shift where the keyboard
    // map puts a character on the shifted level.
    void type(const std::string& text) {
        for (const char c : text) {
            const KeySym symbol = static_cast<unsigned char>(c);
            const KeyCode code = XKeysymToKeycode(xDisplay, symbol);
            if (code == 0) continue;
            const bool shifted = XkbKeycodeToKeysym(xDisplay, code, 0, 0) != symbol &&
                                 XkbKeycodeToKeysym(xDisplay, code, 0, 1) == symbol;
            if (shifted) keyEvent(XK_Shift_L, true);
            XTestFakeKeyEvent(xDisplay, code, True, CurrentTime);
            XTestFakeKeyEvent(xDisplay, code, False, CurrentTime);
            if (shifted) keyEvent(XK_Shift_L, false);
        }
        XSync(xDisplay, False);
    }

    // Moves the pointer to a point of the screen.
    void moveTo(int x, int y) {
        XTestFakeMotionEvent(xDisplay, -1, x, y, CurrentTime);
        XSync(xDisplay, False);
    }

    // A left click at a point of the screen.
    void click(int x, int y) {
        XTestFakeMotionEvent(xDisplay, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(xDisplay, 1, True, CurrentTime);
        XTestFakeButtonEvent(xDisplay, 1, False, CurrentTime);
        XSync(xDisplay, False);
    }

private:
    void keyEvent(KeySym symbol, bool down) {
        const KeyCode code = XKeysymToKeycode(xDisplay, symbol);
        if (code != 0) XTestFakeKeyEvent(xDisplay, code, down ? True : False, CurrentTime);
    }

    Display* xDisplay;
    bool connected = false;
};

}  // namespace qv::test
