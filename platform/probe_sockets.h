#pragma once

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/types.h>

#include "platform/UniqueFd.h"

// The socket operations of the TCP, UDP, HTTP and HTTPS probes. Every call
// works on the caller's own descriptor, so all of them may run on many
// threads at once. Failures come back as values with the errno that caused
// them; nothing raises SIGPIPE.
namespace qv::platform {

// Resolves host for IPv4 and the given socket type (SOCK_STREAM or
// SOCK_DGRAM) with port as its service; only the first answer is used.
bool resolveIPv4Endpoint(const std::string& host, std::uint16_t port, int socketType, sockaddr_in& out);

// A new IPv4 socket (close-on-exec); an empty handle on failure, errno set.
UniqueFd openSocket(int type, int protocol);

bool setBlocking(int fd, bool blocking);

enum class WaitResult {
    Ready,     // one of the events (or an error or hang-up) is pending
    TimedOut,  // nothing within the time
    Failed,    // poll itself failed
};

// Waits with poll (any descriptor number) for events on fd for at most
// timeoutMs (0 or less: only looks). An interrupted wait resumes with the
// time that is left.
WaitResult waitForSocket(int fd, short events, int timeoutMs);

enum class ConnectOutcome {
    Connected,      // established within the time
    FailedAtOnce,   // connect() itself failed
    FailedWaiting,  // no connection by the end of the wait
};

// A failed connect's error is an errno: connect()'s own; or, after the
// wait, the failed attempt's (SO_ERROR) or the failed wait's, and
// EINPROGRESS when the attempt was still in progress as the time ran out.
// A socket that connected to itself (see connectedToItself) has failed with
// ECONNREFUSED.
struct ConnectResult {
    ConnectOutcome outcome = ConnectOutcome::FailedAtOnce;
    int error = 0;
};

// Connects fd in non-blocking mode and waits for the outcome with poll for
// at most timeoutMs; a failed attempt is read from SO_ERROR. The socket is
// left non-blocking.
ConnectResult connectWithin(int fd, const sockaddr_in& address, int timeoutMs);

// Connects a datagram socket (sets its peer; nothing is sent).
bool connectDatagram(int fd, const sockaddr_in& address);

// True when a connected socket's own address and port are its peer's. A
// connect to a free local port can be given that very port as its source
// and so reach itself; nothing else listens on such a port.
bool connectedToItself(int fd);

// SO_SNDTIMEO as a timeval of timeoutMs (at least 1 ms): how long a send
// on a blocking socket may wait for room in its buffer.
bool setSendTimeout(int fd, int timeoutMs);

// One send with MSG_NOSIGNAL; the byte count or -1 with errno.
ssize_t sendNoSignal(int fd, const void* data, std::size_t size);

// Sends every byte (several sends when the kernel takes a part); false on
// the first failure, errno set.
bool sendAll(int fd, const void* data, std::size_t size);

// One receive that waits at most timeoutMs for something to arrive, with
// poll for the time that is left (not SO_RCVTIMEO, which the kernel rounds
// up by tens of milliseconds or more), on a blocking or non-blocking socket.
// Returns the byte count, 0 when the peer closed, or -1 with errno (EAGAIN
// when the time ran out; a timeoutMs of 0 or less only takes what is
// already there).
ssize_t receiveWithin(int fd, void* buffer, std::size_t size, int timeoutMs);

// A non-blocking receive: byte count, 0 when the peer closed, or -1 with
// errno (EAGAIN when nothing is waiting).
ssize_t receiveNow(int fd, void* buffer, std::size_t size);

}  // namespace qv::platform
