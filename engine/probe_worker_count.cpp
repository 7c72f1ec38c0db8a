#include "engine/probe_worker_count.h"

#include <algorithm>
#include <thread>

unsigned probeWorkerCount(unsigned processorCount) {
    constexpr unsigned kMinWorkers = 4;
    constexpr unsigned kMaxWorkers = 16;
    if (processorCount == 0) return kMinWorkers;
    // Clamp before doubling, so that no processor count can overflow.
    return std::clamp(std::min(processorCount, kMaxWorkers) * 2, kMinWorkers, kMaxWorkers);
}

unsigned probeWorkerCount() { return probeWorkerCount(std::thread::hardware_concurrency()); }
