#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/UdpPayloadStrategy.h"

// Port -> the builder of its request datagram.
using PayloadRegistry = std::unordered_map<std::uint16_t, std::unique_ptr<UdpPayloadStrategy>>;

// The process-wide registry: DNS 53, NTP 123, SNMP 161 and 162, IKEv2 500,
// OpenVPN 1194, IKEv2 NAT-T 4500. Built on first use, never changed after;
// safe to read from any thread.
const PayloadRegistry& payloadRegistry();

// A freshly built request for the port, or a single zero byte for a port
// without a builder.
std::vector<std::uint8_t> payloadForPort(const PayloadRegistry& registry, std::uint16_t port);

// Fills n bytes with random values from a generator owned by the calling
// thread (seeded once from the system's random device).
void fillRandomBytes(std::uint8_t* buffer, std::size_t n);
