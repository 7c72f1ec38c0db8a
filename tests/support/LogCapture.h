#pragma once

// Records what the code under test logs through globalLogger. Header-only, so
// only the tests that link the core library use it. The logger has no way to
// remove a sink: one capture sink is added per test process, on first use.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/ILoggerSink.h"
#include "core/LogLevel.h"
#include "core/Logger.h"

namespace qv::test {

class LogCapture : public ILoggerSink {
public:
    struct Entry {
        LogLevel level;
        std::string message;  // the line without its time stamp and level tag
    };

    static LogCapture& instance() {
        static const std::shared_ptr<LogCapture> capture = [] {
            auto sink = std::make_shared<LogCapture>();
            globalLogger.addSink(sink);
            return sink;
        }();
        return *capture;
    }

    void write(LogLevel level, const std::string& line) override {
        // "[time] [TAG] message": the message starts after the second "] ".
        std::string message = line;
        for (int i = 0; i < 2; ++i) {
            const auto cut = message.find("] ");
            if (cut == std::string::npos) break;
            message.erase(0, cut + 2);
        }
        std::lock_guard lock(mutex);
        entries.push_back({level, std::move(message)});
    }

    void clear() {
        std::lock_guard lock(mutex);
        entries.clear();
    }

    std::vector<Entry> all() const {
        std::lock_guard lock(mutex);
        return entries;
    }

    // The messages of one level, in order.
    std::vector<std::string> messages(LogLevel level) const {
        std::vector<std::string> out;
        for (const Entry& entry : all())
            if (entry.level == level) out.push_back(entry.message);
        return out;
    }

    // Every message, each prefixed with its level number ("3 SQL exec error: ...").
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const Entry& entry : all())
            out.push_back(std::to_string(static_cast<int>(entry.level)) + " " + entry.message);
        return out;
    }

private:
    mutable std::mutex mutex;
    std::vector<Entry> entries;
};

}  // namespace qv::test
