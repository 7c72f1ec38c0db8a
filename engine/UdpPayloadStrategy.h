#pragma once

#include <cstdint>
#include <vector>

// Builds the request datagram that the UDP probe sends to one well-known
// port. Builders hold no data and are safe to call from any thread.
class UdpPayloadStrategy {
public:
    virtual ~UdpPayloadStrategy() = default;

    // One complete datagram, freshly built on every call.
    virtual std::vector<std::uint8_t> buildPayload() const = 0;
};
