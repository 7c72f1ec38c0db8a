#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/UniqueFd.h"
#include "tests/support/StopSignal.h"

namespace qv::test {

// A UDP port on a loopback address that records every datagram it receives
// and answers each with a fixed reply (which may be empty), or never answers
// (no reply given: a probe of it times out, as the port is open and no ICMP
// error comes back). The socket is made in the constructor, so a responder
// built inside a network namespace serves there.
class UdpTestResponder {
public:
    explicit UdpTestResponder(std::optional<std::string> reply, const std::string& address = "127.0.0.1",
                              std::uint16_t port = 0);
    ~UdpTestResponder();
    UdpTestResponder(const UdpTestResponder&) = delete;
    UdpTestResponder& operator=(const UdpTestResponder&) = delete;

    std::uint16_t port() const { return boundPort; }
    std::vector<std::vector<std::uint8_t>> received() const;

private:
    void serve();

    std::optional<std::string> reply;
    platform::UniqueFd udpSocket;
    std::uint16_t boundPort = 0;
    StopSignal stopSignal;
    mutable std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> receivedPayloads;
    std::thread serveThread;
};

// A loopback UDP port with no socket behind it (found by binding and
// closing one); a datagram sent there draws an ICMP port-unreachable.
std::uint16_t unusedUdpPort();

}  // namespace qv::test
