#pragma once

#include <cstdint>
#include <string>

#include "tests/support/LoopbackAcceptor.h"

namespace qv::test {

// A loopback TCP port that accepts every connection and closes it at once;
// more accept threads keep up with more connecting threads.
class TcpTestListener {
public:
    explicit TcpTestListener(const std::string& address = "127.0.0.1", std::uint16_t port = 0, int acceptThreads = 1);

    std::uint16_t port() const { return acceptor.port(); }
    std::size_t acceptedCount() const { return acceptor.acceptedCount(); }

private:
    LoopbackAcceptor acceptor;
};

}  // namespace qv::test
