// The main window's alarm rule without a window: which timeouts of a probe
// raise an alarm in each mode, what begins and ends a run of timeouts, the
// bookkeeping kept per probe, and which mode a target's override gives.
#include <climits>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AlarmRule.h"

namespace {

constexpr ProbeStatus kAvailable = ProbeStatus::Available;
constexpr ProbeStatus kTimeout = ProbeStatus::Timeout;
constexpr ProbeStatus kRefused = ProbeStatus::Refused;
constexpr ProbeStatus kError = ProbeStatus::Error;
const ProbeStatus kUnknown = static_cast<ProbeStatus>(9);

constexpr std::int64_t kStart = 1'700'000'000;

// One result of the probe, seen a number of seconds after the first.
struct Step {
    ProbeStatus status;
    std::int64_t atSeconds;
    bool alarms;
};

struct Sequence {
    const char* what;
    AlarmMode mode;
    std::int64_t periodSeconds;
    std::vector<Step> steps;
};

TEST(AlarmRuleTest, EachModeAlarmsOnTheTimeoutsOfARunItShould) {
    const Sequence cases[] = {
        {"every: each timeout",
         AlarmMode::Every,
         30,
         {{kTimeout, 0, true}, {kTimeout, 1, true}, {kAvailable, 2, false}, {kTimeout, 3, true}}},
        {"once: the first timeout of each run; any other status ends the run",
         AlarmMode::Once,
         30,
         {{kTimeout, 0, true},
          {kTimeout, 30, false},
          {kAvailable, 60, false},
          {kTimeout, 90, true},
          {kRefused, 120, false},
          {kTimeout, 150, true},
          {kTimeout, 160, false},
          {kError, 180, false},
          {kTimeout, 210, true}}},
        {"after retries: more than two whole periods since the run began, then every timeout",
         AlarmMode::AfterRetries,
         60,
         {{kTimeout, 0, false},
          {kTimeout, 60, false},
          {kTimeout, 120, false},
          {kTimeout, 179, false},
          {kTimeout, 180, true},
          {kTimeout, 181, true},
          {kAvailable, 200, false},
          {kTimeout, 300, false},
          {kTimeout, 479, false},
          {kTimeout, 480, true}}},
        {"after retries: a refused result starts the count again",
         AlarmMode::AfterRetries,
         10,
         {{kTimeout, 0, false},
          {kTimeout, 29, false},
          {kRefused, 30, false},
          {kTimeout, 31, false},
          {kTimeout, 60, false},
          {kTimeout, 61, true}}},
        {"after retries: a period below 1 counts as 1",
         AlarmMode::AfterRetries,
         0,
         {{kTimeout, 0, false}, {kTimeout, 2, false}, {kTimeout, 3, true}}},
        {"after retries: a negative period counts as 1",
         AlarmMode::AfterRetries,
         -30,
         {{kTimeout, 0, false}, {kTimeout, 2, false}, {kTimeout, 3, true}}},
        {"after retries: a clock set back never alarms early",
         AlarmMode::AfterRetries,
         30,
         {{kTimeout, 0, false}, {kTimeout, -1000, false}, {kTimeout, 90, true}}},
        {"an unknown mode never alarms",
         static_cast<AlarmMode>(5),
         30,
         {{kTimeout, 0, false},
          {kTimeout, 1, false},
          {kTimeout, 100000, false},
          {kAvailable, 100001, false},
          {kTimeout, 100002, false}}},
        {"a negative mode never alarms",
         static_cast<AlarmMode>(-1),
         30,
         {{kTimeout, 0, false}, {kTimeout, 999, false}}},
        {"an unknown status ends the run and starts none",
         AlarmMode::Once,
         30,
         {{kTimeout, 0, true}, {kUnknown, 10, false}, {kUnknown, 11, false}, {kTimeout, 20, true}}},
        {"no status but Timeout alarms, in any mode",
         AlarmMode::Every,
         30,
         {{kAvailable, 0, false}, {kRefused, 1, false}, {kError, 2, false}, {kUnknown, 3, false}}},
    };
    const AlarmRule::Probe probe("host", "svc");
    const CellKey key("host", "svc");
    for (const Sequence& c : cases) {
        SCOPED_TRACE(c.what);
        AlarmRule rule;
        bool inRun = false;
        std::int64_t runBegan = 0;
        bool alarmedInRun = false;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(testing::Message() << "result " << i << " at " << step.atSeconds << " s");
            EXPECT_EQ(rule.observe(probe, step.status, kStart + step.atSeconds, c.periodSeconds, c.mode), step.alarms);

            // The run's bookkeeping: when it began, and whether it alarmed
            // in mode Once.
            if (step.status != kTimeout) {
                inRun = false;
                alarmedInRun = false;
            } else if (!inRun) {
                inRun = true;
                runBegan = kStart + step.atSeconds;
            }
            if (step.alarms) alarmedInRun = true;
            ASSERT_EQ(rule.firstTimeoutAt().count(key), inRun ? 1u : 0u);
            if (inRun) {
                EXPECT_EQ(rule.firstTimeoutAt().at(key), runBegan);
            }
            EXPECT_EQ(rule.alarmedCells().count(key), c.mode == AlarmMode::Once && alarmedInRun ? 1u : 0u);
        }
    }
}

