#include "tests/support/LoopbackAcceptor.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace qv::test {

LoopbackAcceptor::LoopbackAcceptor(Handler handler, Dispatch dispatch, const std::string& address,
                                   std::uint16_t port, int acceptThreads)
    : handler_(std::move(handler)), dispatch_(dispatch) {
    // Non-blocking, so that accept threads that lose a race go back to poll.
    listener_ = platform::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int on = 1;
    ::setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    socklen_t length = sizeof local;
    if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listener_.get(), SOMAXCONN) != 0 ||
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        throw std::runtime_error("cannot listen on " + address);
    }
    port_ = ntohs(local.sin_port);
    for (int i = 0; i < std::max(acceptThreads, 1); ++i) acceptThreads_.emplace_back([this] { acceptLoop(); });
}

LoopbackAcceptor::~LoopbackAcceptor() { stop(); }

void LoopbackAcceptor::stop() {
    stop_.raise();
    for (auto& thread : acceptThreads_) thread.join();
    acceptThreads_.clear();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(threadsMutex_);
        threads.swap(connectionThreads_);
    }
    for (auto& thread : threads) thread.join();
    listener_.close();
}

void LoopbackAcceptor::acceptLoop() {
    pollfd entries[2] = {{listener_.get(), POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
    for (;;) {
        if (::poll(entries, 2, -1) < 0) continue;
        if (entries[1].revents != 0) return;
        const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++accepted_;
        platform::UniqueFd connection(fd);
        if (dispatch_ == Dispatch::OnAcceptThread) {
            handler_(std::move(connection), stop_);
        } else {
            std::lock_guard<std::mutex> lock(threadsMutex_);
            connectionThreads_.emplace_back(
                [this, socket = std::move(connection)]() mutable { handler_(std::move(socket), stop_); });
        }
    }
}

}  // namespace qv::test
