#include "core/json_numbers.h"

#include <cmath>
#include <limits>

namespace qv {

bool jsonToWideInteger(const nlohmann::json& value, std::int64_t& out) {
    switch (value.type()) {
        case nlohmann::json::value_t::number_integer: out = value.get<std::int64_t>(); return true;
        case nlohmann::json::value_t::number_unsigned: {
            const std::uint64_t u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
            out = static_cast<std::int64_t>(u);
            return true;
        }
        case nlohmann::json::value_t::number_float: {
            const double d = std::trunc(value.get<double>());
            // 2^63 is exactly representable; anything at or above it is out of range.
            if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return false;
            out = static_cast<std::int64_t>(d);
            return true;
        }
        case nlohmann::json::value_t::boolean:
            // The library's conversion to an int takes a boolean as 0 or 1.
            out = value.get<bool>() ? 1 : 0;
            return true;
        default:
            // Any other type makes the library throw its own type error.
            out = value.get<std::int64_t>();
            return true;
    }
}

bool jsonNumberIsNegative(const nlohmann::json& value) {
    std::int64_t wide = 0;
    if (jsonToWideInteger(value, wide)) return wide < 0;
    // Only a float can be beyond 64 bits below zero.
    return value.is_number_float() && std::signbit(value.get<double>()) && !std::isnan(value.get<double>());
}

std::int32_t jsonToInt32Saturated(const nlohmann::json& value) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    std::int64_t wide = 0;
    if (!jsonToWideInteger(value, wide)) return static_cast<std::int32_t>(jsonNumberIsNegative(value) ? lo : hi);
    if (wide < lo) return static_cast<std::int32_t>(lo);
    if (wide > hi) return static_cast<std::int32_t>(hi);
    return static_cast<std::int32_t>(wide);
}

std::string jsonNumberText(const nlohmann::json& value) { return value.dump(); }

}  // namespace qv
