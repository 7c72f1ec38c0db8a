/*
 * Builds the base message afresh on each call, then copies it unchanged behind four zero bytes.
 */
#include "engine/IkeV2NatTPayloadStrategy.h"

std::vector<std::uint8_t> IkeV2NatTPayloadStrategy::buildPayload() const {
    std::vector<std::uint8_t> datagram(4, 0x00);  // non-ESP marker
    const std::vector<std::uint8_t> ike = IkeV2PayloadStrategy::buildPayload();
    datagram.insert(datagram.end(), ike.begin(), ike.end());
    return datagram;
}
