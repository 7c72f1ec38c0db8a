#pragma once

#include <cstdint>

#include "platform/UniqueFd.h"

namespace qv::test {

// A loopback TCP port where nothing listens, held by a bound socket that
// never listens, so no other program can take the port meanwhile. A connect
// to it is refused.
class ClosedTcpPort {
public:
    ClosedTcpPort();

    std::uint16_t port() const { return reservedPort; }

private:
    platform::UniqueFd reservedSocket;
    std::uint16_t reservedPort = 0;
};

}  // namespace qv::test
