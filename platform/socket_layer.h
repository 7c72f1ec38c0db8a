#pragma once

namespace qv::platform {

// Start and end of the socket layer. POSIX sockets need no start-up; the
// start ignores SIGPIPE for the whole process, so that a send to a peer that
// has reset the connection returns EPIPE instead of ending the program.
// Both may be called more than once.
bool startSocketLayer();
void stopSocketLayer();

}  // namespace qv::platform
