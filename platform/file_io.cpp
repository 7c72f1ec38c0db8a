#include "platform/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::platform {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// Pieces handed to one writev call at the most; longer lists take several.
constexpr std::size_t kPiecesPerCall = 16;

FileStatus statusFrom(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace

FileStatus statusOf(int fd, std::error_code& ec) noexcept {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ec = lastError();
        return {};
    }
    ec.clear();
    return statusFrom(info);
}

FileStatus statusAt(const std::filesystem::path& path, std::error_code& ec) noexcept {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        ec = lastError();
        return {};
    }
    ec.clear();
    return statusFrom(info);
}

UniqueFd openRegularFile(const std::filesystem::path& path, std::error_code& ec) noexcept {
    // O_NONBLOCK keeps a planted FIFO from blocking the open; reads of a
    // regular file do not look at it.
    UniqueFd file;
    do {
        file = UniqueFd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    } while (!file && errno == EINTR);
    if (!file) {
        ec = lastError();
        return {};
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        ec = lastError();
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    ec.clear();
    return file;
}

std::size_t readAt(int fd, void* data, std::size_t size, std::uint64_t offset, std::error_code& ec) noexcept {
    for (;;) {
        const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (got >= 0) {
            ec.clear();
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            ec = lastError();
            return 0;
        }
    }
}

std::error_code writeAll(int fd, const void* data, std::size_t size) noexcept {
    const iovec piece{const_cast<void*>(data), size};
    return writeAll(fd, std::span<const iovec>(&piece, 1));
}

std::error_code writeAll(int fd, std::span<const iovec> pieces) noexcept {
    std::size_t next = 0;    // the first piece not yet written in full
    std::size_t offset = 0;  // how much of it is written
    for (;;) {
        while (next < pieces.size() && offset == pieces[next].iov_len) {  // done, or empty
            ++next;
            offset = 0;
        }
        if (next == pieces.size()) return {};
        iovec batch[kPiecesPerCall];
        std::size_t count = 0;
        for (std::size_t i = next; i < pieces.size() && count < kPiecesPerCall; ++i) batch[count++] = pieces[i];
        batch[0].iov_base = static_cast<char*>(batch[0].iov_base) + offset;
        batch[0].iov_len -= offset;
        const ssize_t written = ::writev(fd, batch, static_cast<int>(count));
        if (written < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (written == 0) return std::make_error_code(std::errc::io_error);
        auto left = static_cast<std::size_t>(written);
        while (left > 0) {
            const std::size_t rest = pieces[next].iov_len - offset;
            if (left < rest) {
                offset += left;
                break;
            }
            left -= rest;
            ++next;
            offset = 0;
        }
    }
}

std::error_code replaceFile(const std::filesystem::path& path, std::string_view bytes) noexcept {
    try {
        if (!path.has_filename()) return std::make_error_code(std::errc::is_a_directory);
        std::string temporary = path.string() + ".XXXXXX";
        UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
        if (!file) return lastError();
        std::error_code ec = writeAll(file.get(), bytes.data(), bytes.size());
        if (!ec && ::fsync(file.get()) != 0) ec = lastError();
        // A file system may report a failed write-back only at the close.
        if (::close(file.release()) != 0 && !ec) ec = lastError();
        if (!ec && ::rename(temporary.c_str(), path.c_str()) != 0) ec = lastError();
        if (ec) ::unlink(temporary.c_str());
        return ec;
    } catch (const std::bad_alloc&) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
}

}  // namespace qv::platform
