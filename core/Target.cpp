#include "core/Target.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/control_characters.h"
#include "core/json_numbers.h"

bool Target::hasService(const Service& service) const {
    return std::find(services.begin(), services.end(), service) != services.end();
}

bool Target::hasServiceNamed(const std::string& name) const {
    return std::any_of(services.begin(), services.end(), [&](const Service& held) { return held.name == name; });
}

void Target::addService(const Service& service) {
    // A second service with the same protocol and port is ignored, even under another name; the
    // first keeps its name and expected status.
    if (!hasService(service)) services.push_back(service);
}

void Target::removeService(std::size_t index) {
    // An index past the end is ignored, also on an empty list. Later services move down by one, so
    // positions held by a caller shift.
    if (index < services.size()) services.erase(services.begin() + static_cast<std::ptrdiff_t>(index));
}

std::int32_t Target::expectedHttpStatus(const Service& service) const {
    const auto found = httpProbeOverrides.find(service.name);
    // With 200 on the service, an override of 404 gives 404 and one of -1 gives 200. Zero counts
    // as an override.
    if (found != httpProbeOverrides.end() && found->second.expectedStatus >= 0) return found->second.expectedStatus;
    return service.httpExpectedStatus;
}

std::int32_t Target::effectiveScanPeriod(std::int32_t globalPeriodSeconds) const {
    // A target period of 30 wins over a global 60; 0 means the global 60 applies.
    return scanPeriod > 0 ? scanPeriod : globalPeriodSeconds;
}

nlohmann::json Target::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["hostname"] = hostname;
    json["ipAddress"] = ipAddress;
    json["description"] = description;
    json["group"] = group;
    json["enabled"] = enabled;
    json["scanPeriod"] = scanPeriod;
    json["alarmModeOverride"] = alarmModeOverride;
    // Created as an array explicitly, so a target without services is written as [] and not as
    // null.
    nlohmann::json list = nlohmann::json::array();
    for (const Service& service : services) list.push_back(service.toJson());
    json["services"] = std::move(list);
    nlohmann::json overrides = nlohmann::json::object();
    for (const auto& [name, entry] : httpProbeOverrides) overrides[name] = {{"expectedStatus", entry.expectedStatus}};
    json["httpProbeOverrides"] = std::move(overrides);
    return json;
}

void Target::fromJson(const nlohmann::json& json) {
    hostname = json.at("hostname").get<std::string>();
    if (hostname.empty()) throw std::runtime_error("A target has an empty hostname.");

    ipAddress = json.value("ipAddress", std::string());
    description = json.value("description", std::string());
    group = json.value("group", std::string());
    enabled = json.value("enabled", true);

    scanPeriod = 0;
    if (const auto period = json.find("scanPeriod"); period != json.end()) {
        // Tested as a wide number before it is narrowed: a period beyond 32
        // bits is refused rather than wrapped. The name is shown escaped: a
        // NUL in it would cut the message short.
        constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
        if (qv::jsonNumberIsNegative(*period)) {
            throw std::runtime_error("Target '" + qv::escapeControlCharacters(hostname) + "' has negative scanPeriod.");
        }
        std::int64_t wide = 0;
        const bool representable = qv::jsonToWideInteger(*period, wide);
        if (!representable || wide > kLargest) {
            const std::string number = representable ? std::to_string(wide) : qv::jsonNumberText(*period);
            throw std::runtime_error("Target '" + qv::escapeControlCharacters(hostname) + "' has scanPeriod " + number +
                                     ", above the largest allowed value " + std::to_string(kLargest) + ".");
        }
        scanPeriod = static_cast<std::int32_t>(wide);
    }

    const auto alarm = json.find("alarmModeOverride");
    alarmModeOverride = alarm == json.end() ? -1 : qv::jsonToInt32Saturated(*alarm);

    services.clear();
    if (const auto list = json.find("services"); list != json.end() && list->is_array()) {
        for (const nlohmann::json& element : *list) {
            Service service;
            service.fromJson(element);
            services.push_back(std::move(service));
        }
    }

    httpProbeOverrides.clear();
    if (const auto overrides = json.find("httpProbeOverrides"); overrides != json.end() && overrides->is_object()) {
        for (const auto& [name, member] : overrides->items()) {
            HttpProbeOverride entry;
            const nlohmann::json& value = member;
            // A member that is not an object raises the library's own type error.
            if (!value.is_object()) (void)value.value("expectedStatus", -1);
            const auto status = value.find("expectedStatus");
            entry.expectedStatus = status == value.end() ? -1 : qv::jsonToInt32Saturated(*status);
            httpProbeOverrides[name] = entry;
        }
    }
}
