#pragma once

#include <cstdint>

// The outcome of one probe. The database stores the number.
enum class ProbeStatus : std::uint8_t {
    Available = 0,
    Timeout = 1,
    Refused = 2,
    Error = 3,  // also the status of a result not yet set
};
