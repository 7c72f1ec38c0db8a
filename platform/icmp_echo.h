#pragma once

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>

// One ICMP echo exchange, the stand-in for the system's ping facility.
namespace qv::platform {

enum class EchoSocketKind {
    None,      // no echo socket could be opened
    Datagram,  // an ICMP datagram socket (allowed by net.ipv4.ping_group_range)
    Raw,       // a raw ICMP socket (needs CAP_NET_RAW)
};

enum class EchoOutcome {
    Reply,            // the echo reply to this very request
    NoReply,          // nothing answered this request within the time
    HostUnreachable,  // the local stack found no way to the host (unreachable route, no neighbour)
    ErrorReply,       // a router or the host answered this request with an ICMP error
    Failed,           // no echo socket, or another local failure (see error)
};

struct EchoResult {
    EchoOutcome outcome = EchoOutcome::Failed;
    EchoSocketKind socketKind = EchoSocketKind::None;
    std::int64_t roundTripUs = -1;  // Reply: from the send to the arrival of the reply
    int error = 0;                  // Failed, HostUnreachable: the errno behind it
    int icmpType = -1;              // ErrorReply, HostUnreachable from an ICMP error
    int icmpCode = -1;
};

// Sends one echo request carrying payload to destination and waits at most
// timeoutMs for its answer. Uses an ICMP datagram socket where the system
// allows it, else a raw socket, else fails. Only a reply whose identifier
// (chosen by the kernel on a datagram socket), sequence number, source and
// payload match this request counts; on a raw socket a kernel filter keeps
// every other probe's traffic out of the socket's queue, so many threads may
// run echoes at once without losing replies.
EchoResult sendEcho(const in_addr& destination, const std::uint8_t* payload, std::size_t size, int timeoutMs);

}  // namespace qv::platform
