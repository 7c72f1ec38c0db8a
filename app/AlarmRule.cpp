/*
 * Decides for each probe result whether it alarms, from two containers that observe() alone
 * changes: the start of each probe's timeout run and the probes that have alarmed in mode Once.
 */
#include "app/AlarmRule.h"

#include <algorithm>

AlarmMode AlarmRule::modeFor(std::int32_t targetOverride, std::int32_t globalMode) {
    const bool own = targetOverride >= 0 && targetOverride <= 2;
    return static_cast<AlarmMode>(own ? targetOverride : globalMode);
}

bool AlarmRule::observe(Probe probe, ProbeStatus status, std::int64_t now, std::int64_t periodSeconds, AlarmMode mode) {
    if (status != ProbeStatus::Timeout) {
        // The outage, if there was one, is over. (Mostly no probe is in one.)
        if (runStarts.empty() && alarmed.empty()) return false;
        if (const auto run = runStarts.find(probe); run != runStarts.end()) runStarts.erase(run);
        if (const auto fired = alarmed.find(probe); fired != alarmed.end()) alarmed.erase(fired);
        return false;
    }

    auto run = runStarts.find(probe);
    // Recorded before the mode is looked at, so a switch to AfterRetries during a run still counts
    // from its first timeout.
    if (run == runStarts.end()) run = runStarts.emplace(CellKey(probe.first, probe.second), now).first;
    switch (mode) {
        case AlarmMode::Every: return true;
        case AlarmMode::Once:
            if (alarmed.find(probe) != alarmed.end()) return false;
            alarmed.emplace(probe.first, probe.second);
            return true;
        // Whole periods count: with a period of 60, 179 seconds give 2 and stay silent, 180 give 3
        // and alarm.
        case AlarmMode::AfterRetries: return (now - run->second) / std::max<std::int64_t>(1, periodSeconds) > 2;
    }
    return false;
}
