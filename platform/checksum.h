#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::platform {

// The ones'-complement checksum of RFC 1071, the Internet checksum of IP,
// ICMP, UDP and TCP. 16-bit words are read in host byte order, a last odd
// byte as a word padded with a zero byte after it, carries are folded in and
// the complement is returned. Since the sum does not depend on the byte
// order, the result stored in host order (memcpy) over a zeroed checksum
// field makes the buffer sum to 0 on every host: no byte swapping is needed.
// Reentrant; bytes may be null when length is 0.
std::uint16_t onesComplementChecksum(const void* bytes, std::size_t length) noexcept;

}  // namespace qv::platform
