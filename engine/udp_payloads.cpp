#include "engine/udp_payloads.h"

#include <random>

#include "engine/DnsPayloadStrategy.h"
#include "engine/IkeV2NatTPayloadStrategy.h"
#include "engine/IkeV2PayloadStrategy.h"
#include "engine/NtpPayloadStrategy.h"
#include "engine/OpenVpnPayloadStrategy.h"
#include "engine/SnmpPayloadStrategy.h"

namespace {

PayloadRegistry buildRegistry() {
    PayloadRegistry registry;
    registry.emplace(53, std::make_unique<DnsPayloadStrategy>());
    registry.emplace(123, std::make_unique<NtpPayloadStrategy>());
    registry.emplace(161, std::make_unique<SnmpPayloadStrategy>());
    registry.emplace(162, std::make_unique<SnmpPayloadStrategy>());
    registry.emplace(500, std::make_unique<IkeV2PayloadStrategy>());
    registry.emplace(1194, std::make_unique<OpenVpnPayloadStrategy>());
    registry.emplace(4500, std::make_unique<IkeV2NatTPayloadStrategy>());
    return registry;
}

}  // namespace

const PayloadRegistry& payloadRegistry() {
    static const PayloadRegistry registry = buildRegistry();
    return registry;
}

std::vector<std::uint8_t> payloadForPort(const PayloadRegistry& registry, std::uint16_t port) {
    const auto found = registry.find(port);
    if (found == registry.end()) return {0x00};
    return found->second->buildPayload();
}

void fillRandomBytes(std::uint8_t* buffer, std::size_t n) {
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<std::uint8_t>(byte(generator));
}
