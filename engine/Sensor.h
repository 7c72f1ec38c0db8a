#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/ProbeResult.h"

// One operation per protocol. host is a name or an IPv4 literal; timeoutMs
// bounds each wait of the probe. Probes never throw and never log. An
// implementation must allow concurrent calls from many threads.
class Sensor {
public:
    virtual ~Sensor() = default;

    virtual ProbeResult probeIcmp(const std::string& host, std::int32_t timeoutMs) = 0;
    virtual ProbeResult probeTcp(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) = 0;
    virtual ProbeResult probeUdp(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) = 0;
    virtual ProbeResult probeHttp(const std::string& host, std::uint16_t port, std::int32_t expectedStatus,
                                  std::int32_t timeoutMs) = 0;
    virtual ProbeResult probeHttps(const std::string& host, std::uint16_t port, std::int32_t expectedStatus,
                                   std::int32_t timeoutMs) = 0;
};

// The platform's sensor, trusting the system's root certificates for HTTPS.
std::unique_ptr<Sensor> createSensor();
