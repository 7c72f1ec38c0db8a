// The statistics window's time texts: clock times in the local zone (the
// tests run in UTC) and the fixed English ages, at every boundary.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "core/Translator.h"
#include "tests/support/TestEnvironment.h"
#include "ui/windows/time_texts.h"

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// 2023-11-14 22:13:20 UTC.
constexpr std::int64_t kNow = 1700000000;

TEST(FormatClockTime, Table) {
    const struct {
        std::int64_t at;
        const char* text;
    } cases[] = {
        {0, "--"},           {kNow, "22:13:20"}, {1, "00:00:01"},         {59, "00:00:59"},         {86399, "23:59:59"},
        {86400, "00:00:00"}, {-1, "23:59:59"},   {kNow - 90, "22:11:50"}, {4102444800, "00:00:00"},  // 2100-01-01
        {kMax, ""},  // no local time for it
        {kMin, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formatClockTime(c.at), c.text) << c.at;
}

TEST(FormatTimeAgo, Table) {
    Translator::instance().loadLanguages(qv::test::sourceDir() / "lang");
    ASSERT_TRUE(Translator::instance().setLanguage("en"));
    const struct {
        std::int64_t at;
        const char* text;
    } cases[] = {
        {0, "never"},
        {kNow, "< 1 min ago"},
        {kNow - 59, "< 1 min ago"},
        {kNow - 60, "1 min ago"},
        {kNow - 90, "1 min ago"},
        {kNow - 3599, "59 min ago"},
        {kNow - 3600, "1 h ago"},
        {kNow - 86399, "23 h ago"},
        {kNow - 86400, "1 days ago"},
        {kNow - 10 * 86400 - 5, "10 days ago"},
        {kNow + 1, "< 1 min ago"},  // in the future
        {kNow + 100000, "< 1 min ago"},
        {1, "19675 days ago"},
        {-86400, "19676 days ago"},          // before the epoch
        {kMin, "106751991167300 days ago"},  // beyond the 64-bit range: as long ago as it gets
        {kMax, "< 1 min ago"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatTimeAgo(c.at, kNow), c.text) << c.at;
}

TEST(FormatTimeAgo, NeverSeenIsTranslated) {
    const auto folder = qv::test::makeTempDir("lang");
    qv::test::writeFile(folder / "xx.lng", "_language_name = Test\nstats.never_seen = jamais\n");
    Translator::instance().loadLanguages(folder);
    ASSERT_TRUE(Translator::instance().setLanguage("xx"));
    EXPECT_EQ(formatTimeAgo(0, kNow), "jamais");
    // The other texts are fixed English.
    EXPECT_EQ(formatTimeAgo(kNow - 120, kNow), "2 min ago");
    Translator::instance().loadLanguages(qv::test::sourceDir() / "lang");
    Translator::instance().setLanguage("en");
}

}  // namespace
