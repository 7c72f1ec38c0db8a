#pragma once

#include <vector>

#include "core/Service.h"
#include "core/Target.h"

// What a configuration file holds: the service catalogue and the targets, in
// file order and with any duplicates the file has.
struct Configuration {
    std::vector<Service> services;
    std::vector<Target> targets;
};
