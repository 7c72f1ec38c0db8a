#pragma once

#include <cstdint>
#include <string>

#include "core/ILoggerSink.h"
#include "platform/UniqueFd.h"

// Appends each line to a log file that other processes may read, write and
// truncate while it is open (every write goes to the current end). The file
// is opened through the owner-checked open of the platform layer: never
// through a link, created with mode 0600, and only when it is a regular file
// of this user.
//
// The file is bounded: once it passes limitBytes it is renamed to path +
// ".1", replacing an older one, and a new file is begun, within the write of
// the line that passed the bound. The size is counted from what this sink
// writes and looked up again only at the existence check, every 1000 lines,
// and before a file is set aside, so a line costs no more than its write.
//
// Every 1000 lines the sink also checks that its file still has the path: a
// deleted file is created anew, and when another file has taken the name
// (another writer set the full file aside, or an outside rotation renamed
// it), the sink goes on in that one. After a failed open or write the
// existence is checked on every line. Failures are never reported to the
// caller; a failed open prints one line on standard error, and so does a
// failed setting aside (tried again at the next check).
class FileLogger : public ILoggerSink {
public:
    // The size past which the file is set aside.
    static constexpr std::uint64_t defaultLimitBytes = std::uint64_t{32} << 20;

    explicit FileLogger(std::string path, std::uint64_t limitBytes = defaultLimitBytes);
    ~FileLogger() override;

    // The level is not used.
    void write(LogLevel level, const std::string& line) override;

    // Replaces the path and re-opens. Not safe while another thread logs
    // through this sink; call it before the sink is added to a logger.
    void setPath(std::string path);

private:
    // Closes the file when it is open, then opens path for appending.
    void reopen();
    // The existence check: follows the path when the file is gone or another
    // has its name, else takes the file's size as it is now.
    void checkFile();
    // One line and its end in one write; a failure leaves the stream failed.
    void writeLine(const std::string& line);
    // Renames the full file to path + ".1" and begins a new one, unless it was
    // emptied meanwhile or another writer has set it aside already.
    void setAside();

    std::string path;
    qv::platform::UniqueFd file;
    bool failed = true;  // not open, or a write has failed since the last open
    std::int32_t linesSinceCheck = 0;
    std::uint64_t limitBytes;
    std::uint64_t size = 0;             // bytes the file holds, as far as this sink knows
    bool setAsideBlocked = false;       // the last setting aside failed: no retry before the next check
    bool setAsideFailureShown = false;  // that failure is on standard error already
};
