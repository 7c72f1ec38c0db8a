/*
 * Runs a small TCP server on its own thread for probes to connect to; it either closes each
 * connection on acceptance or answers a request with a fixed HTTP reply. listen opens the same
 * port on all the addresses and puts the listeners and a wake descriptor into one epoll set. After
 * start, serve waits on that set, acceptAll takes new connections and readRequest tells when one
 * is finished. The destructor wakes and joins the thread before it touches the table of open
 * requests, so the table needs no lock.
 */
#include "bench/support/probe_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv::bench {
namespace {

using platform::UniqueFd;

// Linux caps this at net.core.somaxconn.
constexpr int kBacklog = 4096;
constexpr int kPortAttempts = 20;
// The tags in an epoll entry's data beside the descriptor.
constexpr std::uint64_t kListenerTag = 1ULL << 32;
constexpr std::uint64_t kWakeTag = 2ULL << 32;
constexpr std::uint64_t kDescriptorMask = 0xffffffffULL;
// A request head longer than this is not waited for.
constexpr std::size_t kMaxRequest = 16384;
constexpr char kHttpReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Reads errno, so it has to be called before anything else can change it.
std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// A listening socket on address:port; empty with the reason on failure.
UniqueFd listenOn(const std::string& address, std::uint16_t port, std::string& error) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    // Takes dotted IPv4 text; host names are not resolved.
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
        error = "not an IPv4 address: " + address;
        return {};
    }
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket) {
        error = errnoText("socket");
        return {};
    }
    // Connections this server closed first can linger in TIME_WAIT, and without this option they
    // would block a new bind to the same fixed port.
    const int on = 1;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        error = errnoText("bind " + address + ":" + std::to_string(port));
        return {};
    }
    if (::listen(socket.get(), kBacklog) != 0) {
        error = errnoText("listen");
        return {};
    }
    return socket;
}

std::uint16_t localPort(int socket) {
    sockaddr_in where{};
    socklen_t size = sizeof where;
    // Returns 0 on failure, otherwise the port in host byte order.
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&where), &size) != 0) return 0;
    return ntohs(where.sin_port);
}

bool watch(int epoll, int fd, std::uint64_t tag) {
    epoll_event event{};
    event.events = EPOLLIN;
    // Listener 7 is stored as 0x100000007 and a connection on descriptor 7 as plain 7, with tag 0.
    // serve splits the value again with kDescriptorMask.
    event.data.u64 = tag | static_cast<std::uint32_t>(fd);
    return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

// Returns null with the reason in error. After a success error may still hold the text of an
// attempt that failed, so the result is what counts.
std::unique_ptr<ProbePeer> ProbePeer::listen(Reply reply, const std::vector<std::string>& addresses, std::uint16_t port,
                                             std::string& error) {
    if (addresses.empty()) {
        error = "no address to listen on";
        return nullptr;
    }
    std::vector<UniqueFd> sockets;
    std::uint16_t chosen = port;
    // With port 0 the kernel picks a port that is free on the first address, but it may be taken
    // on another. Then all sockets are closed and a new port is tried, up to 20 times: if 40001 is
    // busy on the second address, the next round asks for a fresh one.
    for (int attempt = 0; attempt < kPortAttempts && sockets.size() < addresses.size(); ++attempt) {
        sockets.clear();
        UniqueFd first = listenOn(addresses.front(), port, error);
        if (!first) return nullptr;
        chosen = localPort(first.get());
        sockets.push_back(std::move(first));
        for (std::size_t i = 1; i < addresses.size(); ++i) {
            UniqueFd next = listenOn(addresses[i], chosen, error);
            if (!next) break;
            sockets.push_back(std::move(next));
        }
        // A fixed port taken on some address is not tried again.
        if (sockets.size() < addresses.size() && port != 0) return nullptr;
    }
    if (sockets.size() < addresses.size()) return nullptr;

    UniqueFd epoll(::epoll_create1(EPOLL_CLOEXEC));
    UniqueFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!epoll || !wake) {
        error = errnoText("epoll or eventfd");
        return nullptr;
    }
    for (const UniqueFd& socket : sockets) {
        if (!watch(epoll.get(), socket.get(), kListenerTag)) {
            error = errnoText("epoll_ctl");
            return nullptr;
        }
    }
    if (!watch(epoll.get(), wake.get(), kWakeTag)) {
        error = errnoText("epoll_ctl");
        return nullptr;
    }
    return std::unique_ptr<ProbePeer>(
        new ProbePeer(reply, std::move(sockets), chosen, std::move(epoll), std::move(wake)));
}

