#include "platform/UniqueFd.h"

#include <unistd.h>

namespace qv::platform {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        close();
        fd = other.release();
    }
    return *this;
}

int UniqueFd::release() noexcept {
    const int held = fd;
    fd = -1;
    return held;
}

void UniqueFd::close() noexcept {
    // Not retried on EINTR: on Linux the descriptor is gone either way.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace qv::platform
