#include "core/FileLogger.h"

#include <cstdio>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/owned_file.h"

namespace {

// Lines written between two checks that the file still exists.
constexpr std::int32_t kLinesPerCheck = 1000;

bool isMissing(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

}  // namespace

FileLogger::FileLogger(std::string path, std::uint64_t limitBytes) : path(std::move(path)), limitBytes(limitBytes) {
    if (!this->path.empty()) reopen();
}

FileLogger::~FileLogger() = default;

void FileLogger::write(LogLevel, const std::string& line) {
    if (!failed) {
        ++linesSinceCheck;
        if (linesSinceCheck < kLinesPerCheck) {
            writeLine(line);
            return;
        }
    }
    linesSinceCheck = 0;
    checkFile();
    writeLine(line);
}

void FileLogger::setPath(std::string path) {
    this->path = std::move(path);
    reopen();
}

void FileLogger::reopen() {
    file.close();
    failed = true;
    size = 0;
    if (path.empty()) return;
    std::error_code ec;
    file = qv::platform::openOwnedFile(path, qv::platform::OwnedFileMode::Append, ec);
    if (file) {
        failed = false;
        // Appended to: an earlier run's lines count towards the bound.
        const qv::platform::FileStatus held = qv::platform::statusOf(file.get(), ec);
        if (!ec) size = held.size;
    } else {
        std::fprintf(stderr, "Failed to open log file: %s\n", path.c_str());
    }
}

void FileLogger::checkFile() {
    setAsideBlocked = false;
    std::error_code ec;
    const qv::platform::FileStatus named = qv::platform::statusAt(path, ec);
    if (isMissing(ec)) {
        reopen();
        return;
    }
    // A failed stream stays failed while its file exists.
    if (ec || failed) return;
    const qv::platform::FileStatus held = qv::platform::statusOf(file.get(), ec);
    if (ec) return;
    if (!held.isSameFile(named)) {
        reopen();
        return;
    }
    // Other writers' lines and outside truncations are counted from here on.
    size = held.size;
}

void FileLogger::writeLine(const std::string& line) {
    if (failed) return;
    char end = '\n';
    const iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {&end, 1}};
    if (qv::platform::writeAll(file.get(), parts)) {
        failed = true;
        return;
    }
    size += line.size() + 1;
    if (size > limitBytes && !setAsideBlocked) setAside();
}

void FileLogger::setAside() {
    std::error_code ec;
    const qv::platform::FileStatus held = qv::platform::statusOf(file.get(), ec);
    if (ec) {
        setAsideBlocked = true;
        return;
    }
    size = held.size;
    if (size <= limitBytes) return;  // emptied or truncated by someone else since
    const qv::platform::FileStatus named = qv::platform::statusAt(path, ec);
    if (ec || !named.isSameFile(held)) {
        // Another writer set this file aside already, or it is gone: the one
        // at the path, or a new one, goes on. A rotation by name alone could
        // replace the set-aside file with the other writer's fresh one.
        reopen();
        return;
    }
    std::filesystem::rename(path, path + ".1", ec);
    if (ec) {
        setAsideBlocked = true;
        if (!setAsideFailureShown) {
            std::fprintf(stderr, "Failed to set aside log file: %s (%s)\n", path.c_str(), ec.message().c_str());
            setAsideFailureShown = true;
        }
        return;
    }
    setAsideFailureShown = false;
    reopen();
}
