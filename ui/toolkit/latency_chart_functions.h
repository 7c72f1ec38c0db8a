#pragma once

#include <cstdint>

#include <wx/colour.h>
#include <wx/string.h>

#include "core/ProbeStatus.h"

// The arithmetic and the colours of the latency chart's axes and dots, apart
// from any window so that they can be checked on their own.

// The distance between the y axis's grid lines for an axis whose largest
// value is max (ms): the first of 1, 2, 5, 10, ... 10000 that divides max
// into at most 5 steps, a quarter of max from 60000 on, and 10 for a max of
// 0 or less.
std::int64_t chooseYStep(std::int64_t max);

// The colour of a probe's dot, opaque.
wxColour statusDotColour(ProbeStatus status);

// The local clock time of an instant (Unix seconds) as "HH:MM"; empty when
// the instant has no local time.
wxString formatTimeLabel(std::int64_t unixSeconds);

namespace qv {

// The top of the y axis: max rounded up to a multiple of step (a max of 0 or
// less gives 0, a step of 0 or less max itself). Unsigned, because for the
// largest latencies the rounded value no longer fits a signed 64-bit number.
std::uint64_t roundUpToStep(std::int64_t max, std::int64_t step);

}  // namespace qv
