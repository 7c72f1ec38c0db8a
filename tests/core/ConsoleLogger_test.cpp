/*
 * Checks the exact bytes ConsoleLogger sends to std::cout, either by swapping the stream's buffer
 * for a string or by marking the stream bad.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/ConsoleLogger.h"

namespace {

// Standard output redirected into a string for the life of the object.
class CapturedStdout {
public:
    // captured has to be declared before old, because its buffer is already used while old is
    // initialised.
    CapturedStdout() : old(std::cout.rdbuf(captured.rdbuf())) {}
    ~CapturedStdout() { std::cout.rdbuf(old); }
    std::string text() const { return captured.str(); }

private:
    std::ostringstream captured;
    std::streambuf* old;
};

}  // namespace

TEST(ConsoleLogger, WritesTheLineInTheColourOfItsLevel) {
    const std::vector<std::tuple<bool, int, std::string>> cases = {
        {true, 0, "\033[36mL\033[0m\n"},
        {true, 1, "\033[32mL\033[0m\n"},
        {true, 2, "\033[33mL\033[0m\n"},
        {true, 3, "\033[31mL\033[0m\n"},
        {true, 7, "L\033[0m\n"},  // no colour, but the reset all the same
        {false, 0, "L\n"},
        {false, 3, "L\n"},
        {false, 7, "L\n"},
    };
    for (const auto& [colours, level, expected] : cases) {
        ConsoleLogger sink(colours);
        CapturedStdout out;
        sink.write(static_cast<LogLevel>(level), "L");
        EXPECT_EQ(out.text(), expected) << "colours " << colours << ", level " << level;
    }
}

TEST(ConsoleLogger, ClosedStandardOutputIsANoOp) {
    ConsoleLogger sink(true);
    // With badbit set, insertions write nothing. The clear() below is needed because std::cout is
    // shared with all later tests.
    std::cout.setstate(std::ios::badbit);
    EXPECT_NO_THROW(sink.write(LogLevel::Error, "nobody reads this"));
    std::cout.clear();
}
