#pragma once

#include <cstdint>
#include <string>

#include "core/JsonSerializable.h"
#include "core/Protocol.h"

// One probe definition: a catalogue entry or one of a target's own services.
// Two services are the same service when protocol and port are equal.
class Service : public JsonSerializable {
public:
    std::string name;
    Protocol protocol = Protocol::ICMP;
    std::uint16_t port = 0;  // always 0 for ICMP
    bool isDefault = false;  // built-in catalogue entry, never deleted
    std::int32_t httpExpectedStatus = 200;

    Service() = default;
    // The port becomes 0 for ICMP, whatever is passed.
    Service(std::string name, Protocol protocol, std::uint16_t port, bool isDefault);
    Service(const Service&) = default;
    Service(Service&&) = default;
    Service& operator=(const Service&) = default;
    Service& operator=(Service&&) = default;

    // Equal protocol and port; name, isDefault and expected status are not compared.
    bool operator==(const Service& other) const;

    std::string protocolName() const;
    // "HTTPS (TCP:443)", "ICMP Ping (ICMP)".
    std::string displayLabel() const;

    nlohmann::json toJson() const override;
    // Reads "name", "protocol", "port", "isDefault", "httpExpectedStatus" in
    // that order, validating as it goes.
    void fromJson(const nlohmann::json& json) override;
};

// Services of the HTTP and HTTPS probes with their expected status.
Service makeHttpProbeService(const std::string& name, std::uint16_t port, std::int32_t expectedStatus);
Service makeHttpsProbeService(const std::string& name, std::uint16_t port, std::int32_t expectedStatus);
