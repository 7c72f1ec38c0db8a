#pragma once

#include <cstdint>
#include <openssl/types.h>
#include <string>
#include <vector>

#include "engine/Sensor.h"
#include "platform/root_certificates.h"

// The probes over Linux sockets. One instance serves every probe worker at
// once: each call uses its own socket and TLS connection, and the TLS client
// context is built in the constructor and only read afterwards. HTTPS always
// verifies the server's chain and host name; the trusted roots are read once,
// when the sensor is made.
class SensorPosix : public Sensor {
public:
    // Trusts the system's root certificates.
    SensorPosix();
    // Trusts exactly these DER-encoded certificates; one that does not decode
    // is skipped.
    explicit SensorPosix(const std::vector<qv::platform::EncodedCertificate>& trustedRoots);
    ~SensorPosix() override;

    SensorPosix(const SensorPosix&) = delete;
    SensorPosix& operator=(const SensorPosix&) = delete;

    ProbeResult probeIcmp(const std::string& host, std::int32_t timeoutMs) override;
    ProbeResult probeTcp(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) override;
    ProbeResult probeUdp(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) override;
    // The outcome follows the class of the status code only; expectedStatus
    // is not compared. The exchange ends when the server closes, when one
    // wait exceeds timeoutMs, or at twice timeoutMs after the connect began.
    ProbeResult probeHttp(const std::string& host, std::uint16_t port, std::int32_t expectedStatus,
                          std::int32_t timeoutMs) override;
    ProbeResult probeHttps(const std::string& host, std::uint16_t port, std::int32_t expectedStatus,
                           std::int32_t timeoutMs) override;

private:
    SSL_CTX* tlsContext = nullptr;  // null when it could not be made: every HTTPS probe is then Error
};
