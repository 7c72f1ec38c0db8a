#pragma once

#include <chrono>

namespace qv::test {

// A one-way flag that threads of a test server can wait on or poll (through
// fd()) together with their sockets. Raised once, stays raised.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void raise();
    bool raised() const;
    // Sleeps up to timeout; true when the signal was raised by then.
    bool waitFor(std::chrono::milliseconds timeout) const;
    // Readable once raised.
    int fd() const { return eventFd; }

private:
    int eventFd;
};

}  // namespace qv::test
