#include "engine/NtpPayloadStrategy.h"

std::vector<std::uint8_t> NtpPayloadStrategy::buildPayload() const {
    std::vector<std::uint8_t> packet(48, 0x00);
    packet[0] = 0x1B;  // leap indicator 0, version 3, mode 3 (client)
    return packet;
}
