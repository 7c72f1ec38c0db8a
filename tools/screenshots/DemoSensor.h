#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Protocol.h"
#include "engine/ProbeResult.h"
#include "engine/Sensor.h"

namespace qv::screenshots {

// The probes of the pictures: no traffic at all, each answer taken from the
// made-up data (demoAnswer), and a count of the probes answered so far, so
// that a picture can wait for the first scan to end. Any thread.
class DemoSensor : public Sensor {
public:
    ProbeResult probeIcmp(const std::string& host, std::int32_t timeoutMs) override;
    ProbeResult probeTcp(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) override;
    ProbeResult probeUdp(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) override;
    ProbeResult probeHttp(const std::string& host, std::uint16_t port, std::int32_t expectedStatus,
                          std::int32_t timeoutMs) override;
    ProbeResult probeHttps(const std::string& host, std::uint16_t port, std::int32_t expectedStatus,
                           std::int32_t timeoutMs) override;

    std::size_t answered() const { return answeredCount.load(); }

private:
    ProbeResult answer(const std::string& host, Protocol protocol, std::uint16_t port);

    std::atomic<std::size_t> answeredCount{0};
};

}  // namespace qv::screenshots
