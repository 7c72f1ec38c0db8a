#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

// A probe as the main window tells it apart: (host name, service name), both
// UTF-8 texts of the model, compared byte for byte.
using CellKey = std::pair<std::string, std::string>;

// Hashes a probe's key, and looks one up by views of its two names without
// copying them.
struct CellKeyHash {
    using is_transparent = void;
    std::size_t operator()(const std::pair<std::string_view, std::string_view>& key) const noexcept {
        const std::size_t host = std::hash<std::string_view>{}(key.first);
        const std::size_t service = std::hash<std::string_view>{}(key.second);
        return host ^ (service + 0x9e3779b97f4a7c15ULL + (host << 6) + (host >> 2));
    }
    std::size_t operator()(const CellKey& key) const noexcept {
        return (*this)(std::pair<std::string_view, std::string_view>(key.first, key.second));
    }
};

struct CellKeyEqual {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const noexcept {
        return std::string_view(a.first) == std::string_view(b.first) &&
               std::string_view(a.second) == std::string_view(b.second);
    }
};
