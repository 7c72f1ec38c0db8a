#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/ScanResult.h"
#include "engine/ScanTask.h"
#include "engine/scan_events.h"

class AppConfig;
class DatabaseManager;
class SchedulerClock;
class Sensor;

// The background engine that keeps every enabled target under watch. A
// scheduler thread wakes every second (or at once on requestScanNow), copies
// the targets from the TargetStore and queues one task per service of every
// target whose scan period has elapsed; a pool of probe workers runs the
// tasks, at most one probe per host at a time, saves each result in the
// database on the worker's own thread and hands it to the event sink through
// takeResults and the three events of scan_events.h.
//
// The owner (the GUI thread) makes every call. stop() and the destructor
// block until every engine thread has ended; probes already running finish
// first (at most about their 5000 ms timeout) and their results are saved.
// Nothing here throws.
class ScanScheduler {
public:
    // config must not be empty; database may be (then nothing is saved);
    // eventSink null means no events, and results are then not kept either.
    // The last three are for tests: a sensor to probe with (else the real
    // one, made by the scheduler thread on its first run), the number of
    // probe workers (0 = probeWorkerCount()) and the clock of the ticks.
    ScanScheduler(std::shared_ptr<AppConfig> config, std::shared_ptr<DatabaseManager> database, wxEvtHandler* eventSink,
                  std::shared_ptr<Sensor> sensor = nullptr, unsigned workerCount = 0,
                  std::shared_ptr<SchedulerClock> clock = nullptr);
    ~ScanScheduler();
    ScanScheduler(const ScanScheduler&) = delete;
    ScanScheduler& operator=(const ScanScheduler&) = delete;

    // Starts the workers and the scheduler thread; the first tick runs at
    // once. Does nothing while running. The last-scan times and waiting
    // results of an earlier run are kept, so after stop and start only the
    // targets whose period has elapsed are probed at once.
    void start();
    // Drops the queued tasks, lets the running probes finish and joins every
    // thread. A pass interrupted this way gets no finished event.
    void stop();
    // The next tick forgets every last-scan time, so every enabled target is
    // queued again unless it still has probes pending. A request made while
    // a tick runs takes effect at the next tick, about a second later.
    void requestScanNow();
    bool isRunning() const;
    // The results waiting since the last call, in arrival order; the next
    // result queues a new wxEVT_SCAN_RESULTS.
    std::vector<ScanResult> takeResults();

private:
    void schedulerLoop();
    void scheduleDueTargets();
    void workerLoop();
    ScanResult runProbe(const ScanTask& task);
    void publishResult(ScanResult result);
    // Runs announce (a log line, an event) once every announcement with an
    // earlier ticket has run, so events reach the sink in the order they
    // were decided. Holds no lock while it waits or announces.
    template <typename Announce>
    void announceInTurn(std::uint64_t ticket, Announce announce);
    void queueEvent(const wxEventType& type);
    void clearQueue();

    std::shared_ptr<AppConfig> config;
    std::shared_ptr<DatabaseManager> database;
    wxEvtHandler* eventSink = nullptr;
    std::shared_ptr<Sensor> sensor;  // set by the scheduler thread before it queues any task
    std::thread schedulerThread;     // joinable exactly while running
    std::vector<std::thread> workers;
    std::atomic<bool> stopping{false};

    std::mutex wakeMutex;  // wakeRequested, rescanRequested and the setting of stopping
    std::condition_variable wakeCv;
    bool wakeRequested = false;
    bool rescanRequested = false;

    std::mutex queueMutex;  // queue, inFlightHosts, pendingPerHost, pendingTotal
    std::condition_variable queueCv;
    std::deque<ScanTask> queue;                           // in queuing order
    std::set<std::string> inFlightHosts;                  // hostnames with a probe running
    std::map<std::string, std::uint64_t> pendingPerHost;  // tasks queued or running, per hostname
    std::uint64_t pendingTotal = 0;                       // tasks of the current pass not yet finished

    std::mutex resultsMutex;  // results, resultsNotified
    std::vector<ScanResult> results;
    bool resultsNotified = false;  // a results event is outstanding

    // Per hostname, the steady time (ms) of the tick that last queued the
    // target's tasks. Scheduler thread only.
    std::map<std::string, std::int64_t> lastScanTimes;

    std::shared_ptr<SchedulerClock> clock;
    unsigned workerCount = 0;  // 0 = probeWorkerCount()
    // Announcement tickets: taken under queueMutex or resultsMutex at the
    // moment an event is decided, served in ticket order.
    std::atomic<std::uint64_t> nextTicket{0};
    std::atomic<std::uint64_t> servedTicket{0};
};
