/*
 * Picks an ANSI colour prefix by level, or none when colours are off, and prints the line to
 * standard output.
 */
#include "core/ConsoleLogger.h"

#include <iostream>

namespace {

const char* colourOf(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "\033[36m";
        case LogLevel::Info: return "\033[32m";
        case LogLevel::Warn: return "\033[33m";
        case LogLevel::Error: return "\033[31m";
    }
    // A level without a case above prints uncoloured.
    return "";
}

constexpr const char* kColourReset = "\033[0m";

}  // namespace

ConsoleLogger::ConsoleLogger(bool useColours) : useColours(useColours) {}

void ConsoleLogger::write(LogLevel level, const std::string& line) {
    const char* prefix = useColours ? colourOf(level) : "";
    const char* reset = useColours ? kColourReset : "";
    // The reset precedes the newline, so the colour cannot run into later output.
    std::cout << prefix << line << reset << std::endl;
}
