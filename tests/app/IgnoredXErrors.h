#pragma once

// Windows come and go between two requests to the X server: while one of
// these lives, the errors about a window that has just gone are ignored
// instead of ending the process as Xlib's default handler does. Header-only;
// the includer links Xlib.

#include <X11/Xlib.h>

namespace qv::test {

class IgnoredXErrors {
public:
    explicit IgnoredXErrors(Display* display) : display(display), previous(XSetErrorHandler(ignore)) {}
    ~IgnoredXErrors() {
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    IgnoredXErrors(const IgnoredXErrors&) = delete;
    IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

private:
    static int ignore(Display*, XErrorEvent*) { return 0; }
    Display* display;
    XErrorHandler previous;
};

}  // namespace qv::test
