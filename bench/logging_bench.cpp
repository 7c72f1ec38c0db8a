// Log lines per second from 16 threads through the logger with its console
// and file sinks, against the floor of the same work done by hand: the same
// local-time stamp and snprintf per line, then the same two writes (standard
// output and an appended file) under one mutex. A longer run writes about
// 88 MB, which passes the file sink's 32 MiB bound twice, so its figure
// includes the setting aside of a full file; the same run with a 1 MiB bound
// sets a file aside about 80 times.
// bench-libs: qv_core
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/ConsoleLogger.h"
#include "core/FileLogger.h"
#include "core/Logger.h"

namespace fs = std::filesystem;

namespace {

constexpr int kThreads = 16;
constexpr int kLinesPerThread = 20000;
// Lines per thread of the long run: 16 threads write about 88 MB.
constexpr int kLongLinesPerThread = 60000;

// Runs body(thread, line) for lines lines on each of threads threads;
// seconds taken.
double runThreads(int threads, int lines, const std::function<void(int, int)>& body) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int i = 0; i < lines; ++i) body(t, i);
        });
    }
    for (auto& thread : pool) thread.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Points standard output at a file for the life of the object.
class StdoutTo {
public:
    explicit StdoutTo(const std::string& path) {
        std::fflush(stdout);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        saved = ::dup(STDOUT_FILENO);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~StdoutTo() {
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }

private:
    int saved = -1;
};

struct Figure {
    std::string name;
    int threads;
    int linesPerThread;
    double seconds;
    std::uintmax_t fileBytes;      // what the log file holds at the end
    std::uintmax_t setAsideBytes;  // what the set-aside file holds, if any
};

void print(const Figure& f) {
    const double lines = static_cast<double>(f.threads) * f.linesPerThread;
    std::printf("%-44s %2d thread(s)  %10.0f lines/s  %7.2f us/line  (%.1f MB file", f.name.c_str(), f.threads,
                lines / f.seconds, f.seconds * 1e6 / lines, static_cast<double>(f.fileBytes) / 1e6);
    if (f.setAsideBytes > 0) std::printf(", %.1f MB set aside", static_cast<double>(f.setAsideBytes) / 1e6);
    std::printf(")\n");
}

std::uintmax_t sizeOrZero(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

Figure viaLogger(const std::string& name, int threads, int lines, const fs::path& dir, const std::string& consoleTarget,
                 bool withConsole, const std::function<std::shared_ptr<FileLogger>(const fs::path&)>& makeSink) {
    const fs::path logPath = dir / "quorvantile.log";
    const fs::path setAside = dir / "quorvantile.log.1";
    fs::remove(logPath);
    fs::remove(setAside);
    double seconds = 0;
    {
        StdoutTo out(consoleTarget);
        Logger logger;
        if (withConsole) logger.addSink(std::make_shared<ConsoleLogger>(true));
        logger.addSink(makeSink(logPath));
        seconds = runThreads(threads, lines, [&](int t, int i) {
            logger.log(LogLevel::Info, "Probe %s:%d %s finished: %s (%lld ms)", "192.168.1.17", 443, "HTTPS",
                       "available", static_cast<long long>(t * 1000 + i % 1000));
        });
    }
    return {name, threads, lines, seconds, sizeOrZero(logPath), sizeOrZero(setAside)};
}

std::shared_ptr<FileLogger> programSink(const fs::path& path) { return std::make_shared<FileLogger>(path.string()); }

Figure viaLogger(const std::string& name, int threads, const fs::path& dir, const std::string& consoleTarget,
                 bool withConsole) {
    return viaLogger(name, threads, kLinesPerThread, dir, consoleTarget, withConsole, programSink);
}

Figure byHand(const std::string& name, int threads, const fs::path& dir, const std::string& consoleTarget) {
    const fs::path logPath = dir / "peer.log";
    fs::remove(logPath);
    double seconds = 0;
    {
        StdoutTo out(consoleTarget);
        const int file = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        std::mutex mutex;
        seconds = runThreads(threads, kLinesPerThread, [&](int t, int i) {
            const auto now = std::chrono::system_clock::now();
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
            const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
            std::tm local{};
            ::localtime_r(&seconds, &local);
            char date[32];
            std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
            char line[2100];
            const int n = std::snprintf(line, sizeof line, "[%s.%03d] [INFO] Probe %s:%d %s finished: %s (%lld ms)\n",
                                        date, static_cast<int>(ms % 1000), "192.168.1.17", 443, "HTTPS", "available",
                                        static_cast<long long>(t * 1000 + i % 1000));
            std::lock_guard lock(mutex);
            if (::write(STDOUT_FILENO, line, static_cast<std::size_t>(n)) < 0) return;
            if (::write(file, line, static_cast<std::size_t>(n)) < 0) return;
        });
        ::close(file);
    }
    return {name, threads, kLinesPerThread, seconds, fs::file_size(logPath), 0};
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "qv-logbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    const std::string consoleFile = (dir / "console.out").string();

    std::printf("Logging: %d lines per thread, console sink with colours + file sink\n", kLinesPerThread);
    print(viaLogger("Logger, console to /dev/null + file", kThreads, dir, "/dev/null", true));
    print(viaLogger("Logger, console to a file + file", kThreads, dir, consoleFile, true));
    print(viaLogger("Logger, file sink only", kThreads, dir, "/dev/null", false));
    print(viaLogger("Logger, console to /dev/null + file", 1, dir, "/dev/null", true));
    print(viaLogger("Logger, file sink only, 88 MB", kThreads, kLongLinesPerThread, dir, "/dev/null", false,
                    programSink));
    print(viaLogger("Logger, file sink only, 88 MB, 1 MiB bound", kThreads, kLongLinesPerThread, dir, "/dev/null",
                    false, [](const fs::path& path) { return std::make_shared<FileLogger>(path.string(), 1 << 20); }));
    std::printf("Peer: localtime_r + snprintf, then write(2) to stdout and the file under one mutex\n");
    print(byHand("by hand, console to /dev/null + file", kThreads, dir, "/dev/null"));
    print(byHand("by hand, console to a file + file", kThreads, dir, consoleFile));
    print(byHand("by hand, console to /dev/null + file", 1, dir, "/dev/null"));

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
