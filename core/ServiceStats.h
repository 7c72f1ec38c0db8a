#pragma once

#include <cstdint>
#include <string>

#include "core/ProbeStatus.h"
#include "core/Protocol.h"

// Figures of one service of one host over a time window.
struct ServiceStats {
    std::string svcName;
    Protocol protocol = Protocol::ICMP;  // not filled
    std::uint16_t port = 0;              // not filled
    std::int32_t total = 0;
    std::int32_t available = 0;
    std::int32_t timeouts = 0;
    std::int32_t refused = 0;
    std::int32_t errors = 0;
    std::int64_t minLatencyMs = -1;  // -1 = none
    std::int64_t avgLatencyMs = -1;
    std::int64_t maxLatencyMs = -1;
    std::int64_t lastAvailableAt = 0;  // Unix seconds; 0 = never
    std::int64_t lastScannedAt = 0;
    ProbeStatus currentStatus = ProbeStatus::Error;
    bool hasData = false;
};
