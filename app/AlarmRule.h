#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/CellKey.h"
#include "core/ProbeStatus.h"

// When a timeout raises an alarm: the AlarmMode setting, or a target's own.
enum class AlarmMode : std::int32_t {
    Every = 0,         // every timeout
    Once = 1,          // the first timeout of a run of timeouts
    AfterRetries = 2,  // every timeout once more than two scan periods passed since the run began
};

// The alarm rule of the main window and the outage bookkeeping it keeps per
// probe: when the probe's current run of timeouts began and whether it has
// alarmed in it. The bookkeeping lives in memory only, survives grid
// rebuilds and configuration imports, and is never cleared for a probe whose
// target or service has gone. It decides; it never draws. GUI thread only.
class AlarmRule {
public:
    using Probe = std::pair<std::string_view, std::string_view>;

    // A target's own alarm mode when it has one (0, 1 or 2), else the global
    // one. Any other value of either stands for a mode that never alarms.
    static AlarmMode modeFor(std::int32_t targetOverride, std::int32_t globalMode);

    // Takes one result of a probe seen at now (Unix seconds). A status other
    // than Timeout ends the probe's run; a Timeout starts it or goes on with
    // it, and the answer is whether the mode lets it alarm. periodSeconds is
    // the global scan period (below 1 counts as 1).
    bool observe(Probe probe, ProbeStatus status, std::int64_t now, std::int64_t periodSeconds, AlarmMode mode);

    // Unix seconds at which each probe's current run of timeouts began.
    const std::unordered_map<CellKey, std::int64_t, CellKeyHash, CellKeyEqual>& firstTimeoutAt() const {
        return runStarts;
    }
    // The probes that alarmed in their current run (mode Once).
    const std::unordered_set<CellKey, CellKeyHash, CellKeyEqual>& alarmedCells() const { return alarmed; }

private:
    std::unordered_map<CellKey, std::int64_t, CellKeyHash, CellKeyEqual> runStarts;
    std::unordered_set<CellKey, CellKeyHash, CellKeyEqual> alarmed;
};
