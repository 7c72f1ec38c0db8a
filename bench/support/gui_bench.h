#pragma once

// What the benchmarks that open windows share: the toolkit started around
// the measured work, the event loop run until nothing is pending, and the
// median, best and worst of a set of timings.

#include <chrono>
#include <functional>
#include <vector>

#include "core/Target.h"

class wxGrid;
class wxWindow;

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

// Shows a top-level window and runs the event loop until the window inside
// it (or the window itself) has painted once, at most 5 s: a window the X
// server has not mapped yet paints nothing, which would make the first
// measurements of its painting look free.
void showAndWaitForPaint(wxWindow& topLevel, wxWindow& painted);

// The peer of the main grid's rebuild: wxGrid (made with 2 + services
// columns) emptied and filled with what the main grid shows for the targets,
// the host name, the address and "n/a" in each service column, its columns
// sized to their texts when asked, and painted.
void fillGridPeer(wxGrid& peer, const std::vector<Target>& targets, int services, bool autoSize);

// Starts the toolkit (its log on standard error), runs body inside an
// active event loop and ends the toolkit. 0, or 1 with a line on standard
// error when the toolkit cannot start (no display).
int runWithToolkit(int argc, char** argv, const std::function<void()>& body);

}  // namespace qv::bench