TEST(AlarmRuleTest, ARunBegunUnderOneModeGoesOnUnderAnother) {
    // The run's start is kept whatever the mode, so a probe switched to
    // after-retries counts from the run's first timeout.
    AlarmRule rule;
    const AlarmRule::Probe probe("h", "s");
    EXPECT_TRUE(rule.observe(probe, kTimeout, kStart, 30, AlarmMode::Every));
    EXPECT_TRUE(rule.observe(probe, kTimeout, kStart + 91, 30, AlarmMode::AfterRetries));

    // An alarm of mode Once holds for the rest of the run only under Once.
    EXPECT_TRUE(rule.observe(probe, kTimeout, kStart + 92, 30, AlarmMode::Once));
    EXPECT_FALSE(rule.observe(probe, kTimeout, kStart + 93, 30, AlarmMode::Once));
    EXPECT_TRUE(rule.observe(probe, kTimeout, kStart + 94, 30, AlarmMode::Every));
    EXPECT_FALSE(rule.observe(probe, kTimeout, kStart + 95, 30, AlarmMode::Once));
}

TEST(AlarmRuleTest, EachProbeKeepsARunOfItsOwnByBothNamesExactly) {
    AlarmRule rule;
    // Pairs that only a careless key would mix up: the same letters split
    // differently, another case, a trailing blank.
    const AlarmRule::Probe probes[] = {{"ab", "c"}, {"a", "bc"}, {"AB", "c"}, {"ab", "c "}, {"ab", "C"}};
    for (const AlarmRule::Probe& probe : probes) {
        EXPECT_TRUE(rule.observe(probe, kTimeout, kStart, 30, AlarmMode::Once)) << probe.first << "/" << probe.second;
    }
    EXPECT_EQ(rule.alarmedCells().size(), std::size(probes));
    EXPECT_EQ(rule.firstTimeoutAt().size(), std::size(probes));

    // Ending one run leaves the others as they are.
    EXPECT_FALSE(rule.observe(probes[1], kAvailable, kStart + 1, 30, AlarmMode::Once));
    EXPECT_EQ(rule.firstTimeoutAt().count(CellKey("a", "bc")), 0u);
    EXPECT_EQ(rule.alarmedCells().count(CellKey("a", "bc")), 0u);
    EXPECT_EQ(rule.firstTimeoutAt().size(), std::size(probes) - 1);
    EXPECT_FALSE(rule.observe(probes[0], kTimeout, kStart + 2, 30, AlarmMode::Once));
    EXPECT_TRUE(rule.observe(probes[1], kTimeout, kStart + 2, 30, AlarmMode::Once));
    EXPECT_EQ(rule.firstTimeoutAt().at(CellKey("ab", "c")), kStart);
    EXPECT_EQ(rule.firstTimeoutAt().at(CellKey("a", "bc")), kStart + 2);
}

TEST(AlarmRuleTest, ATargetsOwnModeComesBeforeTheGlobalOne) {
    struct Case {
        std::int32_t targetOverride;
        std::int32_t globalMode;
        AlarmMode mode;
    };
    const Case cases[] = {
        // The target's own 0, 1 or 2.
        {0, 1, AlarmMode::Every},
        {1, 0, AlarmMode::Once},
        {2, 0, AlarmMode::AfterRetries},
        {1, 5, AlarmMode::Once},
        // -1, and any value outside 0 to 2, stand for the global mode.
        {-1, 0, AlarmMode::Every},
        {-1, 1, AlarmMode::Once},
        {-1, 2, AlarmMode::AfterRetries},
        {3, 1, AlarmMode::Once},
        {7, 2, AlarmMode::AfterRetries},
        {-2, 0, AlarmMode::Every},
        {INT32_MIN, 1, AlarmMode::Once},
        {INT32_MAX, 2, AlarmMode::AfterRetries},
        // A global mode outside 0 to 2 stays what it is: a mode that never alarms.
        {-1, 5, static_cast<AlarmMode>(5)},
        {9, -1, static_cast<AlarmMode>(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "override " << c.targetOverride << ", global " << c.globalMode);
        const AlarmMode mode = AlarmRule::modeFor(c.targetOverride, c.globalMode);
        EXPECT_EQ(mode, c.mode);
        // The first timeout of a run alarms in modes Every and Once only.
        AlarmRule rule;
        EXPECT_EQ(rule.observe({"h", "s"}, kTimeout, kStart, 30, mode),
                  c.mode == AlarmMode::Every || c.mode == AlarmMode::Once);
    }
}

}  // namespace
