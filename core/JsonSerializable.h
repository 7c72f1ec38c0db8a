#pragma once

#include <nlohmann/json.hpp>

// Base of the records that map to JSON objects. fromJson fills the record and
// validates it, throwing on bad input; a record it threw on is half filled
// and must be discarded.
class JsonSerializable {
public:
    virtual nlohmann::json toJson() const = 0;
    virtual void fromJson(const nlohmann::json& json) = 0;
    virtual ~JsonSerializable() = default;

protected:
    JsonSerializable() = default;
    JsonSerializable(const JsonSerializable&) = default;
    JsonSerializable(JsonSerializable&&) = default;
    JsonSerializable& operator=(const JsonSerializable&) = default;
    JsonSerializable& operator=(JsonSerializable&&) = default;
};
