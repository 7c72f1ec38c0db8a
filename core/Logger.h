#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ILoggerSink.h"
#include "core/LogLevel.h"

// Formats printf-style messages into timestamped, tagged lines and hands each
// line to every sink in the order they were added. Safe to call from any
// thread; logging never fails, never throws and never ends the program.
// Its mutex is the innermost lock of the program: callers may hold the
// target store's or the database's lock, never the reverse.
class Logger {
public:
    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // There is no removal; sinks stay until the logger is destroyed.
    void addSink(std::shared_ptr<ILoggerSink> sink);

    // A message longer than 2047 bytes is cut to its first 2047 bytes, or
    // just before a UTF-8 character that the cut would split.
    void log(LogLevel level, const char* format, ...) noexcept __attribute__((format(printf, 3, 4)));

    // "[DEBUG]", "[INFO]", "[WARN]", "[ERROR]", else "[LOG]".
    static std::string levelTag(LogLevel level);
    // "[YYYY-MM-DD HH:MM:SS.mmm]" in local time, for now or a given instant.
    static std::string timestamp();
    static std::string timestamp(std::chrono::system_clock::time_point at);

private:
    std::mutex mutex;
    std::vector<std::shared_ptr<ILoggerSink>> sinks;
};

// The process-wide logger; it exists before any other static object is
// built and outlives all of them. Lines logged before a sink is added are dropped.
extern Logger globalLogger;
