/*
 * Checks the text that a Logger builds, where it cuts long messages and how it hands lines to its
 * sinks. Most tests add a RecordingSink to a local Logger, log through it and then read back the
 * stored level and line. The sink is shared, so the test can still read it after the logger has
 * taken it. messageOf strips the timestamp and tag, and logOne packs the whole round trip for the
 * tests of the cut.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/Logger.h"

using namespace std::chrono;

namespace {

// Keeps every line it is handed.
class RecordingSink : public ILoggerSink {
public:
    void write(LogLevel level, const std::string& line) override { lines.emplace_back(level, line); }
    std::vector<std::pair<LogLevel, std::string>> lines;
};

// Derives its exception from std::exception and throws on every write, so that a test can place a
// failing sink between two working ones.
class ThrowingSink : public ILoggerSink {
public:
    void write(LogLevel, const std::string&) override { throw std::runtime_error("disk on fire"); }
};

// The message part of a line: what follows "] [TAG] ".
std::string messageOf(const std::string& line) {
    // The search for the tag's end starts at the tag's own bracket, two characters past the
    // timestamp's "]", as the timestamp is also followed by "] ". Only the first match after that
    // counts, so a "] " inside the message does no harm.
    const auto tagEnd = line.find("] ", line.find("] [") + 2);
    return line.substr(tagEnd + 2);
}

// Hands the message over as an argument of "%s", so percent signs in it are not read as
// conversions.
std::string logOne(const std::string& message) {
    Logger logger;
    auto sink = std::make_shared<RecordingSink>();
    logger.addSink(sink);
    logger.log(LogLevel::Info, "%s", message.c_str());
    // A fatal ASSERT needs a function returning void, so the count is checked with EXPECT and the
    // return line guards against an empty list itself.
    EXPECT_EQ(sink->lines.size(), 1u);
    return sink->lines.empty() ? std::string() : messageOf(sink->lines[0].second);
}

system_clock::time_point atMillis(long long ms) { return system_clock::time_point(milliseconds(ms)); }

}  // namespace

TEST(Logger, LineIsTimestampTagAndFormattedMessage) {
    Logger logger;
    auto sink = std::make_shared<RecordingSink>();
    logger.addSink(sink);
    // Stamps taken on both sides of the call bracket the one in the line, so no clock has to be
    // faked.
    const std::string before = Logger::timestamp();
    logger.log(LogLevel::Info, "Database opened: %s (%d tables, %zu rows, %lld ms, %u)", "q.db", 6, std::size_t{12},
               -1LL, 7u);
    const std::string after = Logger::timestamp();

    ASSERT_EQ(sink->lines.size(), 1u);
    EXPECT_EQ(sink->lines[0].first, LogLevel::Info);
    const std::string& line = sink->lines[0].second;
    static const std::regex shape(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[INFO\] (.*)$)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
    EXPECT_EQ(match[1].str(), "Database opened: q.db (6 tables, 12 rows, -1 ms, 7)");
    // Same fixed-width shape, so text order is time order.
    const std::string stamp = line.substr(0, before.size());
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
}

TEST(Logger, LevelTags) {
    // The last three values lie outside the named levels, on both sides of the range, and must get
    // the neutral tag instead of a wrong one.
    const std::vector<std::pair<LogLevel, std::string>> cases = {
        {LogLevel::Debug, "[DEBUG]"},        {LogLevel::Info, "[INFO]"},          {LogLevel::Warn, "[WARN]"},
        {LogLevel::Error, "[ERROR]"},        {static_cast<LogLevel>(7), "[LOG]"}, {static_cast<LogLevel>(-1), "[LOG]"},
        {static_cast<LogLevel>(4), "[LOG]"},
    };
    for (const auto& [level, tag] : cases) {
        EXPECT_EQ(Logger::levelTag(level), tag);
        Logger logger;
        auto sink = std::make_shared<RecordingSink>();
        logger.addSink(sink);
        logger.log(level, "x");
        ASSERT_EQ(sink->lines.size(), 1u);
        EXPECT_EQ(sink->lines[0].first, level);
        // The bracketed timestamp takes 25 characters and a space follows it, so the tag starts at
        // index 26.
        EXPECT_EQ(sink->lines[0].second.substr(26), tag + " x");
    }
}

TEST(Logger, TimestampHasMillisecondsWithLeadingZeros) {
    // The test environment runs in UTC.
    const std::vector<std::pair<long long, std::string>> cases = {
        {42, "[1970-01-01 00:00:00.042]"},
        {1714571107042LL, "[2024-05-01 13:45:07.042]"},
        {1714571107000LL, "[2024-05-01 13:45:07.000]"},
        {1714571107999LL, "[2024-05-01 13:45:07.999]"},
        {951825599500LL, "[2000-02-29 11:59:59.500]"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(Logger::timestamp(atMillis(ms)), text) << ms;
}

TEST(Logger, TimestampIsLocalTime) {
    // The value is copied into a string because setenv may invalidate the pointer that getenv
    // returned.
    const std::string old = std::getenv("TZ") ? std::getenv("TZ") : "";
    ::setenv("TZ", "XYZ-2", 1);  // two hours east of UTC, no daylight saving
    ::tzset();
    // The stamp is made while the zone is in force and compared after the old one is back.
    // 13:45:07 UTC reads 15:45:07 two hours further east.
    const std::string stamp = Logger::timestamp(atMillis(1714571107042LL));
    ::setenv("TZ", old.c_str(), 1);
    ::tzset();
    EXPECT_EQ(stamp, "[2024-05-01 15:45:07.042]");
}

TEST(Logger, LongAsciiMessageIsCutAt2047Bytes) {
    // 2046 and 2047 bytes pass whole, 2048 loses one byte and 3000 loses 953.
    for (const std::size_t length : {2046u, 2047u, 2048u, 3000u}) {
        std::string message;
        for (std::size_t i = 0; i < length; ++i) message += static_cast<char>('a' + i % 26);
        EXPECT_EQ(logOne(message), message.substr(0, 2047)) << length;
    }
}

TEST(Logger, CutNeverSplitsAUtf8Character) {
    // Characters of 2, 3 and 4 bytes after 0 to 3 ASCII bytes of padding, so
    // that every alignment of a character against the cut occurs.
    for (const std::string character : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
        for (std::size_t pad = 0; pad < 4; ++pad) {
            std::string message(pad, '-');
            // Lists the lengths at which the message may end without splitting a character. The
            // padding alone is the first of them.
            std::vector<std::size_t> boundaries{pad};
            while (message.size() < 2100) {
                message += character;
                boundaries.push_back(message.size());
            }
            // The largest boundary within 2047 bytes wins. With no padding, 3-byte characters give
            // 682 * 3 = 2046 and 4-byte ones 511 * 4 = 2044; with three bytes of padding, 4-byte
            // characters fill 2047 exactly.
            std::size_t expected = 0;
            for (std::size_t b : boundaries) {
                if (b <= 2047) expected = b;
            }
            const std::string cut = logOne(message);
            EXPECT_EQ(cut, message.substr(0, expected))
                << character.size() << "-byte characters after " << pad << " ASCII bytes: got " << cut.size();
        }
    }
}

TEST(Logger, TextThatIsNotUtf8IsCutExactly) {
    // Continuation bytes without a lead byte offer no character start to step back to, so the cut
    // must stay at 2047 and not eat its way to the front.
    const std::string strays(3000, '\x80');
    EXPECT_EQ(logOne(strays), strays.substr(0, 2047));
    // A complete character followed by a stray continuation byte at the cut.
    std::string message(2045, 'a');
    // 2045 letters and the two-byte character make exactly 2047 bytes. The next byte looks like a
    // continuation, yet the character before it is complete and must be kept.
    message += "\xC3\xA9\x80\x80";
    EXPECT_EQ(logOne(message), message.substr(0, 2047));
}

TEST(Logger, SinksGetLinesInOrderOfAdditionAndAFailingSinkIsPassedOver) {
    Logger logger;
    logger.log(LogLevel::Info, "before any sink");  // dropped
    auto first = std::make_shared<RecordingSink>();
    auto second = std::make_shared<RecordingSink>();
    logger.addSink(first);
    // Stands between the two recording sinks, so the second one gets its lines only if the logger
    // carries on after the exception.
    logger.addSink(std::make_shared<ThrowingSink>());
    logger.addSink(second);
    EXPECT_NO_THROW(logger.log(LogLevel::Error, "Failed to open: %s", "disk I/O error"));
    EXPECT_NO_THROW(logger.log(LogLevel::Warn, "second"));
    ASSERT_EQ(first->lines.size(), 2u);
    ASSERT_EQ(second->lines.size(), 2u);
    EXPECT_EQ(first->lines, second->lines);
    EXPECT_EQ(messageOf(first->lines[0].second), "Failed to open: disk I/O error");
    EXPECT_EQ(messageOf(first->lines[1].second), "second");
}

TEST(Logger, EmptyMessageGivesTheBareLine) {
    Logger logger;
    auto sink = std::make_shared<RecordingSink>();
    logger.addSink(sink);
    logger.log(LogLevel::Debug, "%s", "");
    ASSERT_EQ(sink->lines.size(), 1u);
    // Index 25 is the space after the timestamp. The space after the tag stays even when no
    // message follows.
    EXPECT_EQ(sink->lines[0].second.substr(25), " [DEBUG] ");
}

TEST(Logger, GlobalLoggerIsUsable) {
    // The sink is new, so it holds one line whatever other sinks the global logger has.
    auto sink = std::make_shared<RecordingSink>();
    globalLogger.addSink(sink);
    globalLogger.log(LogLevel::Error, "Failed to prepare: %s", "no such table");
    ASSERT_EQ(sink->lines.size(), 1u);
    EXPECT_EQ(messageOf(sink->lines[0].second), "Failed to prepare: no such table");
}
