#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/HttpProbeOverride.h"
#include "core/JsonSerializable.h"
#include "core/Service.h"

// One monitored host with its own copies of the services to probe on it.
// The hostname identifies the target everywhere; the ipAddress is probed only
// when the hostname is empty.
class Target : public JsonSerializable {
public:
    std::string hostname;
    std::string ipAddress;
    std::string description;
    std::string group;  // empty = ungrouped
    std::vector<Service> services;
    bool enabled = true;
    std::int32_t scanPeriod = 0;                                  // seconds; 0 or less = the global period
    std::int32_t alarmModeOverride = -1;                          // -1 = the global alarm mode, else 0..2
    std::map<std::string, HttpProbeOverride> httpProbeOverrides;  // by service name

    Target() = default;
    Target(const Target&) = default;
    Target(Target&&) = default;
    Target& operator=(const Target&) = default;
    Target& operator=(Target&&) = default;

    bool hasService(const Service& service) const;
    // Whether a service of this name, compared byte for byte, is held. Results
    // are kept by host and service name, so no two services of a target may
    // share one.
    bool hasServiceNamed(const std::string& name) const;
    // Appends a copy unless an equal service is already held (that one is kept as it is).
    void addService(const Service& service);
    // Erases the service at index; an index past the end does nothing.
    void removeService(std::size_t index);
    // The override for the service's name when it is 0 or more, else the service's own value.
    std::int32_t expectedHttpStatus(const Service& service) const;
    std::int32_t effectiveScanPeriod(std::int32_t globalPeriodSeconds) const;

    nlohmann::json toJson() const override;
    void fromJson(const nlohmann::json& json) override;
};
