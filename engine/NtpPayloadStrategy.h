#pragma once

#include "engine/UdpPayloadStrategy.h"

// An NTP client request: version 3, mode 3, every other field zero (48 bytes).
class NtpPayloadStrategy : public UdpPayloadStrategy {
public:
    std::vector<std::uint8_t> buildPayload() const override;
};
