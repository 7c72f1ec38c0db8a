#include "tests/support/UdpTestResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace qv::test {

UdpTestResponder::UdpTestResponder(std::optional<std::string> reply, const std::string& address,
                                   std::uint16_t port)
    : reply_(std::move(reply)) {
    socket_ = platform::UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    socklen_t length = sizeof local;
    if (::bind(socket_.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        throw std::runtime_error("cannot bind a UDP responder on " + address);
    }
    port_ = ntohs(local.sin_port);
    thread_ = std::thread([this] { serve(); });
}

UdpTestResponder::~UdpTestResponder() {
    stop_.raise();
    thread_.join();
}

std::vector<std::vector<std::uint8_t>> UdpTestResponder::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void UdpTestResponder::serve() {
    pollfd entries[2] = {{socket_.get(), POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
    std::uint8_t buffer[65536];
    for (;;) {
        if (::poll(entries, 2, -1) < 0) continue;
        if (entries[1].revents != 0) return;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = ::recvfrom(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.emplace_back(buffer, buffer + size);
        }
        if (reply_) {
            ::sendto(socket_.get(), reply_->data(), reply_->size(), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&from), length);
        }
    }
}

std::uint16_t unusedUdpPort() {
    platform::UniqueFd probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    if (::bind(probe.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        throw std::runtime_error("cannot find an unused UDP port");
    }
    return ntohs(local.sin_port);
}

}  // namespace qv::test
