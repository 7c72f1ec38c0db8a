#pragma once

// The number of probe workers of the scan scheduler: twice the processor
// count, clamped to 4..16; 4 when the count is 0 (the platform gave none).
unsigned probeWorkerCount(unsigned processorCount);

// The same for this machine's processor count.
unsigned probeWorkerCount();
