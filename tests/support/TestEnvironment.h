#pragma once

#include <filesystem>
#include <string>

namespace qv::test {

// Every test process runs in a private environment: HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR and TMPDIR point into a
// fresh folder that is removed at exit (kept when QV_KEEP_TEST_HOME is set),
// TZ is UTC and the locale is C.UTF-8. The test mains call setUpPrivateEnvironment first.
void setUpPrivateEnvironment();
void tearDownPrivateEnvironment();

// The root of the private folder and its parts.
std::filesystem::path testRoot();
std::filesystem::path testHome();
std::filesystem::path testTempDir();

// A new empty folder under the private temporary folder, unique per call.
std::filesystem::path makeTempDir(const std::string& stem = "t");

// The source tree (for fixture files) and the build tree (for test output),
// as CTest passes them; the current folder when unset.
std::filesystem::path sourceDir();
std::filesystem::path binaryDir();

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Writes a whole file, creating its folder; fails the test when it cannot.
void writeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace qv::test
