/*
 * Finds files and folders by probing paths built from the executable's location. The three global
 * functions pass the running program's path to the two qv searches, which depend on nothing but
 * their arguments and the disk. No result is kept, so each call probes the disk again.
 */
#include "ui/toolkit/resource_paths.h"

#include <system_error>

#include <wx/stdpaths.h>

namespace {

std::filesystem::path executablePath() {
    return std::filesystem::path(wxStandardPaths::Get().GetExecutablePath().utf8_string());
}

bool present(const std::filesystem::path& candidate) {
    std::error_code error;
    return std::filesystem::exists(candidate, error);
}

}  // namespace

namespace qv {

std::filesystem::path findFolderNearExecutable(const std::filesystem::path& exePath, const std::string& name) {
    const std::filesystem::path exeDir = exePath.parent_path();
    // For /opt/app/bin/prog and the name lang, the candidates are /opt/app/bin/lang, /opt/app/lang
    // and /opt/lang, in that order.
    const std::filesystem::path localDir = exeDir / name;
    const std::filesystem::path siblingDir = exeDir.parent_path() / name;
    const std::filesystem::path localParentDir = exeDir.parent_path().parent_path() / name;
    for (const auto& candidate : {localDir, siblingDir, localParentDir}) {
        if (present(candidate)) return candidate;
    }
    return localDir;
}

std::filesystem::path findFileNearExecutable(const std::filesystem::path& exePath, const std::string& fileName) {
    const std::filesystem::path exeDir = exePath.parent_path();
    const std::filesystem::path localFile = exeDir / fileName;
    const std::filesystem::path siblingFile = exeDir.parent_path() / fileName;
    const std::filesystem::path localParentFile = exeDir.parent_path().parent_path() / "resources" / fileName;
    for (const auto& candidate : {localFile, siblingFile, localParentFile}) {
        // The order is the priority: a file beside the executable hides one of the same name
        // further up.
        if (present(candidate)) return candidate;
    }
    return localFile;
}

}  // namespace qv

std::filesystem::path getLangDir() { return qv::findFolderNearExecutable(executablePath(), "lang"); }

std::filesystem::path getHelpDir() { return qv::findFolderNearExecutable(executablePath(), "help"); }

std::filesystem::path getResourcePath(const std::string& fileName) {
    return qv::findFileNearExecutable(executablePath(), fileName);
}
