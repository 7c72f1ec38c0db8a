#pragma once

#include <cstdint>
#include <string>

#include "core/ProbeStatus.h"

// What every probe returns. latencyMs is -1 whenever the probe got no answer
// it could classify; details is "HTTP:<code>" or "HTTP:error" for the HTTP
// and HTTPS probes and empty for the others.
struct ProbeResult {
    ProbeStatus status = ProbeStatus::Error;
    std::int64_t latencyMs = -1;
    std::string details;
};
