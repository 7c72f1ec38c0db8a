#include "core/KnownUdpService.h"

const std::vector<KnownUdpService>& knownUdpServices() {
    static const std::vector<KnownUdpService> list{
        {53, "DNS"},          {123, "NTP"},      {161, "SNMP"},         {162, "SNMP Trap"},
        {500, "IKEv2/IPSec"}, {1194, "OpenVPN"}, {4500, "IKEv2 NAT-T"},
    };
    return list;
}
