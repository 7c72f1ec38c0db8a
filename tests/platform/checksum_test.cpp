#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/checksum.h"

using qv::platform::onesComplementChecksum;

namespace {

// The checksum stored over the zeroed field at offset, as a sender does.
void storeChecksum(std::vector<std::uint8_t>& packet, std::size_t offset) {
    packet[offset] = packet[offset + 1] = 0;
    const std::uint16_t sum = onesComplementChecksum(packet.data(), packet.size());
    std::memcpy(&packet[offset], &sum, sizeof sum);
}

}  // namespace

TEST(OnesComplementChecksum, StoredInHostOrderGivesTheNetworkBytesOnAnyHost) {
    // RFC 1071's example: the big-endian words 0001 f203 f4f5 f6f7 sum to
    // ddf2, so the checksum field holds the bytes 22 0d.
    std::vector<std::uint8_t> data = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7, 0x00, 0x00};
    storeChecksum(data, 8);
    EXPECT_EQ(data[8], 0x22);
    EXPECT_EQ(data[9], 0x0D);
    EXPECT_EQ(onesComplementChecksum(data.data(), data.size()), 0);
}

TEST(OnesComplementChecksum, AnEchoRequestAsTheKernelChecksIt) {
    // Type 8, code 0, identifier 0x1234, sequence 1, payload "abc" (odd length).
    std::vector<std::uint8_t> echo = {8, 0, 0, 0, 0x12, 0x34, 0x00, 0x01, 'a', 'b', 'c'};
    storeChecksum(echo, 2);
    // Over big-endian words: 0800 + 1234 + 0001 + 6162 + 6300 = de97, complement 2168.
    EXPECT_EQ(echo[2], 0x21);
    EXPECT_EQ(echo[3], 0x68);
    EXPECT_EQ(onesComplementChecksum(echo.data(), echo.size()), 0);
}

TEST(OnesComplementChecksum, EdgeCases) {
    EXPECT_EQ(onesComplementChecksum(nullptr, 0), 0xFFFF);
    const std::uint8_t zeros[6] = {};
    EXPECT_EQ(onesComplementChecksum(zeros, sizeof zeros), 0xFFFF);
    const std::uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(onesComplementChecksum(ones, sizeof ones), 0x0000);
    // Carries out of the top are added back in: 0xFFFF + 0x0001 = 0x0001 after the fold.
    const std::uint8_t carry[4] = {0xFF, 0xFF, 0x00, 0x01};
    const std::uint16_t sum = onesComplementChecksum(carry, sizeof carry);
    std::uint8_t stored[2];
    std::memcpy(stored, &sum, 2);
    EXPECT_EQ(stored[0], 0xFF);
    EXPECT_EQ(stored[1], 0xFE);
}
