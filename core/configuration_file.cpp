#include "core/configuration_file.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/json_numbers.h"
#include "platform/file_io.h"

namespace {

constexpr std::int64_t kFormatVersion = 1;

// Whether a failed replacement means the file could not be made in its place
// at all (a missing or forbidden folder, a folder of that name, a read-only
// file system) rather than that its bytes could not be written.
bool isOpenFailure(const std::error_code& error) {
    switch (error.value()) {
        case ENOENT:
        case ENOTDIR:
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ENAMETOOLONG:
        case ELOOP:
        case EMFILE:
        case ENFILE:
        case ETXTBSY:
        case EEXIST:
        case EBUSY:
        case EINVAL: return true;
        default: return false;
    }
}

// The whole file as text, at most kMaxConfigurationBytes of it. Only a
// regular file is read: a folder, a pipe or a device has no configuration.
std::string readConfigurationText(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        throw std::runtime_error("Cannot open file: " + path);
    }
    std::ifstream file(path);
    if (!file.is_open()) throw std::runtime_error("Cannot open file: " + path);

    std::string text;
    char buffer[64 * 1024];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        const auto count = static_cast<std::size_t>(file.gcount());
        if (text.size() + count > kMaxConfigurationBytes) {
            throw std::runtime_error("JSON parse error: the file is larger than " +
                                     std::to_string(kMaxConfigurationBytes) + " bytes");
        }
        text.append(buffer, count);
    }
    if (file.bad()) throw std::runtime_error("Cannot open file: " + path);
    return text;
}

// True when the root carries version 1. The library's own number conversion
// decides (1.0 and true pass; a text throws its type error); a number that no
// 64-bit integer holds is just another unsupported version.
bool hasSupportedVersion(const nlohmann::json& root) {
    if (!root.is_object()) return false;
    const auto version = root.find("version");
    if (version == root.end()) return false;
    std::int64_t value = 0;
    return qv::jsonToWideInteger(*version, value) && value == kFormatVersion;
}

template <typename Record>
std::vector<Record> readRecords(const nlohmann::json& root, const char* key) {
    std::vector<Record> records;
    const auto list = root.find(key);
    if (list == root.end() || !list->is_array()) return records;
    records.reserve(list->size());
    for (const nlohmann::json& element : *list) {
        Record record;
        record.fromJson(element);
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace

void saveConfiguration(const std::string& path, const std::vector<Service>& services,
                       const std::vector<Target>& targets) {
    nlohmann::json root = nlohmann::json::object();
    root["version"] = kFormatVersion;
    nlohmann::json serviceList = nlohmann::json::array();
    for (const Service& service : services) serviceList.push_back(service.toJson());
    root["services"] = std::move(serviceList);
    nlohmann::json targetList = nlohmann::json::array();
    for (const Target& target : targets) targetList.push_back(target.toJson());
    root["targets"] = std::move(targetList);

    // Throws the library's type error for a text that is not valid UTF-8,
    // before anything is written.
    const std::string text = root.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);

    const std::error_code error = qv::platform::replaceFile(std::filesystem::path(path), text);
    if (!error) return;
    if (isOpenFailure(error)) throw std::runtime_error("Cannot open file for writing: " + path);
    throw std::runtime_error("Write error while saving: " + path);
}

Configuration loadConfiguration(const std::string& path) {
    const std::string text = readConfigurationText(path);

    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text, nullptr, true, false);
    } catch (const nlohmann::json::parse_error& error) {
        throw std::runtime_error(std::string("JSON parse error: ") + error.what());
    }

    if (!hasSupportedVersion(root)) {
        throw std::runtime_error("Unsupported or missing version field in configuration file.");
    }

    Configuration configuration;
    configuration.services = readRecords<Service>(root, "services");
    configuration.targets = readRecords<Target>(root, "targets");
    return configuration;
}
