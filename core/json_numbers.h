#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// Reading JSON numbers into the model's integer fields without undefined
// behaviour. The JSON library's usual lenience is kept (a boolean reads as 0
// or 1, a fraction is cut toward zero) and its own type error is thrown for a
// value that is not a number at all; what differs is that nothing is ever
// narrowed or converted out of range behind the caller's back.

namespace qv {

// A JSON number as a wide integer. A float that is not finite or lies beyond
// 64 bits has no such value: the result is false and out is untouched.
bool jsonToWideInteger(const nlohmann::json& value, std::int64_t& out);

// Whether a JSON number reads as below zero: jsonToWideInteger's value, and
// for a float that no 64-bit integer holds, its sign (-0.5 reads as 0 and is
// not negative; NaN is not negative).
bool jsonNumberIsNegative(const nlohmann::json& value);

// A JSON number for a signed 32-bit field: out-of-range values (and floats
// beyond 64 bits or not finite) saturate at the nearest 32-bit limit.
std::int32_t jsonToInt32Saturated(const nlohmann::json& value);

// The number as the JSON text shows it, for messages ("65616", "1e+300").
std::string jsonNumberText(const nlohmann::json& value);

}  // namespace qv
