#include "platform/owned_file.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::platform {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

UniqueFd openChecked(const std::filesystem::path& path, OwnedFileMode mode, std::error_code& ec) {
    const std::filesystem::path name = path.filename();
    if (name.empty() || name == "." || name == "..") {
        ec = std::make_error_code(std::errc::is_a_directory);
        return {};
    }
    const std::filesystem::path parent = path.parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();

    // The folder is held open while the file is opened in it, so it cannot be
    // swapped for a link between the check and the open.
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
        ec = lastError();
        return {};
    }
    struct stat info {};
    if (::fstat(dir.get(), &info) != 0) {
        ec = lastError();
        return {};
    }
    if (info.st_uid != ::geteuid()) {
        ec = std::make_error_code(std::errc::permission_denied);
        return {};
    }

    // O_NONBLOCK keeps a planted FIFO from blocking the open; it is cleared
    // again once the file is known to be a regular one.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (mode == OwnedFileMode::Append) flags |= O_APPEND;
    UniqueFd file;
    do {
        file = UniqueFd(::openat(dir.get(), name.c_str(), flags, 0600));
    } while (!file && errno == EINTR);
    if (!file) {
        ec = lastError();
        return {};
    }
    if (::fstat(file.get(), &info) != 0) {
        ec = lastError();
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    if (info.st_uid != ::geteuid()) {
        ec = std::make_error_code(std::errc::permission_denied);
        return {};
    }
    if (::fcntl(file.get(), F_SETFL, mode == OwnedFileMode::Append ? O_APPEND : 0) != 0) {
        ec = lastError();
        return {};
    }
    if (mode == OwnedFileMode::Truncate && ::ftruncate(file.get(), 0) != 0) {
        ec = lastError();
        return {};
    }
    ec.clear();
    return file;
}

}  // namespace

UniqueFd openOwnedFile(const std::filesystem::path& path, OwnedFileMode mode, std::error_code& ec) noexcept {
    try {
        return openChecked(path, mode, ec);
    } catch (const std::bad_alloc&) {
        ec = std::make_error_code(std::errc::not_enough_memory);
        return {};
    }
}

}  // namespace qv::platform
