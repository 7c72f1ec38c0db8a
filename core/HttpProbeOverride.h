#pragma once

#include <cstdint>

// A target's own expected HTTP status for one of its services, looked up by
// the service's name. Negative = no override. Kept in memory and in the JSON
// file only; the database has no place for it.
struct HttpProbeOverride {
    std::int32_t expectedStatus = -1;
};
