#pragma once

#include "engine/SchedulerClock.h"

// The scheduler's clock in the program: the system's steady clock and its
// wall clock.
class SystemSchedulerClock : public SchedulerClock {
public:
    Reading now() override;
};
