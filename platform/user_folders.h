#pragma once

#include <filesystem>
#include <system_error>

namespace qv::platform {

// The folders the program keeps its files in. Each is created when missing;
// on failure the path is still returned and ec tells why.

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config (created with its parents).
std::filesystem::path userConfigDir(std::error_code& ec);

// The per-user data folder: $XDG_DATA_HOME/quorvantile, else
// ~/.local/share/quorvantile (created with its parents).
std::filesystem::path userDataDir(std::error_code& ec);

// The per-user state folder, where the log is kept: $XDG_STATE_HOME/quorvantile
// when XDG_STATE_HOME is an absolute path, else ~/.local/state/quorvantile.
// Its parents are created as needed; the folder itself is made and checked
// as ensurePrivateDir says (mode 0700; a link, a non-folder or a folder of
// another user is refused with ec set).
std::filesystem::path userStateDir(std::error_code& ec);

// The private per-user temporary folder: $XDG_RUNTIME_DIR/quorvantile, else
// /tmp/quorvantile-<uid>. It is created with mode 0700; an existing one is
// refused (ec set, nothing created) when it is a link, not a folder, or
// belongs to another user, and its mode is narrowed to 0700 when it is ours.
std::filesystem::path privateTempDir(std::error_code& ec);

// The same check and creation for a private folder at a given place.
std::error_code ensurePrivateDir(const std::filesystem::path& dir);

// The user's home folder: $HOME, else the password database's entry.
std::filesystem::path homeDir();

}  // namespace qv::platform
