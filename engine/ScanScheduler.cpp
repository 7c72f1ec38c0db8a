#include "engine/ScanScheduler.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "core/AppConfig.h"
#include "core/DatabaseManager.h"
#include "core/Logger.h"
#include "core/TargetStore.h"
#include "engine/OpenSslThreadGuard.h"
#include "engine/Sensor.h"
#include "engine/SystemSchedulerClock.h"
#include "engine/probe_worker_count.h"

namespace {

constexpr std::int32_t kProbeTimeoutMs = 5000;
constexpr auto kTickInterval = std::chrono::seconds(1);

}  // namespace

ScanScheduler::ScanScheduler(std::shared_ptr<AppConfig> config, std::shared_ptr<DatabaseManager> database,
                             wxEvtHandler* eventSink, std::shared_ptr<Sensor> sensor, unsigned workerCount,
                             std::shared_ptr<SchedulerClock> clock)
    : config(std::move(config)),
      database(std::move(database)),
      eventSink(eventSink),
      sensor(std::move(sensor)),
      clock(clock ? std::move(clock) : std::make_shared<SystemSchedulerClock>()),
      workerCount(workerCount) {}

ScanScheduler::~ScanScheduler() { stop(); }

void ScanScheduler::start() {
    if (schedulerThread.joinable()) return;
    {
        std::lock_guard lock(wakeMutex);
        // Must be reset before any thread exists: a worker started while this is still true from
        // an earlier stop would return at once.
        stopping = false;
        wakeRequested = false;
        rescanRequested = false;
    }
    clearQueue();
    const unsigned count = workerCount > 0 ? workerCount : probeWorkerCount();
    try {
        workers.reserve(count);
        for (unsigned i = 0; i < count; ++i) workers.emplace_back(&ScanScheduler::workerLoop, this);
        // Started last, so if a thread is refused schedulerThread stays unjoinable and isRunning()
        // reports false.
        schedulerThread = std::thread(&ScanScheduler::schedulerLoop, this);
    } catch (const std::exception& error) {
        // The system refused a thread: end the ones that started and stay stopped.
        globalLogger.log(LogLevel::Error, "Scan scheduler could not start its threads: %s", error.what());
        stop();
        return;
    }
    globalLogger.log(LogLevel::Info, "Scan scheduler started with %u probe workers", count);
}

void ScanScheduler::stop() {
    {
        std::lock_guard lock(wakeMutex);
        stopping = true;
    }
    wakeCv.notify_all();
    // Not joinable after a partly failed start or a repeated stop; the workers below are still
    // joined then. Joining the scheduler before clearing the queue ensures that no tick can add
    // tasks afterwards.
    if (schedulerThread.joinable()) {
        schedulerThread.join();
        globalLogger.log(LogLevel::Info, "Scan scheduler stopped");
    }
    // Taking queueMutex after setting stopping is what makes every worker
    // waiting on queueCv see the flag when it is woken.
    clearQueue();
    queueCv.notify_all();
    for (std::thread& worker : workers)
        if (worker.joinable()) worker.join();
    workers.clear();
}

void ScanScheduler::requestScanNow() {
    {
        std::lock_guard lock(wakeMutex);
        wakeRequested = true;
        rescanRequested = true;
    }
    wakeCv.notify_all();
}

bool ScanScheduler::isRunning() const { return schedulerThread.joinable(); }

std::vector<ScanResult> ScanScheduler::takeResults() {
    std::vector<ScanResult> taken;
    std::lock_guard lock(resultsMutex);
    taken.swap(results);
    // Reset under the same lock as the swap, so a result arriving later finds the flag down and
    // raises a new event instead of waiting unnoticed.
    resultsNotified = false;
    return taken;
}

// A worker may still be probing when stop() calls this. It later finds no entry for its host and a
// total of zero, so it lowers nothing and announces no end of pass.
void ScanScheduler::clearQueue() {
    std::lock_guard lock(queueMutex);
    queue.clear();
    inFlightHosts.clear();
    pendingPerHost.clear();
    pendingTotal = 0;
}

