#pragma once

#include "engine/UdpPayloadStrategy.h"

// An IKEv2 IKE_SA_INIT request offering one proposal (AES-CBC-128,
// HMAC-SHA1, HMAC-SHA1-96, MODP group 2) with an all-zero key exchange
// (232 bytes). Every call draws a new initiator SPI and nonce.
class IkeV2PayloadStrategy : public UdpPayloadStrategy {
public:
    std::vector<std::uint8_t> buildPayload() const override;
};
