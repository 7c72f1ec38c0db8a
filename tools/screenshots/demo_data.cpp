/*
 * Turns one table of loopback hosts into three matching views: the targets to monitor, their
 * stored past results, and the answers a live probe gets. The address ties them together: it
 * becomes the target's hostname, and the history writer and the probe answer use it to find the
 * host's row again. The down host and the refusing host are shared constants, so the past and the
 * present tell the same story.
 */
#include "tools/screenshots/demo_data.h"

#include <algorithm>
#include <random>
#include <string>

#include "core/DatabaseManager.h"
#include "core/ScanResult.h"
#include "engine/ProbeResult.h"

namespace qv::screenshots {
namespace {

struct DemoHost {
    const char* address;
    const char* description;
    const char* group;
    std::vector<const char*> services;
    std::int64_t latencyMs;  // typical answer time of its probes
};

const std::vector<DemoHost> kHosts = {
    {"127.0.0.1", "Web server", "Office", {"ICMP Ping", "HTTP", "HTTPS"}, 2},
    {"127.0.0.2", "Mail server", "Office", {"ICMP Ping", "HTTPS", "SSH"}, 5},
    {"127.0.0.3", "File server", "Office", {"ICMP Ping", "SSH"}, 3},
    {"127.0.0.4", "Lab router", "Lab", {"ICMP Ping", "HTTP"}, 9},
    {"127.0.0.5", "Build machine", "Lab", {"ICMP Ping", "SSH"}, 4},
    {"127.0.0.6", "Backup box", "", {"ICMP Ping", "HTTPS"}, 12},
};

// The host that stopped answering an hour ago, and the one that refuses.
constexpr const char* kDownHost = "127.0.0.4";
constexpr const char* kRefusingHost = "127.0.0.5";

// Together these give 21600 / 120 = 180 rows per service, the first at now - 21600 and the last at
// now - 120.
constexpr std::int64_t kHistorySeconds = 6 * 3600;
constexpr std::int64_t kStepSeconds = 120;

}  // namespace

std::vector<Target> demoTargets(const std::vector<Service>& catalogue) {
    std::vector<Target> targets;
    for (const DemoHost& host : kHosts) {
        Target target;
        target.hostname = host.address;
        target.ipAddress = host.address;
        target.description = host.description;
        target.group = host.group;
        for (const char* name : host.services) {
            // The names are compared by content, so the spelling in kHosts must match the
            // catalogue exactly.
            const auto found = std::find_if(catalogue.begin(), catalogue.end(),
                                            [name](const Service& service) { return service.name == name; });
            if (found != catalogue.end()) target.addService(*found);
        }
        targets.push_back(std::move(target));
    }
    return targets;
}

void writeDemoHistory(DatabaseManager& database, const std::vector<Target>& targets, std::int64_t now) {
    // The fixed seed makes runs repeat, but the values also depend on the order of draws: a new
    // target, service or random call shifts the rows that follow it.
    std::mt19937 random(20240501);
    std::uniform_int_distribution<int> percent(0, 99);
    for (const Target& target : targets) {
        const auto host =
            std::find_if(kHosts.begin(), kHosts.end(), [&](const DemoHost& h) { return target.hostname == h.address; });
        // A target that is not in the table gets 5 ms.
        const std::int64_t typical = host != kHosts.end() ? host->latencyMs : 5;
        // The spread grows with the host's latency: 2 ms gives 1.3, 12 ms gives 5.3. The added 0.5
        // keeps it above zero, which the distribution requires.
        std::normal_distribution<double> jitter(0.0, static_cast<double>(typical) * 0.4 + 0.5);
        for (const Service& service : target.services) {
            for (std::int64_t at = now - kHistorySeconds; at < now; at += kStepSeconds) {
                ScanResult result;
                result.hostname = target.hostname;
                result.svcName = service.name;
                result.protocol = service.protocol;
                result.port = service.port;
                result.scannedAt = at;
                // Drawn for each row, even when the host is down; the jitter is drawn for answered
                // rows only.
                const int roll = percent(random);
                const bool down = target.hostname == kDownHost && at > now - 3600;
                // The order sets the shares: rolls 0 to 2 time out on any host, so the refusing
                // host's port 22 refuses on 3 to 29, about 27 rows in 100, and answers on the
                // rest.
                if (down || roll < 3) {
                    result.status = ProbeStatus::Timeout;
                } else if (target.hostname == kRefusingHost && service.port == 22 && roll < 30) {
                    result.status = ProbeStatus::Refused;
                } else {
                    result.status = ProbeStatus::Available;
                    // A slow spell in the middle of the range, then normal again.
                    const bool slow = at > now - 4 * 3600 && at < now - 3 * 3600;
                    // A 2 ms host centres on 6 ms during the slow hour.
                    const double base = static_cast<double>(typical) * (slow ? 3.0 : 1.0);
                    // Jitter can be negative: 2 ms with a draw of -2.5 truncates to 0, and the
                    // floor raises that to 1.
                    result.latencyMs = std::max<std::int64_t>(1, static_cast<std::int64_t>(base + jitter(random)));
                }
                // Needs the final status, so it stays after the branches above.
                if (service.protocol == Protocol::HTTP || service.protocol == Protocol::HTTPS) {
                    result.details = result.status == ProbeStatus::Available ? "HTTP:200" : "HTTP:error";
                }
                database.saveScanResult(result);
            }
        }
    }
}

ProbeResult demoAnswer(const std::string& host, Protocol protocol, std::uint16_t port) {
    ProbeResult result;
    // Used for the latency alone; an unknown host still counts as available, with 1 ms.
    const auto found = std::find_if(kHosts.begin(), kHosts.end(), [&](const DemoHost& h) { return host == h.address; });
    // Tested before the port, so the down host times out for every protocol.
    if (host == kDownHost) {
        result.status = ProbeStatus::Timeout;
    } else if (host == kRefusingHost && protocol == Protocol::TCP && port == 22) {
        result.status = ProbeStatus::Refused;
    } else {
        result.status = ProbeStatus::Available;
        result.latencyMs = found != kHosts.end() ? found->latencyMs : 1;
    }
    if (protocol == Protocol::HTTP || protocol == Protocol::HTTPS) {
        result.details = result.status == ProbeStatus::Available ? "HTTP:200" : "HTTP:error";
    }
    return result;
}

}  // namespace qv::screenshots
