#pragma once

#include "engine/UdpPayloadStrategy.h"

// An SNMPv1 GetRequest for sysDescr.0 with the read community "public"
// (40 bytes). Agents configured with another community stay silent.
class SnmpPayloadStrategy : public UdpPayloadStrategy {
public:
    std::vector<std::uint8_t> buildPayload() const override;
};
