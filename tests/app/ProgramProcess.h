#pragma once

// Running the real program as a separate process, for the tests and the
// start-up benchmark: a private home for it, a network namespace of its own
// (its single-instance name then meets no other program's), its start and
// end, and its windows as the X server sees them. Header-only; the includer
// links Xlib and XTest.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <linux/magic.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/IgnoredXErrors.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/TestEnvironment.h"

extern char** environ;

namespace qv::test {

// The program under test: QV_PROGRAM as CTest passes it, else the build
// tree's app/quorvantile.
inline std::filesystem::path programPath() {
    if (const char* path = std::getenv("QV_PROGRAM"); path != nullptr && *path != '\0') return path;
    if (const char* build = std::getenv("QV_BINARY_DIR"); build != nullptr && *build != '\0') {
        return std::filesystem::path(build) / "app" / "quorvantile";
    }
    return "quorvantile";
}

// A private folder (0700) on the memory file system of /dev/shm, removed
// with this object (kept when QV_KEEP_TEST_HOME is set); a folder under the
// test's own temporary folder where there is no such file system. The homes
// of the programs a test starts live here: a first start writes its new
// database with a few dozen synced writes before its window shows, and on a
// disk that the rest of a test run or a build keeps busy each sync can take
// a second or more, where memory takes none. Programs may not run from here
// (/dev/shm can be mounted without execution).
class MemoryFolder {
public:
    explicit MemoryFolder(const std::string& stem) {
        struct statfs info {};
        std::string pattern = "/dev/shm/qvtest-" + stem + "-XXXXXX";
        if (::statfs("/dev/shm", &info) == 0 && info.f_type == TMPFS_MAGIC && ::mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
            owned = true;
        } else {
            folder = makeTempDir(stem);
        }
    }
    ~MemoryFolder() {
        if (!owned || std::getenv("QV_KEEP_TEST_HOME") != nullptr) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
    bool owned = false;
};

// A fresh account for one program run: an empty home folder (no ~/.config,
// no ~/.local/share, no ~/.local/state, where the log goes) and a private
// runtime folder. The environment is this process's with the user's folders
// pointed here, the desktop's settings kept in memory and no session bus,
// then the extra variables a test sets (a private session bus, for one).
struct ProgramHome {
    std::filesystem::path root;
    std::filesystem::path home;
    std::filesystem::path runtime;
    std::map<std::string, std::string> extraVariables;

    explicit ProgramHome(const std::filesystem::path& folder)
        : root(folder), home(folder / "home"), runtime(folder / "rt") {
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        std::filesystem::create_directories(root / "tmp");
    }

    std::filesystem::path configFile() const { return home / ".config" / "quorvantile.conf"; }
    std::filesystem::path dataFolder() const { return home / ".local" / "share" / "quorvantile"; }
    std::filesystem::path databaseFile() const { return dataFolder() / "quorvantile.db"; }
    std::filesystem::path logFolder() const { return home / ".local" / "state" / "quorvantile"; }
    std::filesystem::path logFile() const { return logFolder() / "quorvantile.log"; }

    std::vector<std::string> environment() const {
        std::map<std::string, std::string> values;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const auto equals = text.find('=');
            if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
        }
        for (const char* gone : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                                 "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "GTK_THEME"}) {
            values.erase(gone);
        }
        values["HOME"] = home.string();
        values["XDG_RUNTIME_DIR"] = runtime.string();
        values["TMPDIR"] = (root / "tmp").string();
        values["GSETTINGS_BACKEND"] = "memory";
        values["NO_AT_BRIDGE"] = "1";
        values["GDK_BACKEND"] = "x11";
        for (const auto& [name, value] : extraVariables) values[name] = value;
        std::vector<std::string> out;
        for (const auto& [name, value] : values) out.push_back(name + "=" + value);
        return out;
    }
};

// A network namespace for the programs of one test. Abstract socket names are
// per namespace, so the programs started in it see each other's
// single-instance name and nobody else's.
class ProgramNamespace {
public:
    // Null, with the reason, where namespaces cannot be made (not root).
    static std::unique_ptr<ProgramNamespace> create(std::string& whyNot) {
        auto space = NetworkNamespace::create(whyNot);
        if (!space) return nullptr;
        int fd = -1;
        if (!space->run([&] { fd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC); }) || fd < 0) {
            whyNot = "cannot open the namespace";
            return nullptr;
        }
        return std::unique_ptr<ProgramNamespace>(new ProgramNamespace(std::move(space), fd));
    }
    ~ProgramNamespace() { ::close(descriptor); }
    ProgramNamespace(const ProgramNamespace&) = delete;
    ProgramNamespace& operator=(const ProgramNamespace&) = delete;

