#pragma once

#include <cstdint>

#include "platform/UniqueFd.h"

namespace qv::test {

// A loopback TCP port whose connects never complete: it listens with a
// backlog of 0, never accepts, and its one queue place is taken by a
// connection of its own, so the kernel drops every further SYN. A TCP
// connect to it times out, without any network namespace.
class NeverAcceptingListener {
public:
    NeverAcceptingListener();

    std::uint16_t port() const { return listeningPort; }

private:
    platform::UniqueFd listener;
    platform::UniqueFd filler;
    std::uint16_t listeningPort = 0;
};

}  // namespace qv::test
