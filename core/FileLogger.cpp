#include "core/FileLogger.h"

#include <cstdio>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/owned_file.h"

namespace {

// Lines written between two checks that the file still exists.
constexpr std::int32_t kLinesPerCheck = 1000;

}  // namespace

FileLogger::FileLogger(std::string path) : path(std::move(path)) {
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
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found) reopen();
    writeLine(line);
}

void FileLogger::setPath(std::string path) {
    this->path = std::move(path);
    reopen();
}

void FileLogger::reopen() {
    file.close();
    failed = true;
    if (path.empty()) return;
    std::error_code ec;
    file = qv::platform::openOwnedFile(path, qv::platform::OwnedFileMode::Append, ec);
    if (file) {
        failed = false;
    } else {
        std::fprintf(stderr, "Failed to open log file: %s\n", path.c_str());
    }
}

void FileLogger::writeLine(const std::string& line) {
    if (failed) return;
    char end = '\n';
    const iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {&end, 1}};
    if (qv::platform::writeAll(file.get(), parts)) failed = true;
}
