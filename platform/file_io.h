#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>
#include <sys/uio.h>
#include <system_error>

// Writing files so that what is written is complete or reported: the write
// loop every writer needs and the atomic replacement of a whole file. Each
// call works on the caller's own descriptor or path, so any thread may use
// them. Nothing here throws.
namespace qv::platform {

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
