#pragma once

#include "core/ILoggerSink.h"

// Writes each line to standard output, optionally in the terminal colour of
// its level, and flushes at once. Without a terminal or with standard output
// closed the writes do nothing. A reader that closes a pipe on standard
// output would raise SIGPIPE: the program ignores it when it starts its
// socket layer, before this sink is added.
class ConsoleLogger : public ILoggerSink {
public:
    explicit ConsoleLogger(bool useColours);

    void write(LogLevel level, const std::string& line) override;

private:
    bool useColours;
};
