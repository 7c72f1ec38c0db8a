/*
 * Resolves per-user folders from absolute environment paths, with fallbacks under the home folder
 * or /tmp, and creates them on the way out. Configuration and data folders go through
 * createdWithParents, which accepts whatever directory is there. State and temporary folders end
 * in ensurePrivateDir, which also demands ownership and mode 0700. Callers must test ec, since a
 * path comes back even on failure.
 */
#include "platform/user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace qv::platform {
namespace {

// An environment variable that names an absolute path; empty otherwise
// (the XDG rule: relative values are ignored).
fs::path absoluteFromEnv(const char* name) {
    const char* value = std::getenv(name);
    // An empty value fails here too, as its first character is the terminating NUL.
    if (value == nullptr || value[0] != '/') return {};
    return fs::path(value);
}

fs::path createdWithParents(const fs::path& dir, std::error_code& ec) {
    ec.clear();
    fs::create_directories(dir, ec);
    // is_directory follows links, so a link to a folder passes here, unlike in ensurePrivateDir.
    if (!ec && !fs::is_directory(dir, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
    return dir;
}

}  // namespace

fs::path homeDir() {
    if (fs::path home = absoluteFromEnv("HOME"); !home.empty()) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit, hence the fixed size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return fs::path(found->pw_dir);
    }
    return fs::path("/");
}

fs::path userConfigDir(std::error_code& ec) {
    fs::path dir = absoluteFromEnv("XDG_CONFIG_HOME");
    if (dir.empty()) dir = homeDir() / ".config";
    return createdWithParents(dir, ec);
}

fs::path userDataDir(std::error_code& ec) {
    fs::path base = absoluteFromEnv("XDG_DATA_HOME");
    if (base.empty()) base = homeDir() / ".local" / "share";
    return createdWithParents(base / "quorvantile", ec);
}

fs::path userStateDir(std::error_code& ec) {
    fs::path base = absoluteFromEnv("XDG_STATE_HOME");
    if (base.empty()) base = homeDir() / ".local" / "state";
    const fs::path dir = base / "quorvantile";
    // Only the base is made here: mkdir in ensurePrivateDir creates a single level and needs the
    // parent to exist.
    createdWithParents(base, ec);
    if (!ec) ec = ensurePrivateDir(dir);
    return dir;
}

std::error_code ensurePrivateDir(const fs::path& dir) {
    // EEXIST is no failure yet; the checks below decide whether the existing entry is acceptable.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
    struct stat info {};
    // lstat describes a link itself; stat would follow it and the link test could never match.
    if (::lstat(dir.c_str(), &info) != 0) return {errno, std::generic_category()};
    if (S_ISLNK(info.st_mode)) return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    if (info.st_uid != ::geteuid()) return std::make_error_code(std::errc::permission_denied);
    // The mask includes the setuid, setgid and sticky bits, so 01700 is reset to 0700 just as 0755
    // is.
    if ((info.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
        return {errno, std::generic_category()};
    }
    return {};
}

fs::path privateTempDir(std::error_code& ec) {
    // $XDG_RUNTIME_DIR is private to the user already; it is used only when
    // it really is a folder.
    fs::path dir;
    std::error_code ignored;
    if (fs::path runtime = absoluteFromEnv("XDG_RUNTIME_DIR"); !runtime.empty() && fs::is_directory(runtime, ignored)) {
        dir = runtime / "quorvantile";
    } else {
        // The uid keeps users apart in the shared /tmp, such as quorvantile-1000 for uid 1000.
        dir = fs::path("/tmp") / ("quorvantile-" + std::to_string(::geteuid()));
    }
    ec = ensurePrivateDir(dir);
    return dir;
}

}  // namespace qv::platform
