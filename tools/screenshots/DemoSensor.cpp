/*
 * Each probe hands its host, protocol and port to answer, which looks the result up and counts it;
 * timeouts and expected statuses are dropped, so they cannot change a result.
 */
#include "tools/screenshots/DemoSensor.h"

#include "tools/screenshots/demo_data.h"

namespace qv::screenshots {

ProbeResult DemoSensor::probeIcmp(const std::string& host, std::int32_t) { return answer(host, Protocol::ICMP, 0); }

ProbeResult DemoSensor::probeTcp(const std::string& host, std::uint16_t port, std::int32_t) {
    return answer(host, Protocol::TCP, port);
}

ProbeResult DemoSensor::probeUdp(const std::string& host, std::uint16_t port, std::int32_t) {
    return answer(host, Protocol::UDP, port);
}

ProbeResult DemoSensor::probeHttp(const std::string& host, std::uint16_t port, std::int32_t, std::int32_t) {
    return answer(host, Protocol::HTTP, port);
}

ProbeResult DemoSensor::probeHttps(const std::string& host, std::uint16_t port, std::int32_t, std::int32_t) {
    return answer(host, Protocol::HTTPS, port);
}

ProbeResult DemoSensor::answer(const std::string& host, Protocol protocol, std::uint16_t port) {
    ProbeResult result = demoAnswer(host, protocol, port);
    // Counted only after the lookup, so answered() never includes a probe whose result is still
    // being made.
    ++answeredCount;
    return result;
}

}  // namespace qv::screenshots
