// The log viewer on large and growing log files.
//
// First read of a 1 MB, a 50 MB and a 500 MB log: the time from creating the
// window to the first text it shows, and how much the process's peak memory
// grows (the goal: the same for every size). Peers, each in a child process of its own with its
// peak memory from the kernel: the bare forward scan that any first read must
// do (read and find the line ends, keep nothing), the viewer's reader alone,
// the plain way of keeping every line and then taking the last 200, and
// `tail -n 200`, which reads the file backwards from its end.
//
// Following a log that grows by 1000 lines a second for 30 s through the
// program's file logger: the GUI thread's time per flush, its longest loop
// step of any kind, the lag from a line's write to its showing, and the GUI
// thread's CPU share in a real event loop against the same window idle.
// Then a burst of 100 000 lines at once: the time per flush and to catch up,
// against one append of the same text into a text area, which is what
// showing everything in one tick costs.
//
// Needs a display (make bench runs it under xvfb-run).
// bench-libs: qv_windows qv_bench_gui_support
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "bench/support/gui_bench.h"
#include "core/FileLogger.h"
#include "ui/toolkit/ThemeManager.h"
#include "ui/windows/LogFileReader.h"
#include "ui/windows/LogWindow.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// CPU time of the calling thread, in ms.
double threadCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

using qv::bench::msSince;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A log of about the given size in the logger's line format.
void writeLog(const fs::path& path, std::uint64_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block;
    std::uint64_t written = 0;
    char line[256];
    for (std::uint64_t i = 0; written < bytes; ++i) {
        const int n =
            std::snprintf(line, sizeof line,
                          "[2026-01-01 %02d:%02d:%02d.%03d] [INFO] Probe 192.0.2.%d:%d %s finished: "
                          "available (%d ms)\n",
                          static_cast<int>(i / 3600000 % 24), static_cast<int>(i / 60000 % 60),
                          static_cast<int>(i / 1000 % 60), static_cast<int>(i % 1000), static_cast<int>(i % 250),
                          8000 + static_cast<int>(i % 10), "HTTPS", static_cast<int>(i % 400));
        block.append(line, static_cast<std::size_t>(n));
        written += static_cast<std::uint64_t>(n);
        if (block.size() > (1 << 20)) {
            out << block;
            block.clear();
        }
    }
    out << block;
}

// Runs body in a child process; its wall time and peak resident memory.
struct ChildFigure {
    double ms = 0;
    double peakMb = 0;
    bool ok = false;
};

ChildFigure inChild(const std::function<int()>& body) {
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return {};
    return {msSince(start), usage.ru_maxrss / 1024.0, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// The forward scan every first read does, keeping nothing.
int scanOnly(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    std::vector<char> buffer(256 * 1024);
    std::uint64_t lines = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got <= 0) break;
        for (const char* p = buffer.data();
             (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(buffer.data() + got - p)))) !=
             nullptr;
             ++p)
            ++lines;
    }
    ::close(fd);
    return lines > 0 ? 0 : 1;
}

int readerOnly(const std::string& path) {
    qv::LogFileReader reader(path);
    if (!reader.open()) return 1;
    const std::atomic<bool> stop{false};
    return reader.readTail(200, stop).lines.size() == 200 ? 0 : 1;
}

// Every line kept, then the last 200.
int everyLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> allLines;
    std::string line;
    while (std::getline(in, line)) allLines.push_back(line + "\n");
    std::vector<std::string> last(allLines.end() - std::min<std::size_t>(200, allLines.size()), allLines.end());
    return last.size() == 200 ? 0 : 1;
}

int tailCommand(const std::string& path) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::execlp("tail", "tail", "-n", "200", path.c_str(), static_cast<char*>(nullptr));
    return 127;
}

struct Peers {
    ChildFigure scan, reader, every, tail;
};

Peers measurePeers(const std::string& path) {
    Peers p;
    p.scan = inChild([&] { return scanOnly(path); });
    p.reader = inChild([&] { return readerOnly(path); });
    p.every = inChild([&] { return everyLine(path); });
    p.tail = inChild([&] { return tailCommand(path); });
    return p;
}

// Resident memory figures of this process, in MB.
double statusMb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == field) {
            double kb = 0;
            in >> kb;
            return kb / 1024.0;
        }
        std::string rest;
        std::getline(in, rest);
    }
    return -1;
}

// Restarts the kernel's count of this process's peak resident memory.
bool resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return out.good();
}

