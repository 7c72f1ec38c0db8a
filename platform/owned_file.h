#pragma once

#include <filesystem>
#include <system_error>

#include "platform/UniqueFd.h"

namespace qv::platform {

enum class OwnedFileMode {
    Append,    // every write goes to the current end of the file
    Truncate,  // the file is emptied once it has passed the checks
};

// Opens a file of this user for writing so that no other local user can
// redirect what is written: the folder must be a real folder (not a link)
// owned by the effective user, the file's own name is never followed as a
// link, a missing file is created with mode 0600, and an existing one is
// refused unless it is a regular file owned by the effective user. The file
// is only truncated after these checks. On refusal or failure the result is
// not open and ec tells why. Never throws.
UniqueFd openOwnedFile(const std::filesystem::path& path, OwnedFileMode mode, std::error_code& ec) noexcept;

}  // namespace qv::platform
