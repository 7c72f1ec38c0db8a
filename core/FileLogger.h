#pragma once

#include <cstdint>
#include <string>

#include "core/ILoggerSink.h"
#include "platform/UniqueFd.h"

// Appends each line to a log file that other processes may read, write and
// truncate while it is open (every write goes to the current end). The file
// is opened through the owner-checked open of the platform layer: never
// through a link, created with mode 0600, and only when it is a regular file
// of this user. A deleted file is created anew at the next existence check,
// at most 1000 lines later; after a failed open or write the existence is
// checked on every line. Failures are never reported to the caller; a failed
// open prints one line on standard error.
class FileLogger : public ILoggerSink {
public:
    explicit FileLogger(std::string path);
    ~FileLogger() override;

    // The level is not used.
    void write(LogLevel level, const std::string& line) override;

    // Replaces the path and re-opens. Not safe while another thread logs
    // through this sink; call it before the sink is added to a logger.
    void setPath(std::string path);

private:
    // Closes the file when it is open, then opens path for appending.
    void reopen();
    // One line and its end in one write; a failure leaves the stream failed.
    void writeLine(const std::string& line);

    std::string path;
    qv::platform::UniqueFd file;
    bool failed = true;  // not open, or a write has failed since the last open
    std::int32_t linesSinceCheck = 0;
};
