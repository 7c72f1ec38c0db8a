/*
 * Translates protocol values to their texts and back. A new protocol needs an entry in both
 * functions, or its text could be written but not read again.
 */
#include "core/Protocol.h"

#include <stdexcept>

std::string protocolToString(Protocol protocol) {
    switch (protocol) {
        case Protocol::ICMP: return "ICMP";
        case Protocol::TCP: return "TCP";
        case Protocol::UDP: return "UDP";
        case Protocol::HTTP: return "HTTP";
        case Protocol::HTTPS: return "HTTPS";
    }
    // Reached only by a number outside the enumerators; protocolFromString refuses this text.
    return "Unknown";
}

Protocol protocolFromString(const std::string& text) {
    if (text == "ICMP") return Protocol::ICMP;
    if (text == "TCP") return Protocol::TCP;
    if (text == "UDP") return Protocol::UDP;
    if (text == "HTTP") return Protocol::HTTP;
    if (text == "HTTPS") return Protocol::HTTPS;
    throw std::invalid_argument("Invalid protocol string: " + text);
}

bool isValidPort(std::uint16_t port) { return port != 0; }
