#pragma once

// A desktop with a window manager (openbox) and a system tray (trayer) on the
// X server of DISPLAY, for the tests that need what only those give: real
// minimising, a title bar, focus rules and a place for the tray icon. Both
// programs are started here, end with this object (or with the test
// process), and write what they say into a log file of the test. The X
// requests go through a connection of this object's own, which only the
// thread that made the object uses. Header-only; the includer links Xlib.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/IgnoredXErrors.h"

namespace qv::test {

// A window as the X server sees it.
struct ScreenWindow {
    ::Window id = 0;
    int left = 0;  // on the screen
    int top = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
    bool overrideRedirect = false;

    int centreX() const { return left + width / 2; }
    int centreY() const { return top + height / 2; }
};

class ManagedDesktop {
public:
    ManagedDesktop() : xDisplay(XOpenDisplay(nullptr)) {}
    ~ManagedDesktop() {
        stopProgram(trayPid);
        stopProgram(managerPid);
        if (xDisplay != nullptr) XCloseDisplay(xDisplay);
    }
    ManagedDesktop(const ManagedDesktop&) = delete;
    ManagedDesktop& operator=(const ManagedDesktop&) = delete;

    Display* display() const { return xDisplay; }

    // Starts openbox and waits until it manages the screen; false with the
    // reason when it does not come up in time.
    bool startWindowManager(const std::filesystem::path& log, std::chrono::milliseconds timeout, std::string& error) {
        if (xDisplay == nullptr) {
            error = "no X display";
            return false;
        }
        managerPid = startProgram({"openbox", "--sm-disable"}, log);
        if (managerPid <= 0) {
            error = "cannot start openbox (is the openbox package installed?)";
            return false;
        }
        if (!waitUntil([&] { return windowManagerRuns(); }, timeout)) {
            error = "openbox did not take the screen";
            return false;
        }
        return true;
    }

    // Starts trayer as a small tray at the top right of the screen and waits
    // until it owns the tray selection.
    bool startTray(const std::filesystem::path& log, std::chrono::milliseconds timeout, std::string& error) {
        trayPid = startProgram({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                                "24", "--SetDockType", "true", "--SetPartialStrut", "false", "--expand", "false"},
                               log);
        if (trayPid <= 0) {
            error = "cannot start trayer (is the trayer package installed?)";
            return false;
        }
        const Atom selection = XInternAtom(xDisplay, "_NET_SYSTEM_TRAY_S0", False);
        if (!waitUntil([&] { return XGetSelectionOwner(xDisplay, selection) != None; }, timeout)) {
            error = "trayer did not take the tray selection";
            return false;
        }
        return true;
    }

    // The window manager still runs and has named itself on the root window.
    bool windowManagerRuns() {
        const IgnoredXErrors ignore(xDisplay);
        const std::optional<unsigned long> check =
            windowProperty(DefaultRootWindow(xDisplay), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        return check.has_value() && *check != 0;
    }

    // Where a window is and whether it shows.
    std::optional<ScreenWindow> describe(::Window window) {
        const IgnoredXErrors ignore(xDisplay);
        XSync(xDisplay, False);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(xDisplay, window, &attributes) == 0) return std::nullopt;
        ScreenWindow out;
        out.id = window;
        ::Window child = 0;
        XTranslateCoordinates(xDisplay, window, DefaultRootWindow(xDisplay), 0, 0, &out.left, &out.top, &child);
        out.width = attributes.width;
        out.height = attributes.height;
        out.viewable = attributes.map_state == IsViewable;
        out.overrideRedirect = attributes.override_redirect != 0;
        return out;
    }

    // The ICCCM state the window manager gave a client window: 1 normal,
    // 3 iconic; 0 when it has none (withdrawn).
    long wmState(::Window window) {
        const IgnoredXErrors ignore(xDisplay);
        const Atom state = XInternAtom(xDisplay, "WM_STATE", False);
        return static_cast<long>(windowProperty(window, state, state).value_or(0));
    }

    // Asks the window manager to minimise a client window, as its minimise
    // button does.
    void minimise(::Window window) {
        const IgnoredXErrors ignore(xDisplay);
        XIconifyWindow(xDisplay, window, DefaultScreen(xDisplay));
        XSync(xDisplay, False);
    }

