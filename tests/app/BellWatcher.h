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
    BellWatcher() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) return;
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!XkbQueryExtension(display_, &opcode, &eventBase_, &error, &major, &minor)) return;
        ok_ = XkbSelectEvents(display_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask) != False;
        XSync(display_, False);
    }
    ~BellWatcher() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    BellWatcher(const BellWatcher&) = delete;
    BellWatcher& operator=(const BellWatcher&) = delete;

    bool ok() const { return ok_; }

    // The bells rung since the watcher was made, counting those the server
    // has sent by now.
    std::size_t rings() {
        if (!ok_) return 0;
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == eventBase_ && reinterpret_cast<XkbAnyEvent*>(&event)->xkb_type == XkbBellNotify) {
                ++rings_;
            }
        }
        return rings_;
    }

private:
    Display* display_;
    int eventBase_ = 0;
    bool ok_ = false;
    std::size_t rings_ = 0;
};

}  // namespace qv::test
