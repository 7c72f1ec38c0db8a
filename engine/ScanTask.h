#pragma once

#include <cstdint>
#include <memory>

#include "core/Service.h"
#include "core/Target.h"

// One queued probe: a service of a target. All tasks queued for one target
// on one tick share one read-only copy of it, so a target changed or removed
// later is still probed as it was when queued.
struct ScanTask {
    std::shared_ptr<const Target> target;
    Service service;
    std::int64_t scheduledAt = 0;  // Unix seconds of the tick; becomes the result's scannedAt
};
