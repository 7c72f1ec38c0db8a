#include "core/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

constinit Logger globalLogger;

namespace {

constexpr std::size_t kMaxMessageBytes = 2047;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// The length a UTF-8 lead byte announces; 0 for a byte that starts no sequence.
std::size_t sequenceLength(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0xF0) return 4;
    if (byte >= 0xE0) return 3;
    if (byte >= 0xC0) return 2;
    return 0;
}

// Where to cut a message of more than kMaxMessageBytes bytes. text holds at
// least kMaxMessageBytes + 1 bytes, so the first byte past the cut is known:
// when it continues a character that starts before the cut, the cut moves
// to that character's first byte. Text that is not UTF-8 is cut exactly.
std::size_t cutPosition(const char* text) {
    std::size_t start = kMaxMessageBytes;
    while (start > kMaxMessageBytes - 3 && isContinuationByte(text[start])) --start;
    if (start < kMaxMessageBytes && start + sequenceLength(text[start]) > kMaxMessageBytes) return start;
    return kMaxMessageBytes;
}

}  // namespace

void Logger::addSink(std::shared_ptr<ILoggerSink> sink) {
    std::lock_guard lock(mutex);
    sinks.push_back(std::move(sink));
}

void Logger::log(LogLevel level, const char* format, ...) noexcept {
    try {
        // One byte more than the longest kept message, to see past the cut.
        char message[kMaxMessageBytes + 2];
        va_list args;
        va_start(args, format);
        const int written = std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
        std::size_t length = 0;
        if (written > 0) {
            length = static_cast<std::size_t>(written);
            if (length > kMaxMessageBytes) length = cutPosition(message);
        }

        std::string line = timestamp();
        line += ' ';
        line += levelTag(level);
        line += ' ';
        line.append(message, length);

        std::lock_guard lock(mutex);
        for (const auto& sink : sinks) {
            try {
                sink->write(level, line);
            } catch (...) {
                // A failing sink is passed over; the others still get the line.
            }
        }
    } catch (...) {
        // Out of memory or a broken mutex: the line is dropped.
    }
}

std::string Logger::levelTag(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "[DEBUG]";
        case LogLevel::Info: return "[INFO]";
        case LogLevel::Warn: return "[WARN]";
        case LogLevel::Error: return "[ERROR]";
    }
    return "[LOG]";
}

std::string Logger::timestamp() { return timestamp(std::chrono::system_clock::now()); }

std::string Logger::timestamp(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    const auto sinceEpoch = floor<milliseconds>(at.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(floor<std::chrono::seconds>(sinceEpoch).count());
    const auto millis = static_cast<int>((sinceEpoch.count() % 1000 + 1000) % 1000);

    std::tm local{};
    char date[32] = "";
    if (::localtime_r(&seconds, &local) != nullptr) {
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    }
    char text[48];
    std::snprintf(text, sizeof text, "[%s.%03d]", date, millis);
    return text;
}
