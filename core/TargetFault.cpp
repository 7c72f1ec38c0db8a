#include "core/TargetFault.h"

#include <set>
#include <string_view>

#include "core/control_characters.h"

namespace {

// The first service name that an earlier service of the target already has.
const std::string* firstTwinServiceName(const Target& target) {
    std::set<std::string_view> names;
    for (const Service& service : target.services) {
        if (!names.insert(service.name).second) return &service.name;
    }
    return nullptr;
}

}  // namespace

std::optional<TargetFault> TargetFault::firstIn(const std::vector<Target>& targets) {
    std::set<std::string_view> hostnames;
    for (std::size_t index = 0; index < targets.size(); ++index) {
        const Target& target = targets[index];
        TargetFault fault;
        fault.targetIndex = index;
        if (qv::containsControlCharacter(target.hostname)) {
            fault.kind = Kind::ControlCharacterInHostname;
            return fault;
        }
        if (const std::string* twin = firstTwinServiceName(target)) {
            fault.kind = Kind::TwinServiceName;
            fault.serviceName = *twin;
            return fault;
        }
        if (!hostnames.insert(target.hostname).second) {
            fault.kind = Kind::SharedHostname;
            return fault;
        }
    }
    return std::nullopt;
}
