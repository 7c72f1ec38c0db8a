#pragma once

#include <cstdint>
#include <vector>

// A well-known UDP service: the probes shape their request for its port and
// the database seeds the built-in catalogue from the list.
struct KnownUdpService {
    std::uint16_t port;
    const char* name;
};

// DNS 53, NTP 123, SNMP 161, SNMP Trap 162, IKEv2/IPSec 500, OpenVPN 1194,
// IKEv2 NAT-T 4500, in that order.
const std::vector<KnownUdpService>& knownUdpServices();