// Sees each timer event the loop dispatches, for the time of one flush.
class TimerWatch : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_TIMER && timerStart == 0) timerStart = nowNs();
        return Event_Skip;
    }
    std::int64_t timerStart = 0;
};

struct Samples {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double at(double q) {
        if (values.empty()) return 0;
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, static_cast<std::size_t>(q * (values.size() - 1) + 0.5))];
    }
    double mean() const {
        double sum = 0;
        for (double v : values) sum += v;
        return values.empty() ? 0 : sum / values.size();
    }
};

// Runs the GUI loop one step at a time until done() or the deadline: one
// dispatch of the toolkit's main loop, the pending wx events or the idle
// handlers. Times each step (the longest is the longest freeze a user could
// feel) and each flush (from its timer event to the end of its step); after
// every step calls seen().
struct LoopFigures {
    Samples flushMs;
    double longestStepMs = 0;
    long steps = 0;
};

void runLoop(TimerWatch& watch, LoopFigures& figures, const std::function<bool()>& done,
             const std::function<void()>& seen, std::chrono::milliseconds limit) {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const auto deadline = Clock::now() + limit;
    const auto step = [&](const std::function<void()>& work) {
        watch.timerStart = 0;
        const std::int64_t begin = nowNs();
        work();
        const std::int64_t end = nowNs();
        if (watch.timerStart != 0) figures.flushMs.add((end - watch.timerStart) / 1e6);
        figures.longestStepMs = std::max(figures.longestStepMs, (end - begin) / 1e6);
        ++figures.steps;
        seen();
    };
    while (!done() && Clock::now() < deadline) {
        bool worked = false;
        if (wxTheApp->HasPendingEvents()) {
            step([] { wxTheApp->ProcessPendingEvents(); });
            worked = true;
        }
        if (loop->Pending()) {
            step([&] { loop->Dispatch(); });
            worked = true;
        }
        if (!worked) {
            step([] { wxTheApp->ProcessIdle(); });
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}

wxTextCtrl* textOf(LogWindow* window) { return dynamic_cast<wxTextCtrl*>(window->FindWindow("text")); }

// Deletes the window as the toolkit's idle handling would after Destroy:
// the destructor stops the reader and GTK releases the text.
void closeWindow(LogWindow* window) {
    const auto start = Clock::now();
    delete window;
    std::printf("    closing the window (its destructor): %.1f ms\n", msSince(start));
}

struct LogFile {
    const char* label;
    fs::path path;
    double sizeMb;
};

void printPeers(const LogFile& log) {
    const ChildFigure idle = inChild([] { return 0; });
    const Peers p = measurePeers(log.path.string());
    std::printf("\nPeers on the %.0f MB log (child processes; a child that does nothing peaks at %.1f MB)\n",
                log.sizeMb, idle.peakMb);
    const auto row = [&](const char* name, const ChildFigure& f) {
        std::printf("  %-24s%8.1f ms, peak memory %7.1f MB%s\n", name, f.ms, f.peakMb, f.ok ? "" : "  [failed]");
    };
    row("bare forward scan:", p.scan);
    row("viewer's reader alone:", p.reader);
    row("every line kept:", p.every);
    row("tail -n 200:", p.tail);
}

// Three windows in turn on one file: for each, the time from its creation
// to its first shown text, and how far the process's peak memory rose over
// its resident memory before, measured once the window has been on screen
// for another 300 ms.
void firstRead(const LogFile& log, const std::shared_ptr<ThemeManager>& themes, TimerWatch& watch) {
    std::printf("\nFirst read of the %.0f MB log in a viewer window, three rounds\n", log.sizeMb);
    for (int round = 1; round <= 3; ++round) {
        const double rssBefore = statusMb("VmRSS:");
        const bool peakReset = resetPeak();
        const auto start = Clock::now();
        auto* window = new LogWindow(nullptr, log.path.string(), themes);
        window->Show();
        wxTextCtrl* text = textOf(window);
        LoopFigures loop;
        runLoop(
            watch, loop, [&] { return !text->IsEmpty(); }, [] {}, std::chrono::seconds(120));
        const double firstTextMs = msSince(start);
        runLoop(
            watch, loop, [] { return false; }, [] {}, std::chrono::milliseconds(300));
        const double peak = statusMb("VmHWM:");
        std::printf(
            "  %7.1f ms to the first shown text (%ld lines); peak memory +%.1f MB over %.1f MB; "
            "longest GUI loop step %.2f ms%s\n",
            firstTextMs, static_cast<long>(text->GetNumberOfLines() - 1), peak - rssBefore, rssBefore,
            loop.longestStepMs, peakReset ? "" : " (peak could not be reset)");
        closeWindow(window);
    }
}

void following(const fs::path& dir, const std::shared_ptr<ThemeManager>& themes, TimerWatch& watch) {
    constexpr int kLinesPerSecond = 1000;
    constexpr int kSeconds = 30;
    const fs::path path = dir / "follow.log";
    writeLog(path, 100000);
    std::printf("\nFollowing a log growing by %d lines/s for %d s (program's file logger writing)\n", kLinesPerSecond,
                kSeconds);

    auto* window = new LogWindow(nullptr, path.string(), themes);
    window->Show();
    wxTextCtrl* text = textOf(window);
    LoopFigures settle;
    runLoop(
        watch, settle, [&] { return !text->IsEmpty(); }, [] {}, std::chrono::seconds(10));

    // The GUI thread's own share of a real event loop (no stepping, no
    // polling) over the given time, in per cent.
    const auto busyInRealLoop = [](std::chrono::milliseconds span) {
        wxEventLoop inner;
        wxTimer stop;
        stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { inner.Exit(); });
        stop.StartOnce(static_cast<int>(span.count()));
        const double before = threadCpuMs();
        inner.Run();
        return (threadCpuMs() - before) * 100.0 / static_cast<double>(span.count());
    };
    const double idleBusy = busyInRealLoop(std::chrono::seconds(5));

    std::atomic<bool> writing{true};
    std::atomic<long> written{0};
    std::thread writer([&] {
        FileLogger logger(path.string());
        const auto begin = Clock::now();
        for (long i = 0; writing; ++i) {
            std::this_thread::sleep_until(begin + std::chrono::microseconds(1000000LL * i / kLinesPerSecond));
            logger.write(LogLevel::Info, "[2026-01-01 00:00:00.000] [INFO] bench seq=" + std::to_string(i) +
                                             " t=" + std::to_string(nowNs()));
            written = i + 1;
        }
    });

    Samples lagMs;
    long shownLines = 0;
    long lastPosition = text->GetLastPosition();
    const auto collect = [&] {
        const long end = text->GetLastPosition();
        if (end == lastPosition) return;
        const std::string added = text->GetRange(lastPosition, end).utf8_string();
        lastPosition = end;
        const std::int64_t now = nowNs();
        for (std::size_t at = added.find(" t="); at != std::string::npos; at = added.find(" t=", at + 3)) {
            lagMs.add((now - std::strtoll(added.c_str() + at + 3, nullptr, 10)) / 1e6);
            ++shownLines;
        }
    };
    LoopFigures loop;
    runLoop(
        watch, loop, [] { return false; }, collect, std::chrono::seconds(kSeconds));
    const double followBusy = busyInRealLoop(std::chrono::seconds(10));
    writing = false;
    writer.join();
    // What the real loop showed meanwhile is not timed; count it as seen.
    lastPosition = text->GetLastPosition();
    LoopFigures rest;
    runLoop(
        watch, rest,
        [&] {
            return text->GetRange(lastPosition, text->GetLastPosition())
                .Contains(wxString::Format(" seq=%ld ", written.load() - 1));
        },
        [] {}, std::chrono::seconds(10));

    std::printf("  lines shown and timed: %ld in %d s\n", shownLines, kSeconds);
    std::printf("  GUI thread per flush:   mean %.3f ms, p50 %.3f ms, p99 %.3f ms, max %.3f ms (%zu flushes)\n",
                loop.flushMs.mean(), loop.flushMs.at(0.5), loop.flushMs.at(0.99), loop.flushMs.at(1.0),
                loop.flushMs.values.size());
    std::printf("  longest GUI loop step of any kind: %.3f ms\n", loop.longestStepMs);
    std::printf("  lag write -> view:      mean %.1f ms, p50 %.1f ms, p95 %.1f ms, max %.1f ms\n", lagMs.mean(),
                lagMs.at(0.5), lagMs.at(0.95), lagMs.at(1.0));
    std::printf("  GUI thread CPU in the program's own event loop: %.1f %% while following, %.1f %% idle\n", followBusy,
                idleBusy);

    // A burst: 100 000 lines at once into the same window.
    std::string burst;
    for (int i = 0; i < 100000; ++i)
        burst += "[2026-01-01 00:00:00.000] [INFO] burst line " + std::to_string(i) + " of a hundred thousand\n";
    const long before = text->GetLastPosition();
    const long expectedEnd = before + static_cast<long>(burst.size());
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << burst;
    }
    const auto burstStart = Clock::now();
    const double burstCpuBefore = threadCpuMs();
    LoopFigures burstLoop;
    runLoop(
        watch, burstLoop, [&] { return text->GetLastPosition() >= expectedEnd; }, [] {}, std::chrono::seconds(120));
    const double catchUpMs = msSince(burstStart);
    const double burstCpuMs = threadCpuMs() - burstCpuBefore;
    std::printf("\nA burst of 100 000 lines (%.1f MB) written at once\n", burst.size() / 1e6);
    std::printf("  GUI thread per flush:   mean %.2f ms, max %.2f ms (%zu flushes); longest loop step %.2f ms\n",
                burstLoop.flushMs.mean(), burstLoop.flushMs.at(1.0), burstLoop.flushMs.values.size(),
                burstLoop.longestStepMs);
    std::printf("  all shown after %.0f ms (GUI thread CPU %.0f ms); the view then holds %ld lines\n", catchUpMs,
                burstCpuMs, static_cast<long>(text->GetNumberOfLines()));
    closeWindow(window);

    // Peer: the same text appended in one go, as one unbounded tick would.
    {
        wxFrame frame(nullptr, wxID_ANY, "peer", wxDefaultPosition, wxSize(800, 600));
        auto* area = new wxTextCtrl(&frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxVSCROLL);
        area->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
        frame.Show();
        LoopFigures idle;
        runLoop(
            watch, idle, [] { return false; }, [] {}, std::chrono::milliseconds(300));
        const wxString text2 = wxString::FromUTF8(burst);
        const auto start = Clock::now();
        area->Freeze();
        area->AppendText(text2);
        area->Thaw();
        const double appendMs = msSince(start);
        LoopFigures after;
        runLoop(
            watch, after, [] { return false; }, [] {}, std::chrono::milliseconds(500));
        std::printf("  peer, one append of the whole burst: %.1f ms, then longest loop step %.1f ms\n", appendMs,
                    after.longestStepMs);
    }
    fs::remove(path);
}

