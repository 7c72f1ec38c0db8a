/*
 * Binds a loopback socket to a port the kernel picks and keeps the descriptor as a member, so the
 * port stays taken for the object's lifetime.
 */
#include "tests/support/ClosedTcpPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>

namespace qv::test {

ClosedTcpPort::ClosedTcpPort() {
    reservedSocket = platform::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    // Port 0 asks for a free one; getsockname then overwrites local with the choice.
    if (::bind(reservedSocket.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(reservedSocket.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        throw std::runtime_error("cannot reserve a TCP port");
    }
    reservedPort = ntohs(local.sin_port);
}

}  // namespace qv::test
