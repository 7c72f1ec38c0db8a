#include "platform/single_instance.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <utility>

namespace qv::platform {

InstanceClaim claimInstanceName(const std::string& name, UniqueFd& holder) {
    holder.close();
    sockaddr_un address{};
    // The abstract namespace: a leading NUL byte, then the name, whose length
    // is given by the address length rather than by a terminator.
    if (name.empty() || name.size() > sizeof(address.sun_path) - 1) return InstanceClaim::Unavailable;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());

    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) return InstanceClaim::Unavailable;
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        return errno == EADDRINUSE ? InstanceClaim::HeldElsewhere : InstanceClaim::Unavailable;
    }
    holder = std::move(socket);
    return InstanceClaim::Claimed;
}

}  // namespace qv::platform
