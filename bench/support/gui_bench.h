#pragma once

// What the benchmarks that open windows share: the toolkit started around
// the measured work, the event loop run until nothing is pending, and the
// median, best and worst of a set of timings.

#include <chrono>
#include <functional>
#include <vector>

namespace qv::bench {

// Milliseconds from start to now.
double msSince(std::chrono::steady_clock::time_point start);

// The median of a set of timings is the figure (the machine is shared);
// best and worst show the spread.
struct Timings {
    double median;
    double best;
    double worst;
};

// Of at least one sample.
Timings summarise(std::vector<double> samples);

// Runs the event loop until nothing is pending: the toolkit's own sources,
// wx's pending events and the idle handlers (bounded).
void pumpEvents();

// Starts the toolkit (its log on standard error), runs body inside an
// active event loop and ends the toolkit. 0, or 1 with a line on standard
// error when the toolkit cannot start (no display).
int runWithToolkit(int argc, char** argv, const std::function<void()>& body);

}  // namespace qv::bench
