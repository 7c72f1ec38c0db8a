// The latency chart's y steps, the top of its axis, its dot colours and its
// clock labels.
#include <cstdint>
#include <ctime>
#include <limits>

#include <gtest/gtest.h>

#include "tests/support/GuiTest.h"
#include "tests/support/ScopedEnv.h"
#include "ui/toolkit/latency_chart_functions.h"

namespace {

// Pins the numbers behind the chart: a maximum goes through chooseYStep, and the step it returns
// goes with the same maximum through roundUpToStep to give the axis top. A table covers the
// boundaries and the extremes, and a sweep covers the maxima from 1 to 59999. Dot colours and
// clock labels are checked on their own; the label test switches the process to another time zone
// for one check.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// Up to 60000 the step changes at six times its old value: 11 still takes 2, 12 takes 5. From
// 60000 on it is a quarter of the maximum, cut to a whole number, so 60001 gets 15000 and needs a
// fifth step to reach 75000.
TEST(LatencyChartAxis, StepAndTopFollowTheTable) {
    const struct {
        std::int64_t max;
        std::int64_t step;
        std::uint64_t top;
    } cases[] = {
        {std::numeric_limits<std::int64_t>::min(), 10, 0},
        {-1, 10, 0},
        {0, 10, 0},
        {1, 1, 1},
        {5, 1, 5},
        {6, 2, 6},
        {7, 2, 8},
        {11, 2, 12},
        {12, 5, 15},
        {29, 5, 30},
        {30, 10, 30},
        {59, 10, 60},
        {60, 20, 60},
        {119, 20, 120},
        {120, 50, 150},
        {137, 50, 150},
        {299, 50, 300},
        {300, 100, 300},
        {599, 100, 600},
        {600, 200, 600},
        {1199, 200, 1200},
        {1200, 500, 1500},
        {2999, 500, 3000},
        {3000, 1000, 3000},
        {5999, 1000, 6000},
        {6000, 2000, 6000},
        {11999, 2000, 12000},
        {12000, 5000, 15000},
        {29999, 5000, 30000},
        {30000, 10000, 30000},
        {59999, 10000, 60000},
        {60000, 15000, 60000},
        {60001, 15000, 75000},
        {1000000, 250000, 1000000},
        // The largest latencies: the rounded top passes the signed range.
        {kInt64Max - 1, kInt64Max / 4, 5 * static_cast<std::uint64_t>(kInt64Max / 4)},
        {kInt64Max, kInt64Max / 4, 5 * static_cast<std::uint64_t>(kInt64Max / 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        const std::int64_t step = chooseYStep(c.max);
        EXPECT_EQ(step, c.step);
        // kInt64Max / 4 drops a remainder of 3, so four steps fall short of kInt64Max and the
        // fifth only fits an unsigned top.
        EXPECT_EQ(qv::roundUpToStep(c.max, step), c.top);
    }
}

TEST(LatencyChartAxis, EveryTableStepDividesItsRangeIntoAtMostSixLines) {
    // From 1 to just below 60000 the axis has at most 5 steps above 0.
    for (std::int64_t max = 1; max < 60000; ++max) {
        const std::int64_t step = chooseYStep(max);
        const std::uint64_t top = qv::roundUpToStep(max, step);
        ASSERT_GE(top, static_cast<std::uint64_t>(max)) << max;
        // Six is reached: 11 has step 2 and top 12. ASSERT ends the sweep at the first bad maximum
        // instead of reporting thousands.
        ASSERT_LE(top / static_cast<std::uint64_t>(step), 6u) << max;
        ASSERT_EQ(top % static_cast<std::uint64_t>(step), 0u) << max;
    }
}

TEST(LatencyChartAxis, RoundUpToleratesStepsOfNoSize) {
    EXPECT_EQ(qv::roundUpToStep(7, 0), 7u);
    EXPECT_EQ(qv::roundUpToStep(7, -3), 7u);
    EXPECT_EQ(qv::roundUpToStep(kInt64Max, 1), static_cast<std::uint64_t>(kInt64Max));
    EXPECT_EQ(qv::roundUpToStep(kInt64Max, kInt64Max), static_cast<std::uint64_t>(kInt64Max));
    // Adding step - 1 to the maximum in signed arithmetic would overflow here; the answer is one
    // whole step.
    EXPECT_EQ(qv::roundUpToStep(kInt64Max - 1, kInt64Max), static_cast<std::uint64_t>(kInt64Max));
}

TEST(LatencyChartColours, DotsTakeTheirStatusColour) {
    EXPECT_EQ(statusDotColour(ProbeStatus::Available), wxColour(34, 170, 68));
    EXPECT_EQ(statusDotColour(ProbeStatus::Timeout), wxColour(221, 136, 0));
    EXPECT_EQ(statusDotColour(ProbeStatus::Refused), wxColour(204, 34, 34));
    EXPECT_EQ(statusDotColour(ProbeStatus::Error), wxColour(170, 34, 34));
    EXPECT_EQ(statusDotColour(static_cast<ProbeStatus>(200)), wxColour(170, 34, 34));
    EXPECT_EQ(statusDotColour(ProbeStatus::Available).Alpha(), wxALPHA_OPAQUE);
}

// The checks outside the inner block hold only while the process runs in UTC.
TEST(LatencyChartLabels, TimeLabelIsTheLocalClockTime) {
    // 2023-11-14 22:13:20 UTC.
    EXPECT_EQ(formatTimeLabel(1700000000), "22:13");
    EXPECT_EQ(formatTimeLabel(0), "00:00");
    EXPECT_EQ(formatTimeLabel(-60), "23:59");
    {
        // Five and a half hours east of UTC, written as POSIX rules so that
        // no time-zone database is needed.
        qv::test::ScopedEnv zone("TZ", "XYZ-5:30");
        // Makes the C library read the changed TZ. In the POSIX form a minus sign means east of
        // UTC.
        tzset();
        EXPECT_EQ(formatTimeLabel(1700000000), "03:43");
    }
    // Reads TZ again after the block, so that later labels do not stay 5:30 ahead.
    tzset();
    EXPECT_EQ(formatTimeLabel(1700000000), "22:13");
}

// Years this far out do not fit the int in struct tm, so there is no clock time to print.
TEST(LatencyChartLabels, InstantsWithoutALocalTimeGiveNoLabel) {
    EXPECT_EQ(formatTimeLabel(kInt64Max), "");
    EXPECT_EQ(formatTimeLabel(std::numeric_limits<std::int64_t>::min()), "");
}

}  // namespace
