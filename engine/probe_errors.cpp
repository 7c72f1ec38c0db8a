#include "engine/probe_errors.h"

#include <cerrno>
#include <iterator>

namespace qv {
namespace {

struct ErrorRow {
    int error;
    ProbeStatus connectCall;
    ProbeStatus connectWait;
    ProbeStatus httpsConnect;
    ProbeStatus datagramReceive;
    ProbeStatus echo;
};

using enum ProbeStatus;

static_assert(EAGAIN == EWOULDBLOCK, "one row stands for both");

// The columns are the steps of ProbeStep, in its order. The HTTPS column
// differs on purpose: that probe knows no Timeout, and only a refusal is
// Refused; everything else that keeps it from connecting is an Error.
constexpr ErrorRow kRows[] = {
    //  errno          call     wait     HTTPS    datagram echo
    // A reset answered the SYN, or an ICMP port-unreachable the datagram:
    // the host is up and nothing listens there (also a socket that was
    // given its own destination as its source and so reached itself).
    {ECONNREFUSED, Refused, Refused, Refused, Refused, Error},
    // A reset: some stacks report a datagram's port-unreachable this way;
    // during a connect, an attempt that failed.
    {ECONNRESET, Error, Refused, Error, Refused, Error},
    // The connect was still in progress when the time ran out: no answer at
    // all, the packets were dropped on the way. HTTPS: Error. (Never a
    // failure of connect() itself.)
    {EINPROGRESS, Timeout, Timeout, Error, Timeout, Timeout},
    // Nothing arrived within the time: the datagram's receive or the echo
    // timed out.
    {EAGAIN, Error, Refused, Error, Timeout, Timeout},
    // The kernel gave up a connect whose SYNs all went unanswered (only with
    // a wait longer than its retries, about two minutes): an attempt that
    // failed, as any other.
    {ETIMEDOUT, Error, Refused, Error, Timeout, Error},
    // No way to the host: at once from an unreachable route; after the wait
    // from an ICMP host-unreachable or a neighbour that never answered. A
    // datagram or an echo to such a host gets no answer, which is a Timeout.
    {EHOSTUNREACH, Error, Refused, Error, Timeout, Timeout},
    // No route to the network (at once, also for a broadcast or multicast
    // address), or a router's net-unreachable answer after the wait.
    {ENETUNREACH, Error, Refused, Error, Timeout, Error},
    // A prohibit route, a broadcast address, or no right to an ICMP socket.
    {EACCES, Error, Refused, Error, Timeout, Error},
    // A local firewall rule rejected the packet.
    {EPERM, Error, Refused, Error, Timeout, Error},
    // No local address or port left to send from.
    {EADDRNOTAVAIL, Error, Refused, Error, Timeout, Error},
    // Every other errno: a local failure at once; after the wait, an attempt
    // or the wait itself that failed; for a datagram, nothing received.
    {0, Error, Refused, Error, Timeout, Error},
};

constexpr bool eachErrnoOnce() {
    for (const ErrorRow& row : kRows)
        for (const ErrorRow& other : kRows)
            if (&row != &other && row.error == other.error) return false;
    return true;
}
static_assert(eachErrnoOnce());

ProbeStatus statusAt(const ErrorRow& row, ProbeStep step) {
    switch (step) {
        case ProbeStep::ConnectCall: return row.connectCall;
        case ProbeStep::ConnectWait: return row.connectWait;
        case ProbeStep::HttpsConnect: return row.httpsConnect;
        case ProbeStep::DatagramReceive: return row.datagramReceive;
        case ProbeStep::Echo: return row.echo;
    }
    return Error;
}

}  // namespace

ProbeStatus probeStatusForError(ProbeStep step, int error) {
    const ErrorRow* row = &kRows[std::size(kRows) - 1];
    for (const ErrorRow& candidate : kRows) {
        if (candidate.error == error) {
            row = &candidate;
            break;
        }
    }
    return statusAt(*row, step);
}

}  // namespace qv
