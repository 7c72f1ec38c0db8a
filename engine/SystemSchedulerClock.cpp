#include "engine/SystemSchedulerClock.h"

#include <chrono>

#include "core/net_util.h"

SchedulerClock::Reading SystemSchedulerClock::now() {
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    return Reading{monotonicMillis(), std::chrono::duration_cast<std::chrono::seconds>(wall).count()};
}
