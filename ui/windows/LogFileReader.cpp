#include "ui/windows/LogFileReader.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace qv {
namespace {

// Bytes read from the file at a time; the stop flag of the first read is
// looked at between two blocks.
constexpr std::size_t kBlockBytes = 256 * 1024;

constexpr char kReplacement[] = "\xEF\xBF\xBD";

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at text[i], or 0 when it is invalid;
// then bad is the length of its maximal invalid subpart (at least 1).
std::size_t validSequence(const std::string& text, std::size_t i, std::size_t& bad) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    bad = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= text.size()) {
            bad = k;
            return 0;
        }
        const unsigned char byte = at(i + k);
        const bool fits = k == 1 ? (byte >= low && byte <= high) : isContinuation(byte);
        if (!fits) {
            bad = k;
            return 0;
        }
    }
    return length;
}

// The largest cut at or below limit that does not fall inside a UTF-8
// sequence (limit itself when no boundary is near). text is longer than limit.
std::size_t pieceLength(std::string_view text, std::size_t limit) {
    std::size_t cut = limit;
    for (int back = 0; back < 3 && cut > 0 && isContinuation(static_cast<unsigned char>(text[cut])); ++back) --cut;
    return cut == 0 || isContinuation(static_cast<unsigned char>(text[cut])) ? limit : cut;
}

}  // namespace

void repairUtf8(std::string& text) {
    std::size_t i = 0;
    std::size_t bad = 0;
    // Most lines are plain: find the first invalid byte before copying.
    while (i < text.size()) {
        const std::size_t length = validSequence(text, i, bad);
        if (length == 0) break;
        i += length;
    }
    if (i == text.size()) return;
    std::string repaired;
    repaired.reserve(text.size() + 16);
    repaired.append(text, 0, i);
    while (i < text.size()) {
        const std::size_t length = validSequence(text, i, bad);
        if (length == 0) {
            repaired.append(kReplacement);
            i += bad;
        } else {
            repaired.append(text, i, length);
            i += length;
        }
    }
    text.swap(repaired);
}

std::string finishLogLine(std::string_view line, bool ended) {
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string text;
    text.reserve(line.size() + 1);
    text.assign(line);
    repairUtf8(text);
    text.push_back('\n');
    return text;
}

LogFileReader::LogFileReader(std::string path) : path(std::move(path)) {}

LogFileReader::~LogFileReader() { close(); }

bool LogFileReader::open() {
    if (file) return true;
    std::error_code ec;
    platform::UniqueFd candidate = platform::openRegularFile(path, ec);
    if (!candidate) return false;
    const platform::FileStatus status = platform::statusOf(candidate.get(), ec);
    if (ec) return false;
    file = std::move(candidate);
    opened = status;
    offset = 0;
    partial.clear();
    if (buffer.empty()) buffer.resize(kBlockBytes);
    return true;
}

void LogFileReader::close() {
    file.close();
    offset = 0;
    partial.clear();
}

void LogFileReader::rewind() {
    offset = 0;
    partial.clear();
}

std::size_t LogFileReader::readBlock() {
    // A failed read counts as the end: the next pass tries again.
    std::error_code ec;
    const std::size_t got = platform::readAt(file.get(), buffer.data(), buffer.size(), offset, ec);
    offset += got;
    return got;
}

bool LogFileReader::replacedOnDisk() const {
    std::error_code ec;
    const platform::FileStatus named = platform::statusAt(path, ec);
    return !ec && !named.isSameFile(opened);
}

template <class Emit>
void LogFileReader::consume(const char* data, std::size_t size, Emit&& emit) {
    while (size > 0) {
        const auto* end = static_cast<const char*>(std::memchr(data, '\n', size));
        const std::size_t length = end ? static_cast<std::size_t>(end - data) : size;
        if (end != nullptr && partial.empty() && length <= maxLineBytes) {
            emit(std::string_view(data, length), true);
        } else {
            partial.append(data, length);
            std::size_t start = 0;
            while (partial.size() - start > maxLineBytes) {
                const std::size_t piece = pieceLength(std::string_view(partial).substr(start), maxLineBytes);
                emit(std::string_view(partial).substr(start, piece), false);
                start += piece;
            }
            partial.erase(0, start);
            if (end != nullptr) {
                emit(std::string_view(partial), true);
                partial.clear();
            }
        }
        if (end == nullptr) return;
        data += length + 1;
        size -= length + 1;
    }
}

LogFileReader::Tail LogFileReader::readTail(std::size_t maxLines, const std::atomic<bool>& stop) {
    Tail tail;
    if (!file) return tail;
    rewind();
    // A ring of the last maxLines lines; its strings keep their capacity, so
    // reading a large file allocates nothing after the first lap.
    std::vector<std::string> ring(maxLines);
    std::vector<bool> ended(maxLines, false);
    std::uint64_t total = 0;
    const auto keep = [&](std::string_view line, bool lineEnded) {
        if (maxLines > 0) {
            const std::size_t slot = static_cast<std::size_t>(total % maxLines);
            ring[slot].assign(line);
            ended[slot] = lineEnded;
        }
        ++total;
    };
    for (;;) {
        if (stop.load()) {
            tail.stopped = true;
            return tail;
        }
        const std::size_t got = readBlock();
        if (got == 0) break;
        consume(buffer.data(), got, keep);
    }
    if (!partial.empty()) {
        keep(partial, true);
        partial.clear();
    }
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(total, maxLines));
    tail.skippedLines = total - kept;
    tail.lines.reserve(kept);
    for (std::size_t k = 0; k < kept; ++k) {
        const std::size_t slot = static_cast<std::size_t>((total - kept + k) % maxLines);
        tail.lines.push_back(finishLogLine(ring[slot], ended[slot]));
    }
    return tail;
}

bool LogFileReader::readNew(std::vector<std::string>& out, std::size_t maxBytes) {
    if (!file) return false;
    const auto keep = [&](std::string_view line, bool lineEnded) { out.push_back(finishLogLine(line, lineEnded)); };
    std::size_t consumed = 0;
    bool switched = false;
    for (;;) {
        // Whether another file has the name is looked at before this file is
        // read to its end: what was written to it before the name moved on
        // (the logger's last line before it set the file aside) is then read
        // too, and the new file follows in the same pass.
        const bool replaced = !switched && replacedOnDisk();
        std::error_code ec;
        const platform::FileStatus now = platform::statusOf(file.get(), ec);
        if (!ec && now.size < offset) rewind();
        while (consumed < maxBytes) {
            const std::size_t got = readBlock();
            if (got == 0) break;
            consumed += got;
            consume(buffer.data(), got, keep);
        }
        if (consumed >= maxBytes) return true;
        if (!replaced) break;
        // A failed open leaves everything as it was but the descriptor.
        platform::UniqueFd previous = std::move(file);
        const std::string held = partial;
        if (!open()) {
            file = std::move(previous);
            break;
        }
        if (!held.empty()) keep(held, true);
        switched = true;
    }
    // An unfinished line that a whole pass did not complete comes out as it is.
    if (consumed == 0 && !switched && !partial.empty()) {
        keep(partial, true);
        partial.clear();
    }
    return false;
}

}  // namespace qv
