#pragma once

// A scripted sensor for the tests of the scan scheduler. It records every
// call with the moments it started and ended (numbers from one counter, so
// calls can be ordered and overlaps found), counts the probes running at
// once, overall and per host, and can hold probes inside the sensor until the
// test releases them. Header-only, so only the tests that link the engine use it.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/Protocol.h"
#include "engine/ProbeResult.h"
#include "engine/Sensor.h"

namespace qv::test {

class FakeSensor : public Sensor {
public:
    struct Call {
        Protocol protocol = Protocol::ICMP;
        std::string host;
        std::uint16_t port = 0;
        std::int32_t expectedStatus = -1;  // HTTP and HTTPS only
        std::int32_t timeoutMs = 0;
        std::uint64_t startedAt = 0;  // ticks of the shared counter
        std::uint64_t endedAt = 0;    // 0 while the call runs
    };

    FakeSensor() {
        defaultResult.status = ProbeStatus::Available;
        defaultResult.latencyMs = 1;
    }

    ProbeResult probeIcmp(const std::string& host, std::int32_t timeoutMs) override {
        return probe(Call{Protocol::ICMP, host, 0, -1, timeoutMs});
    }
    ProbeResult probeTcp(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) override {
        return probe(Call{Protocol::TCP, host, port, -1, timeoutMs});
    }
    ProbeResult probeUdp(const std::string& host, std::uint16_t port, std::int32_t timeoutMs) override {
        return probe(Call{Protocol::UDP, host, port, -1, timeoutMs});
    }
    ProbeResult probeHttp(const std::string& host, std::uint16_t port, std::int32_t expectedStatus,
                          std::int32_t timeoutMs) override {
        return probe(Call{Protocol::HTTP, host, port, expectedStatus, timeoutMs});
    }
    ProbeResult probeHttps(const std::string& host, std::uint16_t port, std::int32_t expectedStatus,
                           std::int32_t timeoutMs) override {
        return probe(Call{Protocol::HTTPS, host, port, expectedStatus, timeoutMs});
    }

    // What every probe of the host answers (else Available, 1 ms, no details).
    void script(const std::string& host, const ProbeResult& result) {
        std::lock_guard lock(mutex);
        scripted[host] = result;
    }

    // Probes (of every host, or of one) wait inside the sensor until release().
    void hold() {
        std::lock_guard lock(mutex);
        holdAll = true;
    }
    void hold(const std::string& host) {
        std::lock_guard lock(mutex);
        heldHosts.insert(host);
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            holdAll = false;
            heldHosts.clear();
        }
        released.notify_all();
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex);
        return recorded;
    }
    std::vector<Call> callsFor(const std::string& host) const {
        std::vector<Call> out;
        for (const Call& call : calls())
            if (call.host == host) out.push_back(call);
        return out;
    }
    std::size_t callCount() const {
        std::lock_guard lock(mutex);
        return recorded.size();
    }
    std::size_t finishedCount() const {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(
            std::count_if(recorded.begin(), recorded.end(), [](const Call& call) { return call.endedAt != 0; }));
    }
    std::size_t running() const {
        std::lock_guard lock(mutex);
        return runningNow;
    }
    std::size_t maxRunning() const {
        std::lock_guard lock(mutex);
        return runningMax;
    }
    std::size_t maxRunningPerHost() const {
        std::lock_guard lock(mutex);
        return perHostMax;
    }

private:
    ProbeResult probe(Call call) {
        std::unique_lock lock(mutex);
        call.startedAt = ++counter;
        const std::size_t index = recorded.size();
        recorded.push_back(call);
        runningMax = std::max(runningMax, ++runningNow);
        perHostMax = std::max(perHostMax, ++runningPerHost[call.host]);
        released.wait(lock, [&] { return !holdAll && heldHosts.count(call.host) == 0; });
        recorded[index].endedAt = ++counter;
        --runningNow;
        --runningPerHost[call.host];
        const auto found = scripted.find(call.host);
        return found != scripted.end() ? found->second : defaultResult;
    }

    mutable std::mutex mutex;
    std::condition_variable released;
    ProbeResult defaultResult;
    std::map<std::string, ProbeResult> scripted;
    bool holdAll = false;
    std::set<std::string> heldHosts;
    std::vector<Call> recorded;  // in order of start
    std::uint64_t counter = 0;
    std::size_t runningNow = 0;
    std::size_t runningMax = 0;
    std::map<std::string, std::size_t> runningPerHost;
    std::size_t perHostMax = 0;
};

}  // namespace qv::test