void ScanScheduler::schedulerLoop() {
    OpenSslThreadGuard tlsGuard;
    // Workers read sensor without a lock. That works because it is set before the first task is
    // pushed under queueMutex, and taking a task under the same mutex makes the write visible.
    if (!sensor) sensor = createSensor();
    for (;;) {
        scheduleDueTargets();
        std::unique_lock lock(wakeMutex);
        // Drops the wake-up of a request made during the tick, but not its rescanRequested flag,
        // which the next tick still finds if this one had not consumed it.
        wakeRequested = false;
        wakeCv.wait_for(lock, kTickInterval, [this] { return stopping.load() || wakeRequested; });
        if (stopping) break;
    }
}

void ScanScheduler::scheduleDueTargets() {
    {
        std::lock_guard lock(wakeMutex);
        if (rescanRequested) {
            lastScanTimes.clear();
            rescanRequested = false;
        }
    }
    // One reading serves the whole tick, so all targets queued by it share the same last-scan time
    // and result timestamp.
    const SchedulerClock::Reading now = clock->now();
    const std::int32_t globalPeriod = config->getScanPeriod();
    std::vector<Target> targets = TargetStore::instance().snapshotTargets();

    // This copy may go stale only in the harmless direction: workers can finish a host meanwhile,
    // but only this thread adds pending tasks, so a host seen as free stays free.
    std::set<std::string> busyHosts;
    {
        std::lock_guard lock(queueMutex);
        for (const auto& [hostname, count] : pendingPerHost)
            if (count != 0) busyHosts.insert(hostname);
    }

    std::vector<ScanTask> batch;
    for (Target& target : targets) {
        if (!target.enabled || target.services.empty()) continue;
        const std::int64_t intervalMs = std::int64_t{target.effectiveScanPeriod(globalPeriod)} * 1000;
        const auto last = lastScanTimes.find(target.hostname);
        // With a period of 60 and a last scan at 10000 ms, the target is skipped at 69999 and due
        // at 70000. A hostname without an entry is due at once.
        if (last != lastScanTimes.end() && now.steadyMs - last->second < intervalMs) continue;
        if (busyHosts.count(target.hostname) != 0) {
            // Its last time stays, so it is due again on the next tick.
            globalLogger.log(LogLevel::Debug, "Scan scheduler: %s still has probes pending, skipping this tick",
                             target.hostname.c_str());
            continue;
        }
        // The hostname has to be read before the next line moves target away.
        lastScanTimes[target.hostname] = now.steadyMs;
        const auto copy = std::make_shared<const Target>(std::move(target));
        for (const Service& service : copy->services) batch.push_back(ScanTask{copy, service, now.unixSeconds});
    }
    if (batch.empty()) return;

    const std::size_t batchSize = batch.size();
    bool wasIdle = false;
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(queueMutex);
        // Tested and raised under one lock, so a finishing worker cannot end the pass in between.
        // With 2 probes pending and 3 added the total becomes 5: the running pass grows and no
        // second start is announced.
        wasIdle = pendingTotal == 0;
        pendingTotal += batchSize;
        for (ScanTask& task : batch) {
            ++pendingPerHost[task.target->hostname];
            queue.push_back(std::move(task));
        }
        if (wasIdle) ticket = nextTicket++;
    }
    queueCv.notify_all();
    // Workers may already have finished the batch by now; the earlier ticket still puts the start
    // event ahead of the finish event.
    if (wasIdle) {
        announceInTurn(ticket, [&] {
            globalLogger.log(LogLevel::Info, "Scan scheduler: scan pass starting (%zu probes)", batchSize);
            queueEvent(wxEVT_SCAN_STARTED);
        });
    }
}

