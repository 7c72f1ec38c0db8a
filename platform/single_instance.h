#pragma once

#include <string>

#include "platform/UniqueFd.h"

namespace qv::platform {

// What a claim of the program's instance name found.
enum class InstanceClaim {
    Claimed,        // this process holds the name now
    HeldElsewhere,  // another process (or another claim of this one) holds it
    Unavailable,    // the name could not be claimed at all (no socket, a bad name)
};

// Claims a name that only one process at a time can hold: an abstract Unix
// socket bound to it. Nothing is written to the file system, so there is no
// file that another user could plant or that a crash could leave behind; the
// name is free again the moment the holder is closed or the process ends in
// any way, SIGKILL included. The socket is close-on-exec: programs started by
// the holder (a browser, say) never keep the name.
//
// Abstract names are scoped to the network namespace: every process of the
// machine's usual namespace, of every user, sees the same name, while a
// process in a namespace of its own (a container, a test) does not.
//
// name: at most 107 bytes, not empty. On Claimed, holder owns the socket
// until it is closed; otherwise it is left closed.
InstanceClaim claimInstanceName(const std::string& name, UniqueFd& holder);

}  // namespace qv::platform
