#pragma once

#include <cstdint>
#include <string>

// The kind of probe a service asks for. The numbers are stored nowhere; the
// texts are what the database and the JSON file hold.
enum class Protocol : std::uint8_t {
    ICMP = 0,
    TCP = 1,
    UDP = 2,
    HTTP = 3,
    HTTPS = 4,
};

// "ICMP", "TCP", "UDP", "HTTP" or "HTTPS"; "Unknown" for any other value.
std::string protocolToString(Protocol protocol);

// The protocol whose text equals the argument exactly (case-sensitive, not
// trimmed). Throws std::invalid_argument("Invalid protocol string: " + text).
Protocol protocolFromString(const std::string& text);

// True for 1..65535.
bool isValidPort(std::uint16_t port);
