#pragma once

#include <filesystem>
#include <string>

// Where the program's files lie relative to its executable. Each search tries
// a few candidates in order and gives the first that exists (a file or a
// folder alike); when none does, it gives the first candidate anyway and the
// caller finds out when it opens it. A candidate that cannot be tested (no
// access, a symbolic-link loop) counts as absent: nothing here throws.

// The language files: "lang" beside the executable, else beside its folder,
// else beside that folder's parent.
std::filesystem::path getLangDir();

// The help pages, searched like the language files under the name "help".
std::filesystem::path getHelpDir();

// One resource file (the outage sound): beside the executable, else beside
// its folder, else in "resources" beside that folder's parent.
std::filesystem::path getResourcePath(const std::string& fileName);

namespace qv {

// The searches above for an executable at exePath.
std::filesystem::path findFolderNearExecutable(const std::filesystem::path& exePath, const std::string& name);
std::filesystem::path findFileNearExecutable(const std::filesystem::path& exePath, const std::string& fileName);

}  // namespace qv
