#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Protocol.h"
#include "core/Target.h"
#include "engine/ProbeResult.h"

class DatabaseManager;

namespace qv::screenshots {

// A few targets on loopback addresses, in two groups and one without, each
// with a few services of the catalogue (by name; a name the catalogue lacks
// is skipped).
std::vector<Target> demoTargets(const std::vector<Service>& catalogue);

// Made-up history of every service of the targets over the last hours before
// now (Unix seconds): mostly answers with varying response times, a few
// timeouts and refusals, and one host that went down. The same every run.
void writeDemoHistory(DatabaseManager& database, const std::vector<Target>& targets, std::int64_t now);

// What a probe of the targets answers now: one host has stopped answering,
// one refuses its SSH port, the others answer in a few milliseconds.
ProbeResult demoAnswer(const std::string& host, Protocol protocol, std::uint16_t port);

}  // namespace qv::screenshots