ProbePeer::ProbePeer(Reply reply, std::vector<UniqueFd> listeners, std::uint16_t port, UniqueFd epoll, UniqueFd wake)
    : reply(reply), listeners(std::move(listeners)), boundPort(port), epoll(std::move(epoll)), wake(std::move(wake)) {}

ProbePeer::~ProbePeer() {
    // The thread waits without a timeout, so the write to the eventfd is what ends it. If start
    // was never called there is nothing to join.
    if (server.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake.get(), &one, sizeof one);
        server.join();
    }
    // What is left are connections whose request was still incomplete; the table holds bare
    // descriptors, which nothing else closes.
    for (const auto& [fd, request] : requests) ::close(fd);
}

void ProbePeer::start() {
    // The thread stays joinable even after serve has returned, so a second call does nothing.
    if (!server.joinable()) server = std::thread([this] { serve(); });
}

void ProbePeer::serve() {
    epoll_event events[256];
    for (;;) {
        const int ready = ::epoll_wait(epoll.get(), events, 256, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < ready; ++i) {
            const std::uint64_t tag = events[i].data.u64 & ~kDescriptorMask;
            const int fd = static_cast<int>(events[i].data.u64 & kDescriptorMask);
            // Leaves at once, even with other events of this batch still unhandled.
            if (tag == kWakeTag) return;
            if (tag == kListenerTag) {
                acceptAll(fd);
            } else if (readRequest(fd)) {
                requests.erase(fd);
                ::close(fd);  // leaves the epoll set with it
            }
        }
    }
}

void ProbePeer::acceptAll(int listener) {
    for (;;) {
        // Accepted sockets do not inherit non-blocking mode from the listener on Linux; without
        // the flag one silent client would block the whole loop in recv.
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // EAGAIN: the backlog is empty; anything else: try at the next wake
        }
        if (reply == Reply::CloseAtOnce) {
            ::close(fd);
            continue;
        }
        // The request is usually there already; read it at once.
        if (readRequest(fd)) {
            // The entry must go with the descriptor: the kernel reuses the number, and a later
            // connection would inherit the old text.
            requests.erase(fd);
            ::close(fd);
        } else if (!watch(epoll.get(), fd, 0)) {
            // Without a place in the epoll set no event would ever finish this connection, so it
            // is dropped.
            requests.erase(fd);
            ::close(fd);
        }
    }
}

// True means the connection is finished and the caller must erase and close it; false means more
// data is awaited. The text gathered so far stays in the table between calls.
bool ProbePeer::readRequest(int fd) {
    std::string& request = requests[fd];
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got == 0) return true;  // the client went before its request was complete
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno != EAGAIN && errno != EWOULDBLOCK;
        }
        request.append(buffer, static_cast<std::size_t>(got));
        // Searches the gathered text rather than the last piece, so a blank line split between two
        // reads is still found. A head over the limit gets the same reply.
        if (request.find("\r\n\r\n") != std::string::npos || request.size() > kMaxRequest) {
            // A reply this small fits the empty send buffer of a new socket.
            ::send(fd, kHttpReply, sizeof kHttpReply - 1, MSG_NOSIGNAL);
            return true;
        }
    }
}

}  // namespace qv::bench
