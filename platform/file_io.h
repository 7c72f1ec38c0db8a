#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <sys/uio.h>
#include <system_error>

#include "platform/UniqueFd.h"

// Reading and writing files: writes that are complete or reported (the write
// loop every writer needs and the atomic replacement of a whole file), the
// guarded open and the read loop of a reader, and which file a descriptor or
// a name stands for. Each call works on the caller's own descriptor or path,
// so any thread may use them. Nothing here throws.
namespace qv::platform {

// Which file something stands for (its device and inode) and its size.
struct FileStatus {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;  // bytes

    bool isSameFile(const FileStatus& other) const { return device == other.device && inode == other.inode; }
};

// The file that fd holds open; ec tells why when it cannot be known.
FileStatus statusOf(int fd, std::error_code& ec) noexcept;

// The file that path names itself: a link there is described, not followed.
// A missing file gives std::errc::no_such_file_or_directory.
FileStatus statusAt(const std::filesystem::path& path, std::error_code& ec) noexcept;

// Opens path for reading only when it is a regular file: a link at its last
// component is never followed, and a FIFO or a device there is refused
// without waiting for a writer. On refusal or failure the result is not open
// and ec tells why.
UniqueFd openRegularFile(const std::filesystem::path& path, std::error_code& ec) noexcept;

// Reads up to size bytes of fd at offset, going on after an interrupted
// call; the bytes read, 0 at the end of the file or on a failure (then ec
// tells why, else it is cleared).
std::size_t readAt(int fd, void* data, std::size_t size, std::uint64_t offset, std::error_code& ec) noexcept;

// Writes all size bytes to fd, going on after a short write (a full disk, a
// size limit reached part-way) and after an interrupted call. Empty when
// every byte was written; otherwise the errno of the write that failed
// (std::errc::io_error for a write that took nothing).
std::error_code writeAll(int fd, const void* data, std::size_t size) noexcept;

// The same for several pieces, written in order with as few calls as the
// kernel allows: when one gather write takes them all, a file opened with
// O_APPEND gets them as one block that no other writer's block can split.
std::error_code writeAll(int fd, std::span<const iovec> pieces) noexcept;

// Replaces the file at path with one that holds exactly bytes, so that path
// always names either the whole old file or the whole new one, also after a
// crash: the bytes go to a new file beside it (path + ".XXXXXX", mode 0600),
// which is flushed to the disk with fsync and then renamed over path (a link
// at path is replaced, not followed). On any failure the new file is
// removed, whatever was at path is left untouched, and the result says why;
// empty on success.
std::error_code replaceFile(const std::filesystem::path& path, std::string_view bytes) noexcept;

}  // namespace qv::platform
