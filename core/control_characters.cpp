#include "core/control_characters.h"

#include <cstddef>

namespace qv {
namespace {

constexpr unsigned char kC1Lead = 0xC2;

// The code of the control character that starts at text[i] and its length
// in bytes; 0 bytes when none starts there.
std::size_t controlAt(std::string_view text, std::size_t i, unsigned& code) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
        code = byte;
        return 1;
    }
    if (byte == kC1Lead && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) {
            code = next;
            return 2;
        }
    }
    return 0;
}

}  // namespace

bool containsControlCharacter(std::string_view utf8) {
    unsigned code = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (controlAt(utf8, i, code) > 0) return true;
    }
    return false;
}

std::string escapeControlCharacters(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size());
    unsigned code = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = controlAt(utf8, i, code);
        if (length == 0) {
            out += utf8[i++];
            continue;
        }
        out += "\\u00";
        out += kHex[code >> 4];
        out += kHex[code & 0xF];
        i += length;
    }
    return out;
}

}  // namespace qv
