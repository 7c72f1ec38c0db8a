#pragma once

#include "core/ProbeStatus.h"

namespace qv {

// Where in a probe a socket call failed. One errno can mean different things
// at different steps: a route that is missing when connect() is called is a
// local error, while the same errno reported after the wait is an attempt
// that failed on the way.
enum class ProbeStep {
    ConnectCall,   // TCP, HTTP: connect() itself failed
    ConnectWait,   // TCP, HTTP: no connection by the end of the wait (the attempt or the wait failed, or the time ran
                   // out)
    HttpsConnect,  // HTTPS: the connect failed, at once or by the end of the wait
    DatagramReceive,  // UDP: the receive of the answer failed or got nothing in time
    Echo,             // ICMP: the echo exchange failed locally or got nothing in time
};

// The status a probe ends with when a socket call at step failed with error
// (an errno). Every probe maps its socket failures through this one table,
// one row per errno; an errno without a row of its own takes the last row.
// Two expiries are errnos too: a connect still in progress when the time
// ran out is EINPROGRESS, a receive or echo that got nothing is EAGAIN.
// Reentrant.
ProbeStatus probeStatusForError(ProbeStep step, int error);

}  // namespace qv
