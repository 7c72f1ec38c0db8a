#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/Target.h"

// What makes a list of targets unfit to be stored, as an import checks it
// before anything changes: the first target at fault and why. Results, the
// database row and the grid cell of a probe are all found by host name and
// service name, so two targets of one host name, or two services of one
// name on one target, would mix their records; a control character in a
// host name cannot be probed and would be cut or split where the name is
// written. The caller words the message.
class TargetFault {
public:
    enum class Kind {
        ControlCharacterInHostname,  // see control_characters.h
        TwinServiceName,             // serviceName is held twice by the target
        SharedHostname,              // an earlier target has the same host name
    };

    Kind kind = Kind::ControlCharacterInHostname;
    std::size_t targetIndex = 0;  // the target at fault, in list order
    std::string serviceName;      // TwinServiceName only

    // The first target at fault, in list order, or nothing. Names are
    // compared byte for byte. Of the faults of one target the control
    // character is named first, then the first service name held twice, then
    // an earlier target of the same host name.
    static std::optional<TargetFault> firstIn(const std::vector<Target>& targets);
};