fs::path makeFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv-logviewer-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

std::vector<LogFile> makeLogs(const fs::path& dir) {
    std::vector<LogFile> logs = {{"1MB", {}, 0}, {"50MB", {}, 0}, {"500MB", {}, 0}};
    const std::uint64_t sizes[] = {1000000, 50000000, 500000000};
    for (std::size_t i = 0; i < logs.size(); ++i) {
        logs[i].path = dir / (std::string(logs[i].label) + ".log");
        writeLog(logs[i].path, sizes[i]);
        logs[i].sizeMb = static_cast<double>(fs::file_size(logs[i].path)) / 1e6;
    }
    return logs;
}

void run(const fs::path& dir, const std::vector<LogFile>& logs) {
    auto themes = std::make_shared<ThemeManager>();
    auto* watch = new TimerWatch;
    wxEvtHandler::AddFilter(watch);
    {
        // A first window that is not reported, so that the toolkit's own
        // first-use costs do not count for the smallest file.
        auto* warmUp = new LogWindow(nullptr, logs.front().path.string(), themes);
        warmUp->Show();
        LoopFigures ignored;
        runLoop(
            *watch, ignored, [&] { return !textOf(warmUp)->IsEmpty(); }, [] {}, std::chrono::seconds(10));
        delete warmUp;
        for (const LogFile& log : logs) firstRead(log, themes, *watch);
    }
    following(dir, themes, *watch);
    wxEvtHandler::RemoveFilter(watch);
    delete watch;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const fs::path dir = makeFolder();
    if (dir.empty()) {
        std::perror("mkdtemp");
        return 1;
    }
    std::printf("Log viewer: first read (time to the first shown text, peak memory) and following\n");
    // The peers run before the toolkit starts, so that their children do not
    // inherit its memory. Every file is in the page cache for every reader.
    const std::vector<LogFile> logs = makeLogs(dir);
    for (const LogFile& log : logs) printPeers(log);

    const int result = qv::bench::runWithToolkit(argc, argv, [&] { run(dir, logs); });
    std::error_code ec;
    fs::remove_all(dir, ec);
    return result;
}
