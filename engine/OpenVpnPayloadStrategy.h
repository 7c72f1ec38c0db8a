#pragma once

#include "engine/UdpPayloadStrategy.h"

// An OpenVPN client hard-reset request (protocol version 2) with a fixed
// session id and packet id 1 (14 bytes).
class OpenVpnPayloadStrategy : public UdpPayloadStrategy {
public:
    std::vector<std::uint8_t> buildPayload() const override;
};