    // A round trip through the window manager: it has handled everything
    // the X server sent it before this call when the call returns true.
    bool syncWithWindowManager(std::chrono::milliseconds timeout) {
        const IgnoredXErrors ignore(xDisplay);
        const ::Window probe = XCreateSimpleWindow(xDisplay, DefaultRootWindow(xDisplay), 0, 0, 1, 1, 0, 0, 0);
        const Atom extents = XInternAtom(xDisplay, "_NET_FRAME_EXTENTS", False);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = probe;
        event.xclient.message_type = XInternAtom(xDisplay, "_NET_REQUEST_FRAME_EXTENTS", False);
        event.xclient.format = 32;
        XSendEvent(xDisplay, DefaultRootWindow(xDisplay), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XSync(xDisplay, False);
        const bool answered = waitUntil(
            [&] {
                Atom type = None;
                int format = 0;
                unsigned long count = 0, remaining = 0;
                unsigned char* data = nullptr;
                const bool set = XGetWindowProperty(xDisplay, probe, extents, 0, 4, False, AnyPropertyType, &type,
                                                    &format, &count, &remaining, &data) == Success &&
                                 type != None;
                if (data != nullptr) XFree(data);
                return set;
            },
            timeout);
        XDestroyWindow(xDisplay, probe);
        XSync(xDisplay, False);
        return answered;
    }

    // Every window on the screen below the root, depth first.
    std::vector<ScreenWindow> allWindows() {
        std::vector<ScreenWindow> out;
        const IgnoredXErrors ignore(xDisplay);
        XSync(xDisplay, False);
        collect(DefaultRootWindow(xDisplay), out);
        return out;
    }

    // The windows directly below the root that are shown and bypass the
    // window manager (menus, tool tips) and have the given window type.
    std::vector<ScreenWindow> shownPopups(const char* windowType) {
        std::vector<ScreenWindow> out;
        const IgnoredXErrors ignore(xDisplay);
        XSync(xDisplay, False);
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(xDisplay, DefaultRootWindow(xDisplay), &root, &parent, &children, &count) == 0) return out;
        const Atom wanted = XInternAtom(xDisplay, windowType, False);
        for (unsigned i = 0; i < count; ++i) {
            const std::optional<ScreenWindow> window = describe(children[i]);
            if (!window || !window->viewable || !window->overrideRedirect) continue;
            const Atom typeAtom = XInternAtom(xDisplay, "_NET_WM_WINDOW_TYPE", False);
            if (windowProperty(children[i], typeAtom, XA_ATOM).value_or(0) == wanted) out.push_back(*window);
        }
        if (children != nullptr) XFree(children);
        return out;
    }

    // The icon a program has put into the tray: the shown window inside
    // trayer's that is no larger than an icon. Empty until one is embedded.
    std::optional<ScreenWindow> trayIcon() {
        const IgnoredXErrors ignore(xDisplay);
        XSync(xDisplay, False);
        const std::optional<::Window> panel = findByClass(DefaultRootWindow(xDisplay), "trayer");
        if (!panel) return std::nullopt;
        std::vector<ScreenWindow> inside;
        collect(*panel, inside);
        for (const ScreenWindow& window : inside) {
            if (window.viewable && window.width >= 8 && window.height >= 8 && window.width <= 32 &&
                window.height <= 32 && window.id != *panel) {
                return window;
            }
        }
        return std::nullopt;
    }

    // Polls a condition every few milliseconds until it holds or the time is
    // up; its last value.
    static bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (condition()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    static pid_t startProgram(const std::vector<std::string>& arguments, const std::filesystem::path& log) {
        std::vector<std::string> text = arguments;
        std::vector<char*> argv;
        for (std::string& argument : text) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(125);
            const int devNull = ::open("/dev/null", O_RDONLY);
            if (devNull >= 0) ::dup2(devNull, 0);
            if (output >= 0) {
                ::dup2(output, 1);
                ::dup2(output, 2);
            }
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        if (output >= 0) ::close(output);
        return pid;
    }

    static void stopProgram(pid_t& pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        pid = -1;
    }

    std::optional<unsigned long> windowProperty(::Window window, const char* name, Atom type) {
        return windowProperty(window, XInternAtom(xDisplay, name, False), type);
    }

    std::optional<unsigned long> windowProperty(::Window window, Atom property, Atom type) {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::optional<unsigned long> value;
        if (XGetWindowProperty(xDisplay, window, property, 0, 1, False, type, &actualType, &format, &count, &remaining,
                               &data) == Success &&
            data != nullptr && format == 32 && count >= 1) {
            value = *reinterpret_cast<unsigned long*>(data);
        }
        if (data != nullptr) XFree(data);
        return value;
    }

    std::optional<::Window> findByClass(::Window window, const char* wanted) {
        XClassHint hint{};
        if (XGetClassHint(xDisplay, window, &hint) != 0) {
            const bool match = (hint.res_name != nullptr && std::strcmp(hint.res_name, wanted) == 0) ||
                               (hint.res_class != nullptr && std::strcmp(hint.res_class, wanted) == 0);
            if (hint.res_name != nullptr) XFree(hint.res_name);
            if (hint.res_class != nullptr) XFree(hint.res_class);
            if (match) return window;
        }
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(xDisplay, window, &root, &parent, &children, &count) == 0) return std::nullopt;
        std::optional<::Window> found;
        for (unsigned i = 0; i < count && !found; ++i) found = findByClass(children[i], wanted);
        if (children != nullptr) XFree(children);
        return found;
    }

    void collect(::Window window, std::vector<ScreenWindow>& out) {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(xDisplay, window, &root, &parent, &children, &count) == 0) return;
        for (unsigned i = 0; i < count; ++i) {
            if (const std::optional<ScreenWindow> child = describe(children[i])) out.push_back(*child);
            collect(children[i], out);
        }
        if (children != nullptr) XFree(children);
    }

    Display* xDisplay;
    pid_t managerPid = -1;
    pid_t trayPid = -1;
};

}  // namespace qv::test
