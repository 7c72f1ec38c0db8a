/*
 * Keeps the flag in an eventfd counter that raise() increases and nothing here reads back, so the
 * descriptor stays readable for every waiter.
 */
#include "tests/support/StopSignal.h"

#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qv::test {

StopSignal::StopSignal() : eventFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
    if (eventFd >= 0) ::close(eventFd);
}

void StopSignal::raise() {
    // An eventfd takes its increment as an eight-byte integer.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(eventFd, &one, sizeof one);
}

bool StopSignal::raised() const { return waitFor(std::chrono::milliseconds(0)); }

bool StopSignal::waitFor(std::chrono::milliseconds timeout) const {
    pollfd entry{eventFd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Rounded up, so 0.4 ms left waits 1 ms instead of ending early. Clamped at 0, as a
        // negative timeout would make poll wait forever.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        // A poll interrupted by a signal goes round again with only the time left.
        if (ready >= 0) return ready > 0;
    }
}

}  // namespace qv::test
