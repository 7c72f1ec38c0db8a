#include <gtest/gtest.h>

#include <cerrno>

#include "engine/probe_errors.h"

using qv::probeStatusForError;
using qv::ProbeStep;

namespace {

const char* nameOf(ProbeStep step) {
    switch (step) {
        case ProbeStep::ConnectCall: return "connect call";
        case ProbeStep::ConnectWait: return "connect wait";
        case ProbeStep::HttpsConnect: return "HTTPS connect";
        case ProbeStep::DatagramReceive: return "datagram receive";
        case ProbeStep::Echo: return "echo";
    }
    return "?";
}

}  // namespace

TEST(ProbeErrors, EveryProbeEndsAsItsStatusTableSays) {
    const struct {
        ProbeStep step;
        int error;
        ProbeStatus status;
    } cases[] = {
        // TCP and HTTP: a refusal at once is Refused, any other failure of
        // connect() itself an Error; after the wait, every failure is
        // Refused and only the expiry is a Timeout.
        {ProbeStep::ConnectCall, ECONNREFUSED, ProbeStatus::Refused},
        {ProbeStep::ConnectCall, ENETUNREACH, ProbeStatus::Error},
        {ProbeStep::ConnectCall, EHOSTUNREACH, ProbeStatus::Error},
        {ProbeStep::ConnectCall, EACCES, ProbeStatus::Error},
        {ProbeStep::ConnectCall, EADDRNOTAVAIL, ProbeStatus::Error},
        {ProbeStep::ConnectCall, EINVAL, ProbeStatus::Error},
        {ProbeStep::ConnectWait, EINPROGRESS, ProbeStatus::Timeout},
        {ProbeStep::ConnectWait, ECONNREFUSED, ProbeStatus::Refused},
        {ProbeStep::ConnectWait, EHOSTUNREACH, ProbeStatus::Refused},
        {ProbeStep::ConnectWait, ENETUNREACH, ProbeStatus::Refused},
        {ProbeStep::ConnectWait, ETIMEDOUT, ProbeStatus::Refused},
        {ProbeStep::ConnectWait, ENOMEM, ProbeStatus::Refused},  // the wait itself failed
        // HTTPS: only a refusal is Refused; its connect's expiry is an Error.
        {ProbeStep::HttpsConnect, ECONNREFUSED, ProbeStatus::Refused},
        {ProbeStep::HttpsConnect, EINPROGRESS, ProbeStatus::Error},
        {ProbeStep::HttpsConnect, ECONNRESET, ProbeStatus::Error},
        {ProbeStep::HttpsConnect, EHOSTUNREACH, ProbeStatus::Error},
        {ProbeStep::HttpsConnect, ENOMEM, ProbeStatus::Error},
        // UDP: a port-unreachable answer (either way it is reported) is
        // Refused; every other failure, the expiry included, a Timeout.
        {ProbeStep::DatagramReceive, ECONNREFUSED, ProbeStatus::Refused},
        {ProbeStep::DatagramReceive, ECONNRESET, ProbeStatus::Refused},
        {ProbeStep::DatagramReceive, EAGAIN, ProbeStatus::Timeout},
        {ProbeStep::DatagramReceive, EWOULDBLOCK, ProbeStatus::Timeout},
        {ProbeStep::DatagramReceive, EHOSTUNREACH, ProbeStatus::Timeout},
        {ProbeStep::DatagramReceive, ENETUNREACH, ProbeStatus::Timeout},
        {ProbeStep::DatagramReceive, ENOMEM, ProbeStatus::Timeout},
        // ICMP: no reply and an unreachable host are a Timeout, any other
        // local failure an Error.
        {ProbeStep::Echo, EAGAIN, ProbeStatus::Timeout},
        {ProbeStep::Echo, EHOSTUNREACH, ProbeStatus::Timeout},
        {ProbeStep::Echo, ENETUNREACH, ProbeStatus::Error},
        {ProbeStep::Echo, EPERM, ProbeStatus::Error},
        {ProbeStep::Echo, EACCES, ProbeStatus::Error},
        {ProbeStep::Echo, ENOBUFS, ProbeStatus::Error},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(probeStatusForError(c.step, c.error), c.status) << nameOf(c.step) << ", errno " << c.error;
    }
}

TEST(ProbeErrors, AnErrnoWithoutARowOfItsOwnTakesTheLastRow) {
    for (int unknown : {0, -1, 99999, ENOTSOCK}) {
        EXPECT_EQ(probeStatusForError(ProbeStep::ConnectCall, unknown), ProbeStatus::Error);
        EXPECT_EQ(probeStatusForError(ProbeStep::ConnectWait, unknown), ProbeStatus::Refused);
        EXPECT_EQ(probeStatusForError(ProbeStep::HttpsConnect, unknown), ProbeStatus::Error);
        EXPECT_EQ(probeStatusForError(ProbeStep::DatagramReceive, unknown), ProbeStatus::Timeout);
        EXPECT_EQ(probeStatusForError(ProbeStep::Echo, unknown), ProbeStatus::Error);
    }
}
