#pragma once

#include <string>
#include <sys/types.h>

namespace qv::test {

// A private Xvfb for one test process (1280x1024, 24 bits). The server picks
// a free display itself (-displayfd), so test processes never share a screen
// or a pointer and can run in parallel. It dies with the process.
class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts the server and points DISPLAY at it; false with a reason on failure.
    bool start(std::string& error);
    void stop();
    const std::string& display() const { return displayName; }

private:
    pid_t serverPid = -1;
    std::string displayName;
};

}  // namespace qv::test
