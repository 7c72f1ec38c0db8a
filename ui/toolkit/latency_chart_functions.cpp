/*
 * Works out the grid step, axis top, dot colours and time labels of a chart; the step from
 * chooseYStep can be passed to roundUpToStep.
 */
#include "ui/toolkit/latency_chart_functions.h"

#include "ui/toolkit/text_functions.h"

std::int64_t chooseYStep(std::int64_t max) {
    if (max <= 0) return 10;
    static const std::int64_t steps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
    for (const std::int64_t step : steps) {
        // Whole-number division: 11 / 2 is 5, so 11 gets step 2, and roundUpToStep then gives 12,
        // six steps.
        if (max / step <= 5) return step;
    }
    // Reached from 60000 on, so the quarter is at least 15000.
    return max / 4;
}

wxColour statusDotColour(ProbeStatus status) {
    switch (status) {
        case ProbeStatus::Available: return wxColour(34, 170, 68);
        case ProbeStatus::Timeout: return wxColour(221, 136, 0);
        case ProbeStatus::Refused: return wxColour(204, 34, 34);
        default: return wxColour(170, 34, 34);
    }
}

wxString formatTimeLabel(std::int64_t unixSeconds) { return qv::formatLocalTime(unixSeconds, "%H:%M"); }

namespace qv {

std::uint64_t roundUpToStep(std::int64_t max, std::int64_t step) {
    if (max <= 0) return 0;
    const auto m = static_cast<std::uint64_t>(max);
    if (step <= 0) return m;
    const auto s = static_cast<std::uint64_t>(step);
    // Cannot wrap: m and s are both below 2^63, and the result below m + s.
    return m % s == 0 ? m : m / s * s + s;
}

}  // namespace qv
