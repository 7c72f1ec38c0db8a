#pragma once

#include <filesystem>
#include <memory>

class SchedulerClock;
class Sensor;

// What a test may hand the main window in place of the real thing, beside the
// desktop services: every member left empty (or 0) means the production
// object. The program itself passes none of these.
struct MainWindowSeams {
    // The scan engine's probes (the platform's sensor when empty).
    std::shared_ptr<Sensor> sensor;
    // The number of probe workers (0: as many as the processors allow).
    unsigned probeWorkers = 0;
    // The clock of the engine's ticks (the system clocks when empty).
    std::shared_ptr<SchedulerClock> schedulerClock;
    // The folder of the help pages (getHelpDir() when empty).
    std::filesystem::path helpDir;
};
