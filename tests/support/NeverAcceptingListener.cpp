#include "tests/support/NeverAcceptingListener.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>

namespace qv::test {
namespace {

// Connections waiting in the listener's accept queue.
unsigned queuedConnections(int listener) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return 0;
    return info.tcpi_unacked;  // for a listener: the length of the accept queue
}

}  // namespace

NeverAcceptingListener::NeverAcceptingListener() {
    listener = platform::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listener.get(), 0) != 0 ||
        ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        throw std::runtime_error("cannot make a never-accepting listener");
    }
    listeningPort = ntohs(local.sin_port);
    filler = platform::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(filler.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        throw std::runtime_error("cannot fill the never-accepting listener");
    }
    // The filler's connect returns once its handshake is done; the listener
    // counts it in its queue a moment later, in the same softirq on loopback.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (queuedConnections(listener.get()) < 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
}

}  // namespace qv::test
