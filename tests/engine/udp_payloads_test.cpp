#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "core/KnownUdpService.h"
#include "engine/DnsPayloadStrategy.h"
#include "engine/IkeV2NatTPayloadStrategy.h"
#include "engine/IkeV2PayloadStrategy.h"
#include "engine/udp_payloads.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The end is exclusive: from 84 to 212 gives 128 bytes. Both bounds must lie within the vector.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// The 84 fixed bytes that open every IKE_SA_INIT request, SPI left zero.
const Bytes kIkeFixedHead = {
    0,    0,    0,    0, 0,    0,    0,    0,    0,    0,    0,    0, 0,    0,    0,    0,    0x21, 0x20, 0x22, 0x08, 0,
    0,    0,    0,    0, 0,    0,    0xE8, 0x22, 0,    0,    0x30, 0, 0,    0,    0x2C, 0x01, 0x01, 0,    0x04, 0x03, 0,
    0,    0x0C, 0x01, 0, 0,    0x0C, 0x80, 0x0E, 0,    0x80, 0x03, 0, 0,    0x08, 0x02, 0,    0,    0x02, 0x03, 0,    0,
    0x08, 0x03, 0,    0, 0x02, 0,    0,    0,    0x08, 0x04, 0,    0, 0x02, 0x28, 0,    0,    0x88, 0,    0x02, 0,    0,
};

}  // namespace

TEST(UdpPayloads, FixedDatagramsAreExactBytes) {
    struct Case {
        std::uint16_t port;
        Bytes expected;
    };
    const Bytes snmp = {
        0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA0,
        0x19, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C,
        0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x05, 0x00,
    };
    Bytes ntp(48, 0);
    ntp[0] = 0x1B;
    const Case cases[] = {
        {53, {0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01}},
        {123, ntp},
        {161, snmp},
        {162, snmp},
        {1194, {0x38, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 0, 0, 0, 1}},
        {80, {0x00}},
        {0, {0x00}},
        {5353, {0x00}},
        {65535, {0x00}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(payloadForPort(payloadRegistry(), c.port), c.expected) << "port " << c.port;
    }
    EXPECT_EQ(snmp.size(), 40u);
}

TEST(UdpPayloads, RegistryHoldsExactlyTheKnownServicePorts) {
    const PayloadRegistry& registry = payloadRegistry();
    // Every call returns the same object, not a copy.
    EXPECT_EQ(&registry, &payloadRegistry());
    std::set<std::uint16_t> ports;
    for (const auto& entry : registry) ports.insert(entry.first);
    std::set<std::uint16_t> known;
    for (const KnownUdpService& service : knownUdpServices()) known.insert(service.port);
    // The registry and the list of known services must name the same ports, so a service added to
    // one needs an entry in the other.
    EXPECT_EQ(ports, known);
    // The literal list also catches a port added to or lost from both at once.
    EXPECT_EQ(ports, (std::set<std::uint16_t>{53, 123, 161, 162, 500, 1194, 4500}));
}

TEST(UdpPayloads, IkeV2RequestLayout) {
    const Bytes ike = payloadForPort(payloadRegistry(), 500);
    // The 84 bytes of fixed head, 128 of key data, 4 of nonce header and 16 of nonce make 232, the
    // 0xE8 in the header's length field.
    ASSERT_EQ(ike.size(), 232u);
    Bytes head = slice(ike, 0, 84);
    // The SPI differs on each call, so it is blanked to match the zeros in the fixed head.
    for (int i = 0; i < 8; ++i) head[i] = 0;
    EXPECT_EQ(head, kIkeFixedHead);
    EXPECT_EQ(slice(ike, 84, 212), Bytes(128, 0));
    // The nonce header counts itself: 0x14 is 20, its own 4 bytes and the 16 random ones.
    EXPECT_EQ(slice(ike, 212, 216), (Bytes{0, 0, 0, 0x14}));
    // A set lowest bit in the first byte means the SPI can never be all zero, which IKEv2 forbids
    // for the initiator.
    EXPECT_EQ(ike[0] & 1, 1);
}

TEST(UdpPayloads, TwoIkeV2RequestsDifferOnlyInSpiAndNonce) {
    const IkeV2PayloadStrategy builder;
    const Bytes first = builder.buildPayload();
    const Bytes second = builder.buildPayload();
    ASSERT_EQ(first.size(), 232u);
    ASSERT_EQ(second.size(), 232u);
    EXPECT_EQ(slice(first, 8, 216), slice(second, 8, 216));
    EXPECT_NE(slice(first, 0, 8), slice(second, 0, 8));
    EXPECT_NE(slice(first, 216, 232), slice(second, 216, 232));
    EXPECT_EQ(first[0] % 2, 1);
    EXPECT_EQ(second[0] % 2, 1);
}

TEST(UdpPayloads, NatTraversalRequestIsTheIkeRequestBehindAZeroMarker) {
    const Bytes natT = payloadForPort(payloadRegistry(), 4500);
    ASSERT_EQ(natT.size(), 236u);
    // On port 4500 four leading zero bytes tell IKE messages from ESP packets, whose SPI there is
    // not zero.
    EXPECT_EQ(slice(natT, 0, 4), Bytes(4, 0));
    const Bytes ike = slice(natT, 4, 236);
    EXPECT_EQ(slice(ike, 24, 28), (Bytes{0, 0, 0, 0xE8}));  // the IKE length still reads 232
    EXPECT_EQ(slice(ike, 8, 216), concat({slice(kIkeFixedHead, 8, 84), Bytes(128, 0), Bytes{0, 0, 0, 0x14}}));
    EXPECT_EQ(ike[0] & 1, 1);
    const IkeV2NatTPayloadStrategy natTBuilder;
    // Called through the base type, the builder must still add the marker: 236 bytes, not 232.
    const UdpPayloadStrategy& asBase = natTBuilder;
    EXPECT_EQ(asBase.buildPayload().size(), 236u);
}

TEST(UdpPayloads, FreshDatagramOnEveryCall) {
    // The registry hands out a new vector each time: changing one never
    // changes the next.
    Bytes dns = payloadForPort(payloadRegistry(), 53);
    dns[0] = 0xFF;
    EXPECT_EQ(payloadForPort(payloadRegistry(), 53), DnsPayloadStrategy().buildPayload());
    EXPECT_EQ(payloadForPort(payloadRegistry(), 53)[0], 0x00);
}

TEST(UdpPayloads, RandomBytesCoverTheWholeRangeAndDifferPerThread) {
    Bytes buffer(4096, 0);
    fillRandomBytes(buffer.data(), buffer.size());
    std::set<std::uint8_t> seen(buffer.begin(), buffer.end());
    EXPECT_GT(seen.size(), 200u);       // 4096 draws miss a byte value with odds around 256 * e^-16
    fillRandomBytes(buffer.data(), 0);  // nothing to fill is fine

    // Concurrent builders on several threads share no state (this runs under
    // TSan too) and draw from independent generators.
    std::vector<Bytes> spis(8);
    std::vector<std::thread> threads;
    for (auto& spi : spis) {
        threads.emplace_back([&spi] {
            for (int i = 0; i < 200; ++i) spi = slice(payloadForPort(payloadRegistry(), 500), 0, 8);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::set<Bytes>(spis.begin(), spis.end()).size(), spis.size());
}
