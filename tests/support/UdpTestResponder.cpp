/*
 * Binds a UDP socket and runs one thread that records each datagram and, if a reply was given,
 * sends it back to the sender. The thread and received() share receivedPayloads under the mutex.
 * The thread runs until the destructor raises the stop signal.
 */
#include "tests/support/UdpTestResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace qv::test {

UdpTestResponder::UdpTestResponder(std::optional<std::string> reply, const std::string& address, std::uint16_t port)
    : reply(std::move(reply)) {
    udpSocket = platform::UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    socklen_t length = sizeof local;
    // With port 0 the kernel picks a free port at bind; getsockname then overwrites local with the
    // actual one.
    if (::bind(udpSocket.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(udpSocket.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        throw std::runtime_error("cannot bind a UDP responder on " + address);
    }
    boundPort = ntohs(local.sin_port);
    // Started last, when the socket and port are ready. A throw above therefore leaves no running
    // thread behind.
    serveThread = std::thread([this] { serve(); });
}

UdpTestResponder::~UdpTestResponder() {
    // Must precede join: the thread may be waiting in poll without a timeout.
    stopSignal.raise();
    serveThread.join();
}

std::vector<std::vector<std::uint8_t>> UdpTestResponder::received() const {
    // The copy is made under the lock, so the caller can read it while more datagrams arrive.
    std::lock_guard<std::mutex> lock(mutex);
    return receivedPayloads;
}

void UdpTestResponder::serve() {
    pollfd entries[2] = {{udpSocket.get(), POLLIN, 0}, {stopSignal.fd(), POLLIN, 0}};
    // Larger than the biggest IPv4 UDP payload of 65507 bytes, so no datagram is cut.
    std::uint8_t buffer[65536];
    for (;;) {
        if (::poll(entries, 2, -1) < 0) continue;
        // Checked before the socket, so datagrams still queued at the stop are not recorded.
        if (entries[1].revents != 0) return;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // Linux may report a socket readable and then drop the datagram, for example on a bad
        // checksum. A blocking read would then hang and miss the stop signal.
        const ssize_t size = ::recvfrom(udpSocket.get(), buffer, sizeof buffer, MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0) continue;
        {
            std::lock_guard<std::mutex> lock(mutex);
            receivedPayloads.emplace_back(buffer, buffer + size);
        }
        // Sent after recording, so a client that has the reply finds its datagram in received(). A
        // reply that is present but empty sends an empty datagram.
        if (reply) {
            ::sendto(udpSocket.get(), reply->data(), reply->size(), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&from), length);
        }
    }
}

// Binds to port 0 on loopback and returns the kernel's choice. The probe socket closes on return,
// so nothing reserves the port for the caller.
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