void ScanScheduler::workerLoop() {
    OpenSslThreadGuard tlsGuard;
    for (;;) {
        ScanTask task;
        {
            std::unique_lock lock(queueMutex);
            auto next = queue.end();
            // Takes the oldest task whose host has no probe running: with A, A, B queued and A in
            // flight, B is chosen. The iterator stays valid because the lock is held from the
            // search to the erase.
            queueCv.wait(lock, [&] {
                if (stopping) return true;
                next = std::find_if(queue.begin(), queue.end(), [&](const ScanTask& queued) {
                    return inFlightHosts.count(queued.target->hostname) == 0;
                });
                return next != queue.end();
            });
            if (stopping) return;
            task = std::move(*next);
            queue.erase(next);
            inFlightHosts.insert(task.target->hostname);
        }

        ScanResult result = runProbe(task);
        if (database) database->saveScanResult(result);
        // Comes before the counts drop, so the results of a pass are handed over before its
        // finished event is decided.
        publishResult(std::move(result));

        const std::string& hostname = task.target->hostname;
        bool passDone = false;
        std::uint64_t ticket = 0;
        {
            std::lock_guard lock(queueMutex);
            inFlightHosts.erase(hostname);
            const auto pending = pendingPerHost.find(hostname);
            if (pending != pendingPerHost.end() && --pending->second == 0) pendingPerHost.erase(pending);
            if (pendingTotal != 0) {
                --pendingTotal;
                passDone = pendingTotal == 0;
                if (passDone) ticket = nextTicket++;
            }
        }
        // Freeing this host can make a task eligible that waiting workers had passed over, so they
        // have to search again.
        queueCv.notify_all();
        if (passDone) {
            announceInTurn(ticket, [&] {
                globalLogger.log(LogLevel::Info, "Scan scheduler: scan pass complete");
                queueEvent(wxEVT_SCAN_FINISHED);
            });
        }
    }
}

ScanResult ScanScheduler::runProbe(const ScanTask& task) {
    const Target& target = *task.target;
    const Service& service = task.service;
    const std::string& address = target.hostname.empty() ? target.ipAddress : target.hostname;

    ProbeResult probe;
    switch (service.protocol) {
        case Protocol::ICMP: probe = sensor->probeIcmp(address, kProbeTimeoutMs); break;
        case Protocol::TCP: probe = sensor->probeTcp(address, service.port, kProbeTimeoutMs); break;
        case Protocol::UDP: probe = sensor->probeUdp(address, service.port, kProbeTimeoutMs); break;
        case Protocol::HTTP:
            probe = sensor->probeHttp(address, service.port, target.expectedHttpStatus(service), kProbeTimeoutMs);
            break;
        case Protocol::HTTPS:
            probe = sensor->probeHttps(address, service.port, target.expectedHttpStatus(service), kProbeTimeoutMs);
            break;
    }
    globalLogger.log(LogLevel::Info, "Scan probe: %s / %s => status=%d latency=%lld ms", target.hostname.c_str(),
                     service.name.c_str(), static_cast<int>(probe.status), static_cast<long long>(probe.latencyMs));

    ScanResult result;
    result.hostname = target.hostname;
    result.svcName = service.name;
    result.protocol = service.protocol;
    result.port = service.port;
    result.status = probe.status;
    result.latencyMs = probe.latencyMs;
    result.scannedAt = task.scheduledAt;
    result.details = std::move(probe.details);
    return result;
}

void ScanScheduler::publishResult(ScanResult result) {
    // Without a sink nobody would ever take the results: they are saved, not kept.
    if (eventSink == nullptr) return;
    bool eventDue = false;
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(resultsMutex);
        results.push_back(std::move(result));
        // Three results arriving before takeResults() runs raise one event, and the single call
        // collects all three.
        if (!resultsNotified) {
            resultsNotified = true;
            eventDue = true;
            ticket = nextTicket++;
        }
    }
    if (eventDue) announceInTurn(ticket, [this] { queueEvent(wxEVT_SCAN_RESULTS); });
}

template <typename Announce>
void ScanScheduler::announceInTurn(std::uint64_t ticket, Announce announce) {
    // Every ticket is served by the thread that took it, right after it let
    // go of the lock it was taken under, so the wait is short and cannot
    // deadlock: the lowest unserved ticket never waits.
    for (std::uint64_t served = servedTicket.load(); served != ticket; served = servedTicket.load())
        servedTicket.wait(served);
    announce();
    // If 4 is being served, the holder of 6 sleeps until the holder of 5 stores 6 here. Each
    // ticket taken must reach this line, or all later ones wait forever.
    servedTicket.store(ticket + 1);
    servedTicket.notify_all();
}

// wxQueueEvent takes ownership of the event and may be called from any thread; the sink handles it
// later in its own event loop.
void ScanScheduler::queueEvent(const wxEventType& type) {
    if (eventSink != nullptr) wxQueueEvent(eventSink, new wxThreadEvent(type, 0));
}
