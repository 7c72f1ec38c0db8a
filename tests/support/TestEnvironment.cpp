/*
 * Creates one folder tree for the process, points the environment into it and offers path and file
 * helpers. The helpers for the private folder derive their paths from g_root, so setup must run
 * before them. It must also run before other threads start, because changing the environment is
 * not thread-safe.
 */
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qv::test {
namespace {

// Empty before setup and after removal, which makes a repeated setup or teardown do nothing.
fs::path g_root;

fs::path makePrivateFolder(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    ::chmod(path.c_str(), 0700);
    return path;
}

}  // namespace

void setUpPrivateEnvironment() {
    if (!g_root.empty()) return;
    const char* base = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both mean /tmp. mkdtemp replaces the six X's in place, so
    // pattern then holds the real path.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qvtest-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        // The folder in TMPDIR may be missing or not writable, so /tmp gets a try. Going on
        // without a folder would leave HOME on the user's own files, hence the abort.
        pattern = "/tmp/qvtest-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    }
    g_root = pattern;
    const fs::path home = makePrivateFolder(g_root / "home");
    const fs::path config = makePrivateFolder(g_root / "config");
    const fs::path data = makePrivateFolder(g_root / "data");
    const fs::path state = makePrivateFolder(g_root / "state");
    const fs::path runtime = makePrivateFolder(g_root / "runtime");
    const fs::path tmp = makePrivateFolder(g_root / "tmp");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    ::tzset();
    // Reads the locale variables set above, so it must follow them.
    std::setlocale(LC_ALL, "");
}

void tearDownPrivateEnvironment() {
    if (g_root.empty() || std::getenv("QV_KEEP_TEST_HOME") != nullptr) return;
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing.
    fs::remove_all(g_root, ec);
    g_root.clear();
}

fs::path testRoot() { return g_root; }
fs::path testHome() { return g_root / "home"; }
fs::path testTempDir() { return g_root / "tmp"; }

// One counter serves all stems, so "a" and then "b" give "a-1" and "b-2" on the first two calls.
// Being atomic, it keeps names distinct across threads.
fs::path makeTempDir(const std::string& stem) {
    static std::atomic<int> counter{0};
    const fs::path dir = testTempDir() / (stem + "-" + std::to_string(++counter));
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

fs::path sourceDir() {
    const char* dir = std::getenv("QV_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

fs::path binaryDir() {
    const char* dir = std::getenv("QV_BINARY_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

// An unreadable file and an empty one give the same result.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write error that shows up only then is caught by the check
    // below.
    out.close();
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

}  // namespace qv::test
