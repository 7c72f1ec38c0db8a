#include "core/net_util.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/checksum.h"

namespace {

// Text lengths of the original platform (its buffers are a little larger
// than POSIX's INET_ADDRSTRLEN and INET6_ADDRSTRLEN).
constexpr std::size_t kIpv4TextLength = 22;
constexpr std::size_t kIpv6TextLength = 65;

// Owns the resolver's answer list for one lookup; a copy would free it twice.
struct AddressList {
    addrinfo* head = nullptr;
    AddressList() = default;
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;
    ~AddressList() {
        if (head != nullptr) ::freeaddrinfo(head);
    }
};

bool lookUp(const std::string& hostname, int family, AddressList& list) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = family;
    // With a socket type given, the resolver does not repeat each address for every type it
    // supports.
    hints.ai_socktype = SOCK_STREAM;
    return ::getaddrinfo(hostname.c_str(), nullptr, &hints, &list.head) == 0 && list.head != nullptr;
}

}  // namespace

bool resolveIPv4Address(const std::string& hostname, in_addr& out) {
    AddressList list;
    if (!lookUp(hostname, AF_INET, list) || list.head->ai_family != AF_INET ||
        list.head->ai_addrlen < sizeof(sockaddr_in)) {
        return false;
    }
    out = reinterpret_cast<const sockaddr_in*>(list.head->ai_addr)->sin_addr;
    return true;
}

bool resolveIPv4Address(const std::string& hostname, std::string& out) {
    in_addr address{};
    if (!resolveIPv4Address(hostname, address)) return false;
    char text[kIpv4TextLength];
    std::memset(text, 0, sizeof text);
    if (::inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) return false;
    out = text;
    return true;
}

bool resolveHostAddress(const std::string& hostname, std::string& out) {
    AddressList list;
    if (!lookUp(hostname, AF_UNSPEC, list)) return false;
    char text[kIpv6TextLength];
    // The zero fill leaves an empty text when the family is neither of the two or the conversion
    // fails; out then becomes empty and the result false.
    std::memset(text, 0, sizeof text);
    const addrinfo* first = list.head;
    if (first->ai_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(first->ai_addr)->sin_addr, text, sizeof text);
    } else if (first->ai_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(first->ai_addr)->sin6_addr, text, sizeof text);
    }
    out = text;
    return !out.empty();
}

std::int64_t monotonicMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::uint16_t internetChecksum(const void* bytes, std::size_t length) {
    return qv::platform::onesComplementChecksum(bytes, length);
}
