#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

struct xcb_connection_t;

namespace qv::test {

// The least of a window manager that makes the toolkit show its windows as
// it does under a real one (openbox, for one), on the X server of DISPLAY. It
// announces "_NET_REQUEST_FRAME_EXTENTS" and answers each such request with
// the extents of a frame (a title bar and a thin border) and, as window
// managers do, a synthetic configure notification of where the window is:
// wxGTK then holds a top-level window's first show back until it knows the
// frame's size. It also takes over the windows' map and configure requests
// and carries them out as asked. It draws no frame and reparents nothing: no
// focus rules, no stacking, no iconify.
//
// It talks to the server through a connection (XCB, whose errors are replies
// rather than a process-wide handler) and a thread of its own. Start it
// before the toolkit first looks for a window manager, that is before the
// first window is shown: GTK remembers for a while what it found.
class FrameExtentsWindowManager {
public:
    // The frame it reports, in pixels.
    static constexpr std::uint32_t kLeft = 1;
    static constexpr std::uint32_t kRight = 1;
    static constexpr std::uint32_t kTop = 24;
    static constexpr std::uint32_t kBottom = 4;

    FrameExtentsWindowManager() = default;
    ~FrameExtentsWindowManager();
    FrameExtentsWindowManager(const FrameExtentsWindowManager&) = delete;
    FrameExtentsWindowManager& operator=(const FrameExtentsWindowManager&) = delete;

    // False with the reason when the server of DISPLAY cannot be reached or
    // another window manager runs on it.
    bool start(std::string& error);
    // Takes the announcement back and ends the thread; the destructor does too.
    void stop();

    // How many requests it has answered so far.
    int answered() const { return answers.load(); }

private:
    void serve();
    void tellWhere(std::uint32_t window);

    xcb_connection_t* connection = nullptr;
    std::uint32_t root = 0;
    std::uint32_t checkWindow = 0;
    std::uint32_t requestAtom = 0;
    std::uint32_t extentsAtom = 0;
    std::uint32_t checkAtom = 0;
    std::uint32_t supportedAtom = 0;
    int wakeFds[2] = {-1, -1};
    std::thread server;
    std::atomic<int> answers{0};
};

}  // namespace qv::test
