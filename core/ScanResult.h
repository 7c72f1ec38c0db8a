#pragma once

#include <cstdint>
#include <string>

#include "core/ProbeStatus.h"
#include "core/Protocol.h"

// One probe result, keyed by the target's hostname and the service's name.
struct ScanResult {
    std::string hostname;
    std::string svcName;
    Protocol protocol = Protocol::ICMP;
    std::uint16_t port = 0;
    ProbeStatus status = ProbeStatus::Error;
    std::int64_t latencyMs = -1;  // -1 = none
    std::int64_t scannedAt = 0;   // Unix seconds of the tick that queued the probe
    std::string details;          // "HTTP:<code>" or "HTTP:error" for web probes
};
