#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/file_io.h"

namespace qv {

// Reads a log file line by line for the log viewer: once from the start,
// keeping only its last lines, then again and again from where it stopped as
// the file grows. Every line comes back ending in "\n", without a carriage
// return before its end, in valid UTF-8 (invalid bytes become U+FFFD) and at
// most maxLineBytes long (a longer line comes back in pieces), so that the GUI
// thread can show it as it is.
//
// The file is never opened through a link and only when it is a regular
// file. When it turns out shorter than what was read (a clear or a truncation
// by anyone), reading goes on from its start. When another file has taken its
// name (the logger set the full file aside and began a new one, or recreated
// a deleted file), the rest of the old file is read first, then the new one
// from its start.
//
// Not thread-safe: one thread uses it; it owns its descriptor.
class LogFileReader {
public:
    // The longest line handed out; the logger's own lines are far shorter.
    static constexpr std::size_t maxLineBytes = 16 * 1024;

    explicit LogFileReader(std::string path);
    ~LogFileReader();
    LogFileReader(const LogFileReader&) = delete;
    LogFileReader& operator=(const LogFileReader&) = delete;

    // Opens the file when it is not open yet, at its start; true when open.
    // A missing file, a link, a folder or a FIFO leaves it closed (a FIFO
    // never blocks the call).
    bool open();
    bool isOpen() const { return file.isOpen(); }
    void close();

    // What the first read found.
    struct Tail {
        std::vector<std::string> lines;  // the last lines, in file order
        std::uint64_t skippedLines = 0;  // lines before them that were dropped
        bool stopped = false;            // stop was seen before the end
    };

    // Reads the whole file from the start, keeping only its last maxLines
    // lines (a line without its end counts), and stops early, between two
    // blocks of the file, once stop is set. Memory stays bounded by maxLines
    // whatever the file's size. Afterwards readNew goes on from the end.
    Tail readTail(std::size_t maxLines, const std::atomic<bool>& stop);

    // Appends to out the lines written since the last read, reading about
    // maxBytes at most; true when it stopped at that budget before the end.
    // A line whose end is not written yet is held back for one read; when the
    // next read finds nothing new it comes out as a line of its own, and the
    // rest of it, if it ever comes, as another.
    bool readNew(std::vector<std::string>& out, std::size_t maxBytes);

    // The next read starts at the beginning of the file; an unfinished line
    // is forgotten.
    void rewind();

    // Bytes of the file consumed so far.
    std::uint64_t position() const { return offset; }

private:
    // Splits data into lines; calls emit(line, ended) for every line, ended
    // false for a piece of an over-long line. Keeps the unfinished rest.
    template <class Emit>
    void consume(const char* data, std::size_t size, Emit&& emit);
    // Reads the next block at offset into buffer; bytes read, 0 at the end.
    std::size_t readBlock();
    // True when another file now has the path (not merely none).
    bool replacedOnDisk() const;

    std::string path;
    platform::UniqueFd file;
    platform::FileStatus opened;  // the file held, as it was opened
    std::uint64_t offset = 0;
    std::string partial;  // the bytes of a line whose end has not been read
    std::vector<char> buffer;
};

// The line as it is handed out: one carriage return at its end removed
// unless it is a piece of an over-long line (ended false), invalid UTF-8
// replaced, then "\n" appended.
std::string finishLogLine(std::string_view line, bool ended);

// Replaces every invalid UTF-8 sequence in text by U+FFFD (one per maximal
// invalid subpart, as Unicode recommends). Overlong forms, surrogates and
// values above U+10FFFF are invalid.
void repairUtf8(std::string& text);

}  // namespace qv
