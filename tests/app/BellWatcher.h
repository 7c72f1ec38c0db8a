#pragma once

// Hears the bell of the X server of DISPLAY: through a connection of its own
// it asks the keyboard extension for its bell notifications, which the
// server sends for every bell any client rings (also where no speaker is,
// as on Xvfb). Header-only; the includer links Xlib.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstddef>

namespace qv::test {

class BellWatcher {
public:
    BellWatcher() : xDisplay(XOpenDisplay(nullptr)) {
        if (xDisplay == nullptr) return;
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!XkbQueryExtension(xDisplay, &opcode, &xkbEventBase, &error, &major, &minor)) return;
        connected = XkbSelectEvents(xDisplay, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask) != False;
        XSync(xDisplay, False);
    }
    ~BellWatcher() {
        if (xDisplay != nullptr) XCloseDisplay(xDisplay);
    }
    BellWatcher(const BellWatcher&) = delete;
    BellWatcher& operator=(const BellWatcher&) = delete;

    bool ok() const { return connected; }

    // The bells rung since the watcher was made, counting those the server
    // has sent by now.
    std::size_t rings() {
        if (!connected) return 0;
        XSync(xDisplay, False);
        while (XPending(xDisplay) > 0) {
            XEvent event;
            XNextEvent(xDisplay, &event);
            if (event.type == xkbEventBase && reinterpret_cast<XkbAnyEvent*>(&event)->xkb_type == XkbBellNotify) {
                ++ringCount;
            }
        }
        return ringCount;
    }

private:
    Display* xDisplay;
    int xkbEventBase = 0;
    bool connected = false;
    std::size_t ringCount = 0;
};

}  // namespace qv::test