    int fd() const { return descriptor; }
    const NetworkNamespace& space() const { return *ownNamespace; }

private:
    ProgramNamespace(std::unique_ptr<NetworkNamespace> space, int fd)
        : ownNamespace(std::move(space)), descriptor(fd) {}

    std::unique_ptr<NetworkNamespace> ownNamespace;
    int descriptor;
};

// One run of a program: started at once, killed (SIGKILL) and reaped when the
// object goes while it still runs. It also dies with the process that started it.
class RunningProgram {
public:
    // argv[0] is the program's path. netnsFd: a namespace to run in, or -1.
    // The program's standard output and error go to outputFile.
    RunningProgram(const std::filesystem::path& program, const std::vector<std::string>& environment, int netnsFd,
                   const std::filesystem::path& outputFile, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argvText{program.string()};
        argvText.insert(argvText.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : argvText) argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<std::string> envText = environment;
        std::vector<char*> envp;
        for (std::string& text : envText) envp.push_back(text.data());
        envp.push_back(nullptr);
        const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const pid_t parent = ::getpid();

        startedAt = std::chrono::steady_clock::now();
        childPid = ::fork();
        if (childPid == 0) {
            // Only system calls from here on.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(125);
            if (netnsFd >= 0 && ::setns(netnsFd, CLONE_NEWNET) != 0) ::_exit(126);
            if (output >= 0) {
                ::dup2(output, 1);
                ::dup2(output, 2);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (output >= 0) ::close(output);
    }
    ~RunningProgram() {
        if (running()) kill();
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return childPid; }
    bool started() const { return childPid > 0; }

    bool running() {
        if (childPid <= 0 || reaped) return false;
        int status = 0;
        const pid_t done = ::waitpid(childPid, &status, WNOHANG);
        if (done == childPid) {
            reaped = true;
            exitStatus = status;
            endedAt = std::chrono::steady_clock::now();
        }
        return !reaped;
    }

    // Waits for the end; false when it still runs at the deadline.
    bool waitForExit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (running()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    void kill() {
        if (!running()) return;
        ::kill(childPid, SIGKILL);
        int status = 0;
        if (::waitpid(childPid, &status, 0) == childPid) {
            reaped = true;
            exitStatus = status;
            endedAt = std::chrono::steady_clock::now();
        }
    }

    // For messages: "running", "exited with code 1", "killed by signal 9".
    std::string state() {
        if (running()) return "running";
        if (WIFEXITED(exitStatus)) return "exited with code " + std::to_string(WEXITSTATUS(exitStatus));
        if (WIFSIGNALED(exitStatus)) return "killed by signal " + std::to_string(WTERMSIG(exitStatus));
        return childPid > 0 ? "ended" : "not started";
    }

    // After the end: the wait status.
    bool exitedNormally() const { return reaped && WIFEXITED(exitStatus); }
    int exitCode() const { return WIFEXITED(exitStatus) ? WEXITSTATUS(exitStatus) : -1; }
    bool killedBySignal() const { return reaped && WIFSIGNALED(exitStatus); }

    std::chrono::steady_clock::time_point startedAt;
    std::chrono::steady_clock::time_point endedAt;

private:
    pid_t childPid = -1;
    bool reaped = false;
    int exitStatus = 0;
};

// The top-level windows on the X server of DISPLAY, through a connection of
// its own. Without a window manager they are the root window's children.
class XDesktop {
public:
    struct TopWindow {
        ::Window id = 0;
        pid_t pid = 0;      // _NET_WM_PID; 0 when unset
        std::string title;  // _NET_WM_NAME, else WM_NAME
        bool viewable = false;
    };

    XDesktop() : xDisplay(XOpenDisplay(nullptr)) {}
    ~XDesktop() {
        if (xDisplay != nullptr) XCloseDisplay(xDisplay);
    }
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    bool ok() const { return xDisplay != nullptr; }
    Display* display() const { return xDisplay; }

    std::vector<TopWindow> topWindows() {
        const IgnoredXErrors ignore(xDisplay);
        std::vector<TopWindow> out;
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        XSync(xDisplay, False);
        if (XQueryTree(xDisplay, DefaultRootWindow(xDisplay), &root, &parent, &children, &count) == 0) return out;
        for (unsigned i = 0; i < count; ++i) {
            TopWindow window;
            window.id = children[i];
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(xDisplay, window.id, &attributes) == 0) continue;
            window.viewable = attributes.map_state == IsViewable;
            window.pid = static_cast<pid_t>(cardinalProperty(window.id, "_NET_WM_PID"));
            window.title = titleOf(window.id);
            out.push_back(window);
        }
        if (children != nullptr) XFree(children);
        return out;
    }

    // The shown windows of one process.
    std::vector<TopWindow> shownWindowsOf(pid_t pid) {
        std::vector<TopWindow> out;
        for (const TopWindow& window : topWindows()) {
            if (window.pid == pid && window.viewable) out.push_back(window);
        }
        return out;
    }

    // Waits until the process shows a window with this title; watch, when
    // given, sees every poll's windows of the process.
    std::optional<TopWindow> waitForWindow(pid_t pid, const std::string& title, std::chrono::milliseconds timeout,
                                           const std::function<void(const std::vector<TopWindow>&)>& watch = {}) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::vector<TopWindow> windows = shownWindowsOf(pid);
            if (watch) watch(windows);
            for (const TopWindow& window : windows) {
                if (window.title == title) return window;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The same for a program this test started, giving up as soon as the
    // program has ended: a window of a program that is gone cannot come, and
    // waiting out the timeout would only hide why.
    std::optional<TopWindow> waitForWindow(RunningProgram& program, const std::string& title,
                                           std::chrono::milliseconds timeout,
                                           const std::function<void(const std::vector<TopWindow>&)>& watch = {}) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const bool running = program.running();
            const std::vector<TopWindow> windows = shownWindowsOf(program.pid());
            if (watch) watch(windows);
            for (const TopWindow& window : windows) {
                if (window.title == title) return window;
            }
            if (!running || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Asks a window to close the way a window manager's close box does.
    void requestClose(::Window window) {
        const IgnoredXErrors ignore(xDisplay);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(xDisplay, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(xDisplay, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(xDisplay, window, False, NoEventMask, &event);
        XFlush(xDisplay);
    }

    // Presses and releases Return with the pointer over the middle of the
    // window, as a person's keyboard does: without a window manager the
    // window under the pointer gets the keys.
    void pressReturnOver(::Window window) {
        const IgnoredXErrors ignore(xDisplay);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(xDisplay, window, &attributes) == 0) return;
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(xDisplay, window, DefaultRootWindow(xDisplay), attributes.width / 2,
                              attributes.height / 2, &x, &y, &child);
        XTestFakeMotionEvent(xDisplay, -1, x, y, CurrentTime);
        const KeyCode key = XKeysymToKeycode(xDisplay, XK_Return);
        XTestFakeKeyEvent(xDisplay, key, True, CurrentTime);
        XTestFakeKeyEvent(xDisplay, key, False, CurrentTime);
        XFlush(xDisplay);
    }

    // Closes the program's window as a close box does and answers the
    // question that follows with Return, its Yes. The press is repeated while
    // the question stays up (one may come before the box takes the keyboard).
    // False when no question titled caption came.
    bool closeAnsweringYes(pid_t pid, ::Window window, const std::string& caption, std::chrono::milliseconds timeout) {
        requestClose(window);
        const std::optional<TopWindow> question = waitForWindow(pid, caption, timeout);
        return question && answerWithReturn(pid, *question, timeout);
    }

    // The same for a program this test started, giving up as soon as it has
    // ended.
    bool closeAnsweringYes(RunningProgram& program, ::Window window, const std::string& caption,
                           std::chrono::milliseconds timeout) {
        requestClose(window);
        const std::optional<TopWindow> question = waitForWindow(program, caption, timeout);
        return question && answerWithReturn(program.pid(), *question, timeout);
    }

private:
    // Presses Return over the question until it has gone; false when it is
    // still up at the timeout.
    bool answerWithReturn(pid_t pid, const TopWindow& question, std::chrono::milliseconds timeout) {
        const auto shown = [&] {
            for (const TopWindow& w : shownWindowsOf(pid)) {
                if (w.id == question.id) return true;
            }
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!shown()) return true;
            pressReturnOver(question.id);
            bool up = true;
            for (int i = 0; i < 100 && up; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                up = shown();
            }
        }
        return !shown();
    }

    unsigned long cardinalProperty(::Window window, const char* name) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        unsigned long value = 0;
        if (XGetWindowProperty(xDisplay, window, XInternAtom(xDisplay, name, False), 0, 1, False, XA_CARDINAL, &type,
                               &format, &count, &remaining, &data) == Success &&
            data != nullptr && format == 32 && count == 1) {
            value = *reinterpret_cast<unsigned long*>(data);
        }
        if (data != nullptr) XFree(data);
        return value;
    }

    std::string titleOf(::Window window) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(xDisplay, window, XInternAtom(xDisplay, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(xDisplay, "UTF8_STRING", False), &type, &format, &count, &remaining,
                               &data) == Success &&
            data != nullptr && format == 8) {
            title.assign(reinterpret_cast<const char*>(data), count);
        } else {
            char* name = nullptr;
            if (XFetchName(xDisplay, window, &name) != 0 && name != nullptr) {
                title = name;
                XFree(name);
            }
        }
        if (data != nullptr) XFree(data);
        return title;
    }

    Display* xDisplay;
};

}  // namespace qv::test
