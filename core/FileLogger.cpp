#include "core/FileLogger.h"

#include <cstdio>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/owned_file.h"

namespace {

// Lines written between two checks that the file still exists.
constexpr std::int32_t kLinesPerCheck = 1000;

}  // namespace

FileLogger::FileLogger(std::string path) : path_(std::move(path)) {
    if (!path_.empty()) reopen();
}

FileLogger::~FileLogger() = default;

void FileLogger::write(LogLevel, const std::string& line) {
    if (!failed_) {
        ++linesSinceCheck_;
        if (linesSinceCheck_ < kLinesPerCheck) {
            writeLine(line);
            return;
        }
    }
    linesSinceCheck_ = 0;
    std::error_code ec;
    if (std::filesystem::symlink_status(path_, ec).type() == std::filesystem::file_type::not_found) reopen();
    writeLine(line);
}

void FileLogger::setPath(std::string path) {
    path_ = std::move(path);
    reopen();
}

void FileLogger::reopen() {
    file_.close();
    failed_ = true;
    if (path_.empty()) return;
    std::error_code ec;
    file_ = qv::platform::openOwnedFile(path_, qv::platform::OwnedFileMode::Append, ec);
    if (file_) {
        failed_ = false;
    } else {
        std::fprintf(stderr, "Failed to open log file: %s\n", path_.c_str());
    }
}

void FileLogger::writeLine(const std::string& line) {
    if (failed_) return;
    char end = '\n';
    const iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {&end, 1}};
    if (qv::platform::writeAll(file_.get(), parts)) failed_ = true;
}
