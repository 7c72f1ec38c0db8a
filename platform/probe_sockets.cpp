#include "platform/probe_sockets.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace qv::platform {
namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
    // Rounded up so that a remainder below one millisecond does not become 0 and end a wait early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

}  // namespace

// Uses the first address returned and leaves out untouched on failure. getaddrinfo takes no time
// limit, so a slow name lookup blocks the caller.
bool resolveIPv4Endpoint(const std::string& host, std::uint16_t port, int socketType, sockaddr_in& out) {
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = socketType;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), service, &hints, &list) != 0 || list == nullptr) return false;
    const bool usable = list->ai_family == AF_INET && list->ai_addrlen >= sizeof(sockaddr_in);
    if (usable) std::memcpy(&out, list->ai_addr, sizeof out);
    ::freeaddrinfo(list);
    return usable;
}

UniqueFd openSocket(int type, int protocol) { return UniqueFd(::socket(AF_INET, type | SOCK_CLOEXEC, protocol)); }

bool setBlocking(int fd, bool blocking) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    // The other status flags are kept, and the second call is skipped when the mode is already
    // right.
    return wanted == flags || ::fcntl(fd, F_SETFL, wanted) == 0;
}

WaitResult waitForSocket(int fd, short events, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        // Ready also covers an error or hang-up, which poll reports whatever events were asked
        // for; the caller learns which from its next call on the socket.
        if (ready > 0) return WaitResult::Ready;
        if (ready == 0) return WaitResult::TimedOut;
        if (errno != EINTR) return WaitResult::Failed;
    }
}

namespace {

// The end of a connect in progress: Linux reports it as writability (or an
// error or hang-up); whether it succeeded is in SO_ERROR.
ConnectResult waitForConnect(int fd, int timeoutMs) {
    ConnectResult result;
    result.outcome = ConnectOutcome::FailedWaiting;
    switch (waitForSocket(fd, POLLOUT, timeoutMs)) {
        case WaitResult::TimedOut: result.error = EINPROGRESS; return result;
        case WaitResult::Failed: result.error = errno; return result;
        case WaitResult::Ready: break;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        result.error = errno;
    } else if (error != 0) {
        result.error = error;
    } else {
        result.outcome = ConnectOutcome::Connected;
    }
    return result;
}

}  // namespace

ConnectResult connectWithin(int fd, const sockaddr_in& address, int timeoutMs) {
    ConnectResult result;
    if (!setBlocking(fd, false)) {
        result.error = errno;
        return result;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        result.outcome = ConnectOutcome::Connected;
    } else if (errno == EINPROGRESS || errno == EINTR) {
        result = waitForConnect(fd, timeoutMs);
    } else {
        result.error = errno;
        return result;
    }
    if (result.outcome == ConnectOutcome::Connected && connectedToItself(fd)) {
        result.outcome = ConnectOutcome::FailedWaiting;
        result.error = ECONNREFUSED;
    }
    return result;
}

// Sends nothing: it fixes the peer, so plain send works and datagrams from other addresses are
// filtered out.
bool connectDatagram(int fd, const sockaddr_in& address) {
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool connectedToItself(int fd) {
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
        return false;
    }
    return local.sin_family == AF_INET && peer.sin_family == AF_INET && local.sin_port == peer.sin_port &&
           local.sin_addr.s_addr == peer.sin_addr.s_addr;
}

bool setSendTimeout(int fd, int timeoutMs) {
    const int ms = std::max(timeoutMs, 1);  // a zero timeval would mean "wait forever"
    timeval value{};
    value.tv_sec = ms / 1000;
    value.tv_usec = (ms % 1000) * 1000;
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value) == 0;
}

ssize_t sendNoSignal(int fd, const void* data, std::size_t size) {
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a closed connection into EPIPE instead of a SIGPIPE that would end
        // the process.
        sent = ::send(fd, data, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

// Repeats after short sends. On false, part of the data may already have gone out, so the call
// cannot simply be repeated; size 0 succeeds without sending.
bool sendAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = sendNoSignal(fd, bytes, size);
        if (sent <= 0) {
            if (sent == 0) errno = EPIPE;
            return false;
        }
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

ssize_t receiveWithin(int fd, void* buffer, std::size_t size, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        const ssize_t received = receiveNow(fd, buffer, size);
        if (received >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return received;
        // Nothing yet: wait for the time that is left. A wake-up without
        // data (a datagram dropped for its checksum) goes round again.
        switch (waitForSocket(fd, POLLIN, millisecondsLeft(deadline))) {
            case WaitResult::Ready: break;
            case WaitResult::TimedOut: errno = EAGAIN; return -1;
            case WaitResult::Failed: return -1;
        }
    }
}

// Returns -1 with EAGAIN when nothing is waiting, whatever the socket's blocking mode; on a stream
// socket 0 means the peer has closed its side.
ssize_t receiveNow(int fd, void* buffer, std::size_t size) {
    ssize_t received;
    do {
        received = ::recv(fd, buffer, size, MSG_DONTWAIT);
    } while (received < 0 && errno == EINTR);
    return received;
}

}  // namespace qv::platform
