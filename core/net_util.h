#pragma once

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <string>

// Resolves a name to its first IPv4 address in dotted-decimal form. On
// failure returns false and leaves out untouched. Blocks for as long as the
// system's resolver takes.
bool resolveIPv4Address(const std::string& hostname, std::string& out);

// The same lookup with the address itself as the answer, for callers that
// need no text (the ICMP probe).
bool resolveIPv4Address(const std::string& hostname, in_addr& out);

// Resolves a name to the first address of any family (IPv4 dotted-decimal or
// IPv6 text form). True when out then holds an address; on a failed lookup
// out is untouched.
bool resolveHostAddress(const std::string& hostname, std::string& out);

// Milliseconds of the steady clock; only differences are meaningful.
std::int64_t monotonicMillis();

// The RFC 1071 Internet checksum; 16-bit words are read in host byte order
// (the platform's onesComplementChecksum).
std::uint16_t internetChecksum(const void* bytes, std::size_t length);
