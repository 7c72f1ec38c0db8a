#pragma once

#include "engine/IkeV2PayloadStrategy.h"

// The IKEv2 request behind the four-byte non-ESP marker used on the NAT
// traversal port (236 bytes; the IKE length field still reads 232).
class IkeV2NatTPayloadStrategy : public IkeV2PayloadStrategy {
public:
    std::vector<std::uint8_t> buildPayload() const override;
};
