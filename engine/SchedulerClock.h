#pragma once

#include <cstdint>

// Where the scan scheduler reads the time of each tick. Whether a target is
// due is judged on the steady reading, so a step of the wall clock, back or
// forth, neither stops nor floods probing; the wall reading only stamps the
// results. Read on the scheduler thread only, once per tick.
class SchedulerClock {
public:
    struct Reading {
        std::int64_t steadyMs = 0;     // steady clock in ms; only differences are meaningful
        std::int64_t unixSeconds = 0;  // wall clock, seconds since the epoch
    };

    virtual ~SchedulerClock() = default;
    virtual Reading now() = 0;
};
