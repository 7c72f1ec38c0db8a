#include "platform/checksum.h"

#include <cstring>

namespace qv::platform {

std::uint16_t onesComplementChecksum(const void* bytes, std::size_t length) noexcept {
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < length; i += 2) {
        std::uint16_t word;
        std::memcpy(&word, data + i, 2);
        sum += word;
        sum = (sum & 0xFFFFu) + (sum >> 16);  // fold as we go so the sum never overflows
    }
    if (i < length) {
        const unsigned char last[2] = {data[i], 0};
        std::uint16_t word;
        std::memcpy(&word, last, 2);
        sum += word;
    }
    while (sum >> 16) sum = (sum & 0xFFFFu) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFFu);
}

}  // namespace qv::platform
