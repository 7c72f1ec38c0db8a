#pragma once

// A scheduler clock that moves only when the test moves it, and counts how
// often it was read: the scheduler reads it once per tick, so a test can wait
// for ticks to have run. Header-only, for the tests that link the engine.

#include <cstdint>
#include <mutex>

#include "engine/SchedulerClock.h"

namespace qv::test {

class ManualClock : public SchedulerClock {
public:
    static constexpr std::int64_t kStartUnixSeconds = 1'700'000'000;

    Reading now() override {
        std::lock_guard lock(mutex);
        ++readCount;
        return current;
    }

    // Moves both clocks on, as time passing does.
    void advanceSeconds(std::int64_t seconds) {
        std::lock_guard lock(mutex);
        current.steadyMs += seconds * 1000;
        current.unixSeconds += seconds;
    }
    // Steps only the wall clock (back when negative), as a clock change does.
    void stepWallSeconds(std::int64_t seconds) {
        std::lock_guard lock(mutex);
        current.unixSeconds += seconds;
    }

    std::int64_t unixSeconds() const {
        std::lock_guard lock(mutex);
        return current.unixSeconds;
    }
    std::uint64_t reads() const {
        std::lock_guard lock(mutex);
        return readCount;
    }

private:
    mutable std::mutex mutex;
    // The steady clock starts at 0, as it may shortly after boot.
    Reading current{0, kStartUnixSeconds};
    std::uint64_t readCount = 0;
};

}  // namespace qv::test
