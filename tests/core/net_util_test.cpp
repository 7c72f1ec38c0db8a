// ctest-labels: unit net
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "core/net_util.h"

// Only literals and "localhost" are resolved: no test may query a resolver
// off this machine.

TEST(Resolve, Ipv4LiteralResolvesToItselfWithBothFunctions) {
    for (const char* literal : {"127.0.0.1", "10.1.2.3", "255.255.255.255"}) {
        std::string out = "unchanged";
        EXPECT_TRUE(resolveIPv4Address(literal, out));
        EXPECT_EQ(out, literal);
        // Emptied so that the second check cannot pass on the text the first call left behind.
        out.clear();
        EXPECT_TRUE(resolveHostAddress(literal, out));
        EXPECT_EQ(out, literal);
    }
}

TEST(Resolve, Ipv6LiteralOnlyResolvesWithTheAnyFamilyFunction) {
    std::string out = "unchanged";
    EXPECT_TRUE(resolveHostAddress("::1", out));
    EXPECT_EQ(out, "::1");
    out = "unchanged";
    // The answer is the canonical text of the address and not an echo of the input: the run of
    // zero groups collapses to "::".
    EXPECT_TRUE(resolveHostAddress("fe80:0:0:0:0:0:0:1", out));
    EXPECT_EQ(out, "fe80::1");
    out = "unchanged";
    // An IPv6 literal is a failure for the IPv4 function, and the caller's string must survive it.
    EXPECT_FALSE(resolveIPv4Address("::1", out));
    EXPECT_EQ(out, "unchanged");
}

TEST(Resolve, TheAddressFormGivesTheSameAnswerWithoutText) {
    for (const char* literal : {"127.0.0.1", "10.1.2.3", "255.255.255.255"}) {
        in_addr address{};
        ASSERT_TRUE(resolveIPv4Address(literal, address)) << literal;
        char text[INET_ADDRSTRLEN] = "";
        ASSERT_NE(::inet_ntop(AF_INET, &address, text, sizeof text), nullptr);
        EXPECT_STREQ(text, literal);
    }
    in_addr address{};
    ASSERT_TRUE(resolveIPv4Address("localhost", address));
    EXPECT_EQ(ntohl(address.s_addr) >> 24, 127u);
    for (const char* name : {"", "::1", "300.1.1.1."}) {
        in_addr untouched{};
        untouched.s_addr = htonl(0x01020304);
        EXPECT_FALSE(resolveIPv4Address(name, untouched)) << name;
        EXPECT_EQ(ntohl(untouched.s_addr), 0x01020304u) << name;
    }
}

TEST(Resolve, LocalhostResolves) {
    std::string out;
    ASSERT_TRUE(resolveIPv4Address("localhost", out));
    EXPECT_EQ(out.rfind("127.", 0), 0u) << out;
    out.clear();
    ASSERT_TRUE(resolveHostAddress("localhost", out));
    // Which family "localhost" yields depends on the machine's setup, so either loopback form is
    // accepted.
    EXPECT_TRUE(out == "::1" || out.rfind("127.", 0) == 0) << out;
}

TEST(Resolve, FailuresLeaveTheOutputUntouched) {
    // Malformed literals and names that cannot be valid fail without a lookup
    // leaving this machine (".invalid" is reserved and never resolves).
    for (const char* name : {"", "300.1.1.1.", "no-such-host.invalid"}) {
        std::string out = "unchanged";
        EXPECT_FALSE(resolveIPv4Address(name, out)) << name;
        EXPECT_EQ(out, "unchanged");
        EXPECT_FALSE(resolveHostAddress(name, out)) << name;
        EXPECT_EQ(out, "unchanged");
    }
}

TEST(Resolve, ConcurrentCallsAreSafe) {
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&good] {
            for (int i = 0; i < 50; ++i) {
                std::string out;
                if (resolveIPv4Address("127.0.0." + std::to_string(i + 1), out) &&
                    out == "127.0.0." + std::to_string(i + 1)) {
                    ++good;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // 8 threads with 50 lookups each make 400; a single failed or mixed-up answer lowers the
    // count.
    EXPECT_EQ(good.load(), 400);
}

TEST(MonotonicMillis, NeverGoesBackAndFollowsTheSteadyClock) {
    const std::int64_t first = monotonicMillis();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::int64_t second = monotonicMillis();
    // Cutting both readings to whole milliseconds cannot push the difference below 20: 5.9 and
    // 25.9 become 5 and 25.
    EXPECT_GE(second - first, 20);
    // The wide upper bound tolerates a busy machine but still catches a wrong unit, since 20 ms in
    // microseconds would be 20000.
    EXPECT_LT(second - first, 5000);
}

TEST(InternetChecksum, KnownValues) {
    // The sum over nothing is 0 and its complement 0xFFFF; a null pointer is accepted with length
    // 0.
    EXPECT_EQ(internetChecksum(nullptr, 0), 0xFFFF);
    const unsigned char two[] = {0x00, 0x01};
    const unsigned char odd[] = {0x01};
    // Words are read in host byte order: on a little-endian host 00 01 is 0x0100.
    if constexpr (std::endian::native == std::endian::little) {
        EXPECT_EQ(internetChecksum(two, 2), 0xFEFF);
        // The lone byte counts as the word 0x0001, as if a zero followed it, and the complement is
        // 0xFFFE.
        EXPECT_EQ(internetChecksum(odd, 1), 0xFFFE);
    }
    const unsigned char allOnes[] = {0xFF, 0xFF, 0xFF, 0xFF};
    // 0xFFFF + 0xFFFF = 0x1FFFE; folding the carry gives 0xFFFF, whose complement is 0. The result
    // is the same in either byte order.
    EXPECT_EQ(internetChecksum(allOnes, 4), 0x0000);
}

TEST(InternetChecksum, ABufferWithItsChecksumStoredSumsToZero) {
    // An ICMP echo header with a payload, checksum field at bytes 2..3.
    std::vector<unsigned char> packet = {8, 0, 0, 0, 0x12, 0x34, 0x00, 0x01};
    // 8 + 47 = 55 bytes, so the odd last byte is covered as well.
    for (int i = 0; i < 47; ++i) packet.push_back(static_cast<unsigned char>('A' + i % 26));
    // The sum has to be taken while the checksum field is still zero. Storing it adds the
    // complement of the rest, which brings the total to 0xFFFF and the result to 0.
    const std::uint16_t sum = internetChecksum(packet.data(), packet.size());
    std::memcpy(packet.data() + 2, &sum, 2);
    EXPECT_EQ(internetChecksum(packet.data(), packet.size()), 0);
}

TEST(InternetChecksum, LongBuffersFoldCarries) {
    // 524288 words of 0xFFFF add up to more than 32 bits can hold, so carries lost on the way
    // would change the result.
    std::vector<unsigned char> buffer(1 << 20, 0xFF);
    EXPECT_EQ(internetChecksum(buffer.data(), buffer.size()), 0x0000);
    buffer.assign(100001, 0x80);
    const std::uint16_t sum = internetChecksum(buffer.data(), buffer.size());
    // The first zero completes the odd last word, bytes 100000 and 100001; the other two make a
    // word of their own at an even offset, where the sum is stored.
    buffer.push_back(0);  // pad to even, then store the sum in two extra bytes
    buffer.push_back(0);
    buffer.push_back(0);
    std::memcpy(buffer.data() + buffer.size() - 2, &sum, 2);
    // Padding the odd byte with zero does not change the sum.
    EXPECT_EQ(internetChecksum(buffer.data(), buffer.size()), 0);
}
