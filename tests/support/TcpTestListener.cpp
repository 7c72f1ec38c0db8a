/*
 * Gives the acceptor a handler with an empty body that takes the connection's UniqueFd by value,
 * so the descriptor closes as the call ends.
 */
#include "tests/support/TcpTestListener.h"

namespace qv::test {

TcpTestListener::TcpTestListener(const std::string& address, std::uint16_t port, int acceptThreads)
    : acceptor([](platform::UniqueFd, const StopSignal&) {}, LoopbackAcceptor::Dispatch::OnAcceptThread, address, port,
               acceptThreads) {}

}  // namespace qv::test
