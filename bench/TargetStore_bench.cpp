// bench-libs: qv_core
// The scheduler thread copies every target with its services once a second
// (TargetStore::snapshotTargets). Measured against that one-second tick, and
// against a bare copy of the same vector without the store's lock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/TargetStore.h"

namespace {

constexpr int kTargets = 1000;
constexpr int kServicesPerTarget = 10;

Target makeTarget(int index) {
    Target target;
    target.hostname = "host-" + std::to_string(index) + ".monitored.example";
    target.ipAddress = "10.0." + std::to_string(index / 256) + "." + std::to_string(index % 256);
    target.description = "Benchmark target number " + std::to_string(index);
    target.group = "group " + std::to_string(index % 10);
    for (int s = 0; s < kServicesPerTarget; ++s) {
        target.services.emplace_back("Service " + std::to_string(s), Protocol::TCP,
                                     static_cast<std::uint16_t>(8000 + s), false);
    }
    return target;
}

TargetStore& filledStore() {
    static TargetStore store;  // no database: only the copy is measured
    if (store.targets().empty()) {
        for (int i = 0; i < kTargets; ++i) store.addTarget(makeTarget(i));
    }
    return store;
}

template <typename Copy>
void measure(benchmark::State& state, Copy copy) {
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<Target> targets = copy();
        benchmark::DoNotOptimize(targets.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
    // Share of the scheduler's one-second tick that one copy takes, in percent.
    state.counters["tick_share_pct"] = benchmark::Counter(seconds * 100.0, benchmark::Counter::kAvgIterations);
}

void BM_TargetStore_snapshotTargets(benchmark::State& state) {
    const TargetStore& store = filledStore();
    measure(state, [&] { return store.snapshotTargets(); });
}
BENCHMARK(BM_TargetStore_snapshotTargets)->Unit(benchmark::kMicrosecond);

// The peer: a copy of the same vector without the store's lock.
void BM_PlainVectorCopy(benchmark::State& state) {
    const std::vector<Target>& targets = filledStore().targets();
    measure(state, [&] { return targets; });
}
BENCHMARK(BM_PlainVectorCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
