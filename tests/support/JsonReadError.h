#pragma once

#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "core/JsonSerializable.h"

namespace qv::test {

// What reading a JSON text into a fresh record gives: "" when it is
// accepted, "<library>" when the JSON library threw its own error, else the
// record's own message.
template <typename Record>
std::string jsonReadError(const char* text) {
    Record record;
    try {
        record.fromJson(nlohmann::json::parse(text));
        return "";
    } catch (const nlohmann::json::exception&) {
        return "<library>";
    } catch (const std::exception& error) {
        return error.what();
    }
}

}  // namespace qv::test
