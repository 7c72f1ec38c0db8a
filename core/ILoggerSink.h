#pragma once

#include <string>

#include "core/LogLevel.h"

// Where finished log lines go. write() runs under the logger's mutex: a sink
// must never log itself and must not wait for a thread that might log. A
// sink that throws is passed over for that line.
class ILoggerSink {
public:
    virtual ~ILoggerSink();
    // One finished line without a line end; the sink adds its own.
    virtual void write(LogLevel level, const std::string& line) = 0;
};
