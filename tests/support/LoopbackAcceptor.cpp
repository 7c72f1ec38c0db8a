/*
 * Listens on an IPv4 address and passes accepted connections to the handler, either on the
 * accepting thread or on a new one. The accept threads wait on the listener and the stop signal
 * together, so raising the signal wakes them without a connection. stop() depends on its order:
 * signal, accept threads, connection threads, listener.
 */
#include "tests/support/LoopbackAcceptor.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace qv::test {

LoopbackAcceptor::LoopbackAcceptor(Handler handler, Dispatch dispatch, const std::string& address, std::uint16_t port,
                                   int acceptThreads)
    : handler(std::move(handler)), dispatch(dispatch) {
    // Non-blocking, so that accept threads that lose a race go back to poll.
    listener = platform::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int on = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    // With port 0 the kernel picks a free port at bind, and getsockname reads it back into local.
    socklen_t length = sizeof local;
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listener.get(), SOMAXCONN) != 0 ||
        ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        throw std::runtime_error("cannot listen on " + address);
    }
    boundPort = ntohs(local.sin_port);
    // Started last, because the loop uses the listener at once. A count of 0 or less still gives
    // one thread.
    for (int i = 0; i < std::max(acceptThreads, 1); ++i) acceptingThreads.emplace_back([this] { acceptLoop(); });
}

LoopbackAcceptor::~LoopbackAcceptor() { stop(); }

// Must not be called from a handler, since a thread cannot join itself. A second call finds both
// thread lists empty.
void LoopbackAcceptor::stop() {
    stopSignal.raise();
    for (auto& thread : acceptingThreads) thread.join();
    acceptingThreads.clear();
    // With the accept threads gone, no connection thread can be added after the swap.
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(threadsMutex);
        threads.swap(connectionThreads);
    }
    for (auto& thread : threads) thread.join();
    listener.close();
}

void LoopbackAcceptor::acceptLoop() {
    pollfd entries[2] = {{listener.get(), POLLIN, 0}, {stopSignal.fd(), POLLIN, 0}};
    for (;;) {
        if (::poll(entries, 2, -1) < 0) continue;
        // Checked before the listener, so a connection still queued when the signal is raised is
        // not accepted.
        if (entries[1].revents != 0) return;
        // Fails when another accept thread took the connection first. On Linux the new socket does
        // not inherit the listener's non-blocking mode.
        const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++acceptedConnections;
        platform::UniqueFd connection(fd);
        if (dispatch == Dispatch::OnAcceptThread) {
            handler(std::move(connection), stopSignal);
        } else {
            std::lock_guard<std::mutex> lock(threadsMutex);
            connectionThreads.emplace_back(
                [this, socket = std::move(connection)]() mutable { handler(std::move(socket), stopSignal); });
        }
    }
}

}  // namespace qv::test
