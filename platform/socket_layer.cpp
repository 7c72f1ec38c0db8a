/*
 * Ignores SIGPIPE through sigaction; stopping does nothing, so the signal stays ignored
 * afterwards.
 */
#include "platform/socket_layer.h"

#include <csignal>

namespace qv::platform {

bool startSocketLayer() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGPIPE, &action, nullptr) == 0;
}

void stopSocketLayer() {}

}  // namespace qv::platform
