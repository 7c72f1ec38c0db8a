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

    std::uint16_t port() const { return port_; }

private:
    platform::UniqueFd socket_;
    std::uint16_t port_ = 0;
};

}  // namespace qv::test
