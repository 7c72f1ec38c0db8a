#include "core/Service.h"

#include <stdexcept>

#include "core/control_characters.h"
#include "core/json_numbers.h"

Service::Service(std::string name, Protocol protocol, std::uint16_t port, bool isDefault)
    : name(std::move(name)),
      protocol(protocol),
      port(protocol == Protocol::ICMP ? std::uint16_t{0} : port),
      isDefault(isDefault) {}

bool Service::operator==(const Service& other) const { return protocol == other.protocol && port == other.port; }

std::string Service::protocolName() const { return protocolToString(protocol); }

// A service "Web" on HTTPS port 443 gives "Web (HTTPS:443)"; ICMP has no port to show.
std::string Service::displayLabel() const {
    std::string label = name + " (" + protocolName();
    if (protocol != Protocol::ICMP) label += ":" + std::to_string(port);
    return label + ")";
}

nlohmann::json Service::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["name"] = name;
    json["protocol"] = protocolName();
    json["port"] = port;
    json["isDefault"] = isDefault;
    json["httpExpectedStatus"] = httpExpectedStatus;
    return json;
}

void Service::fromJson(const nlohmann::json& json) {
    name = json.at("name").get<std::string>();
    if (name.empty()) throw std::runtime_error("Service has an empty name.");

    protocol = protocolFromString(json.at("protocol").get<std::string>());

    // The port is tested as a wide number before it is narrowed to 16 bits.
    // The name is shown escaped: a NUL in it would cut the message short.
    const nlohmann::json& portValue = json.at("port");
    std::int64_t wide = 0;
    const bool representable = qv::jsonToWideInteger(portValue, wide);
    if (protocol == Protocol::ICMP) {
        if (!representable || wide != 0) {
            throw std::runtime_error("ICMP service '" + qv::escapeControlCharacters(name) + "' must have port 0.");
        }
    } else if (!representable || wide < 1 || wide > 65535) {
        const std::string number = representable ? std::to_string(wide) : qv::jsonNumberText(portValue);
        throw std::runtime_error("Service '" + qv::escapeControlCharacters(name) + "' has invalid port " + number +
                                 ".");
    }
    port = static_cast<std::uint16_t>(wide);

    isDefault = json.value("isDefault", false);
    const auto status = json.find("httpExpectedStatus");
    httpExpectedStatus = status == json.end() ? 200 : qv::jsonToInt32Saturated(*status);
}

Service makeHttpProbeService(const std::string& name, std::uint16_t port, std::int32_t expectedStatus) {
    Service service(name, Protocol::HTTP, port, false);
    service.httpExpectedStatus = expectedStatus;
    return service;
}

Service makeHttpsProbeService(const std::string& name, std::uint16_t port, std::int32_t expectedStatus) {
    Service service(name, Protocol::HTTPS, port, false);
    service.httpExpectedStatus = expectedStatus;
    return service;
}
