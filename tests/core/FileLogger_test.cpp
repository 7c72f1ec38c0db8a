#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/FileLogger.h"
#include "core/Logger.h"
#include "core/log_paths.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using qv::test::makeTempDir;
using qv::test::readFile;
using qv::test::writeFile;

namespace {

// Uses lstat, so a link reports its own mode and not that of its target. The mask drops the file
// type and keeps the permission, set-id and sticky bits. A result of 0 does not show that the path
// exists, since info starts zeroed.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Both ends are included, and from greater than to writes nothing. Each number is one write call,
// so in a test that starts at 1 the line number is also the sink's running line count.
void writeLines(FileLogger& sink, int from, int to) {
    for (int i = from; i <= to; ++i) sink.write(LogLevel::Info, "line " + std::to_string(i));
}

// What writeLines(from, to) puts in a file.
std::string numberedText(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// The search resumes one character after the start of a match, so overlapping matches count: "aa"
// is found twice in "aaa".
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

TEST(FileLogger, AppendsLinesToAFileOnlyItsOwnerCanRead) {
    const fs::path path = makeTempDir("log") / "app.log";
    // Text from before the open must survive, so a sink that truncated on opening would fail here.
    writeFile(path, "earlier run\n");
    ::chmod(path.c_str(), 0600);
    {
        FileLogger sink(path.string());
        sink.write(LogLevel::Info, "first");
        // The level leaves no trace in the file: the sink writes the message and a line end. The
        // time and "[INFO]" prefix seen in the thread test comes from going through Logger.
        sink.write(static_cast<LogLevel>(9), "second");
    }
    EXPECT_EQ(readFile(path), "earlier run\nfirst\nsecond\n");

    const fs::path fresh = path.parent_path() / "fresh.log";
    FileLogger sink(fresh.string());
    EXPECT_TRUE(fs::is_regular_file(fresh));  // opened, and so created, by the constructor
    // 077 picks out the group and other bits; all of them must be clear, whatever the owner bits
    // are.
    EXPECT_EQ(modeOf(fresh) & 077, 0u);
}

TEST(FileLogger, DeletedFileIsCreatedAnewAtTheThousandthLine) {
    const fs::path path = makeTempDir("log") / "app.log";
    FileLogger sink(path.string());
    writeLines(sink, 1, 1);
    ASSERT_TRUE(fs::remove(path));
    writeLines(sink, 2, 999);
    EXPECT_FALSE(fs::exists(path));
    writeLines(sink, 1000, 1000);
    EXPECT_EQ(readFile(path), "line 1000\n");
    writeLines(sink, 1001, 1001);
    EXPECT_EQ(readFile(path), "line 1000\nline 1001\n");

    // The count starts again at the re-open: the next check is 1000 lines later.
    ASSERT_TRUE(fs::remove(path));
    writeLines(sink, 1002, 1999);
    EXPECT_FALSE(fs::exists(path));
    writeLines(sink, 2000, 2000);
    EXPECT_EQ(readFile(path), "line 2000\n");
}

TEST(FileLogger, AppendsAtTheNewEndAfterAnOutsideTruncation) {
    const fs::path path = makeTempDir("log") / "app.log";
    FileLogger sink(path.string());
    writeLines(sink, 1, 3);
    fs::resize_file(path, 0);
    writeLines(sink, 4, 4);
    EXPECT_EQ(readFile(path), "line 4\n");
}

TEST(FileLogger, UnopenablePathIsReportedOnStandardErrorAndRetriedOnEveryLine) {
    const fs::path dir = makeTempDir("log") / "not-yet";
    const fs::path path = dir / "app.log";
    testing::internal::CaptureStderr();
    FileLogger sink(path.string());
    EXPECT_NO_THROW(writeLines(sink, 1, 2));
    const std::string errors = testing::internal::GetCapturedStderr();
    // Three messages: one from the constructor and one for each of the two lines.
    EXPECT_EQ(errors, "Failed to open log file: " + path.string() + "\n" + "Failed to open log file: " + path.string() +
                          "\n" + "Failed to open log file: " + path.string() + "\n");
    // Once the file can be made, the next line creates it.
    fs::create_directory(dir);
    writeLines(sink, 3, 4);
    EXPECT_EQ(readFile(path), "line 3\nline 4\n");
}

TEST(FileLogger, EmptyPathOpensNothingAndSaysNothing) {
    testing::internal::CaptureStderr();
    FileLogger sink("");
    // Unlike a path that cannot be opened, an empty one is not reported by the constructor or by
    // any of the three writes.
    EXPECT_NO_THROW(writeLines(sink, 1, 3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(FileLogger, FailedWriteStaysFailedUntilTheFileIsDeleted) {
    const fs::path path = makeTempDir("log") / "app.log";
    FileLogger sink(path.string());
    writeLines(sink, 1, 1);

    // A file-size limit makes the next write fail part-way.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowers just the soft limit. The hard limit stays as it was, so the old value can be put back
    // without special rights.
    small.rlim_cur = 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    sink.write(LogLevel::Info, std::string(100, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    const std::string afterFailure = readFile(path);
    EXPECT_EQ(afterFailure.substr(0, 7), "line 1\n");
    EXPECT_EQ(afterFailure.size(), 20u);

    // While the file exists the stream stays failed, checking on every line.
    writeLines(sink, 2, 3);
    EXPECT_EQ(readFile(path), afterFailure);
    fs::remove(path);
    writeLines(sink, 4, 4);
    EXPECT_EQ(readFile(path), "line 4\n");
}

TEST(FileLogger, PlantedFilesAreRefused) {
    const fs::path dir = makeTempDir("log");
    const fs::path victim = dir / "victim";
    writeFile(victim, "keep me\n");
    const fs::path realDir = makeTempDir("real");

    // Each plant function runs inside the loop, just before the sink opens its path. The lambdas
    // hold references to the local paths, which outlive the loop.
    struct Case {
        std::string name;
        std::function<fs::path()> plant;  // returns the log path
    };
    const std::vector<Case> cases = {
        {"link to a file",
         [&] {
             // Following this link would append to victim, which is compared after the loop.
             fs::create_symlink(victim, dir / "a.log");
             return dir / "a.log";
         }},
        {"dangling link",
         [&] {
             // Following this link while creating a file would make the target, so its absence is
             // checked after the loop.
             fs::create_symlink(dir / "made-by-link", dir / "b.log");
             return dir / "b.log";
         }},
        {"folder",
         [&] {
             fs::create_directory(dir / "c.log");
             return dir / "c.log";
         }},
        {"fifo",
         [&] {
             ::mkfifo((dir / "d.log").c_str(), 0600);
             return dir / "d.log";
         }},
        {"folder is a link",
         [&] {
             // Here the last part of the path is an ordinary name that does not exist yet; the
             // link is the folder above it. Checking the file name alone would let x.log be made
             // in realDir.
             fs::create_directory_symlink(realDir, dir / "e");
             return dir / "e" / "x.log";
         }},
    };
    for (const auto& c : cases) {
        const fs::path path = c.plant();
        testing::internal::CaptureStderr();
        {
            // Opening a fifo for writing can block until a reader comes. No reader exists here, so
            // the fifo case also requires that neither the open nor a write hangs.
            FileLogger sink(path.string());
            EXPECT_NO_THROW(writeLines(sink, 1, 3));
        }
        // One message per attempt: at the start, and on every line while nothing is at the path.
        EXPECT_GE(countOf(testing::internal::GetCapturedStderr(), "Failed to open log file: " + path.string()), 1u)
            << c.name;
    }
    EXPECT_EQ(readFile(victim), "keep me\n");
    EXPECT_FALSE(fs::exists(dir / "made-by-link"));
    EXPECT_TRUE(fs::is_empty(realDir));
}

TEST(FileLogger, FileOrFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files owned by another user";
    const fs::path dir = makeTempDir("log");
    writeFile(dir / "theirs.log", "theirs\n");
    // Root normally gets past permission bits, so the refusal must come from the sink looking at
    // the owner.
    ASSERT_EQ(::chown((dir / "theirs.log").c_str(), 65534, 65534), 0);
    const fs::path theirFolder = dir / "their-folder";
    fs::create_directory(theirFolder);
    ASSERT_EQ(::chown(theirFolder.c_str(), 65534, 65534), 0);

    // The first path is an existing file with a foreign owner in our own folder. The second does
    // not exist yet and would be created in a folder with a foreign owner.
    for (const fs::path& path : {dir / "theirs.log", theirFolder / "app.log"}) {
        testing::internal::CaptureStderr();
        {
            FileLogger sink(path.string());
            writeLines(sink, 1, 2);
        }
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << path;
    }
    EXPECT_EQ(readFile(dir / "theirs.log"), "theirs\n");
    EXPECT_TRUE(fs::is_empty(theirFolder));
}

TEST(FileLogger, SixteenThreadsWriteWholeLines) {
    const fs::path path = makeTempDir("log") / "app.log";
    Logger logger;
    logger.addSink(std::make_shared<FileLogger>(path.string()));
    constexpr int kThreads = 16;
    // 16 threads with 1500 lines each make 24000 lines, so the 1000-line check comes up repeatedly
    // while threads compete. At roughly 350 bytes a line the total is near 8.5 MB, well under the
    // default bound, so everything stays in one file.
    constexpr int kLines = 1500;  // past one existence check per thread's share
    const std::string padding(300, '.');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) logger.log(LogLevel::Info, "thread %d line %d %s", t, i, padding.c_str());
        });
    }
    for (auto& thread : threads) thread.join();

    const std::string text = readFile(path);
    static const std::regex shape(
        R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[INFO\] thread (\d+) line (\d+) (\.+)$)");
    std::map<int, int> nextOfThread;
    std::size_t lines = 0;
    std::size_t start = 0;
    // Cuts the text at each line end and moves start past it. After the loop start is the offset
    // behind the last line end, which equals the text size if no partial line follows.
    for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        std::smatch match;
        // Two lines mixed together would break this shape, and the length check on the dots
        // catches padding that was cut short or joined.
        ASSERT_TRUE(std::regex_match(line, match, shape)) << "line " << lines << ": " << line;
        ASSERT_EQ(match[3].length(), 300);
        const int thread = std::stoi(match[1]);
        // A thread's entry starts at 0 and goes up by one per line, so this checks that its lines
        // are in order and without gaps, however the threads interleave.
        EXPECT_EQ(std::stoi(match[2]), nextOfThread[thread]++) << "thread " << thread;
        ++lines;
    }
    EXPECT_EQ(start, text.size());  // nothing after the last line end
    EXPECT_EQ(lines, std::size_t{kThreads} * kLines);
}

TEST(FileLogger, AFileThatPassesTheBoundIsSetAsideAndANewOneBegun) {
    // The program's own bound, reached with real lines: 128 bytes each, so
    // the file holds exactly 32 MiB after line 262144 and passes it with the
    // next one.
    const fs::path path = makeTempDir("log") / "app.log";
    const fs::path setAside = path.string() + ".1";
    // Doubles as the marker for the write loop, which goes on until this text has been replaced.
    writeFile(setAside, "older set-aside file\n");
    ASSERT_EQ(FileLogger::defaultLimitBytes, 32u << 20);
    // Pads to 127 characters, and the sink's line end makes 128. The number varies in length, but
    // the line size does not.
    const auto lineOf = [](int i) {
        std::string line = "[2024-05-01 13:45:07.042] [INFO] line " + std::to_string(i) + " ";
        line.resize(127, '.');
        return line;
    };
    FileLogger sink(path.string());
    int written = 0;
    // The cap of 300000 lines ends the loop if the file is never set aside.
    while (readFile(setAside) == "older set-aside file\n" && written < 300000) {
        // Looked at every 4096 lines: the line that passed is known from the size.
        for (int k = 0; k < 4096; ++k) sink.write(LogLevel::Info, lineOf(++written));
    }
    constexpr int kPassing = (32 << 20) / 128 + 1;
    ASSERT_EQ(fs::file_size(setAside), std::uintmax_t{kPassing} * 128) << "set aside at the wrong line";

    // The set-aside file holds every line up to the one that passed; the new
    // one goes on with the next, and nothing of the older one is left.
    const std::string old = readFile(setAside);
    EXPECT_EQ(old.substr(0, 128), lineOf(1) + "\n");
    // The line that passes the bound stays in the old file: the size is judged after the write.
    EXPECT_EQ(old.substr(old.size() - 128), lineOf(kPassing) + "\n");
    EXPECT_EQ(countOf(old, "older set-aside file"), 0u);
    std::string expectedNew;
    for (int i = kPassing + 1; i <= written; ++i) expectedNew += lineOf(i) + "\n";
    EXPECT_EQ(readFile(path), expectedNew);
    EXPECT_EQ(modeOf(path) & 077, 0u);
    sink.write(LogLevel::Info, "and on");
    EXPECT_EQ(readFile(path), expectedNew + "and on\n");
}

TEST(FileLogger, EachSetAsideReplacesTheLastOneAndNoLineIsLost) {
    const fs::path dir = makeTempDir("log");
    const fs::path path = dir / "app.log";
    FileLogger sink(path.string(), 4096);
    // "line 1000\n" and on: 10 bytes or more, so the bound is passed many times.
    writeLines(sink, 1000, 5000);
    const std::string last = readFile(path.string() + ".1") + readFile(path);
    // The two files hold the newest lines, in order, without a gap.
    const std::size_t first = last.find("line ");
    ASSERT_NE(first, std::string::npos);
    // Skips the 5 characters of "line " and reads the number up to the line end. Taking the start
    // from the file keeps the expected text independent of how many older files were replaced.
    const int from = std::stoi(last.substr(first + 5));
    std::string expected;
    for (int i = from; i <= 5000; ++i) expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(last, expected);
    EXPECT_GT(fs::file_size(path.string() + ".1"), 4096u);
    EXPECT_LE(fs::file_size(path), 4096u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"app.log", "app.log.1"}));
}

TEST(FileLogger, AFileAlreadyPastTheBoundIsSetAsideAtTheFirstLine) {
    const fs::path path = makeTempDir("log") / "app.log";
    writeFile(path, std::string(5000, 'x') + "\n");
    ::chmod(path.c_str(), 0600);
    FileLogger sink(path.string(), 4096);
    EXPECT_FALSE(fs::exists(path.string() + ".1")) << "the open sets nothing aside";
    writeLines(sink, 1, 1);
    // The new line still goes to the oversized file, and the move follows, so the replacement
    // starts out empty.
    EXPECT_EQ(readFile(path.string() + ".1"), std::string(5000, 'x') + "\nline 1\n");
    EXPECT_EQ(readFile(path), "");
    writeLines(sink, 2, 2);
    EXPECT_EQ(readFile(path), "line 2\n");
}

TEST(FileLogger, AnOutsideTruncationDoesNotSetTheFileAsideEarly) {
    // The viewer's Clear empties the file between two checks: the sink's own
    // count is then too high, and the file's real size decides.
    const fs::path path = makeTempDir("log") / "app.log";
    const std::string setAside = path.string() + ".1";
    FileLogger sink(path.string(), 10000);
    const std::string line(99, 'a');  // 100 bytes with its end
    // 50 lines of 100 bytes bring the sink's own count to 5000 before the file is emptied.
    for (int i = 0; i < 50; ++i) sink.write(LogLevel::Info, line);
    fs::resize_file(path, 0);
    const std::string after(99, 'b');
    // Halfway through, the sink's count reaches 10000 while the file holds 5000 bytes. Trusting
    // the count alone would set the file aside at the 51st of these lines.
    for (int i = 0; i < 100; ++i) sink.write(LogLevel::Info, after);  // 10000 bytes in the file: not past
    EXPECT_FALSE(fs::exists(setAside));
    EXPECT_EQ(fs::file_size(path), 10000u);
    // The 101st line makes the real size 10100, the first one past the bound.
    sink.write(LogLevel::Info, after);
    EXPECT_EQ(fs::file_size(setAside), 10100u);
    EXPECT_EQ(countOf(readFile(setAside), "a"), 0u);
    EXPECT_EQ(readFile(path), "");
}

TEST(FileLogger, AnOutsideRotationIsFollowedAtTheNextCheck) {
    struct Case {
        std::string name;
        // With a new file in place the path exists again, so testing for existence would not be
        // enough: the sink has to notice that it is a different file.
        bool newFile;  // the rotation puts a new file in place
    };
    for (const Case& c : {Case{"renamed away", false}, Case{"renamed away and a new file made", true}}) {
        const fs::path path = makeTempDir("log") / "app.log";
        const fs::path moved = path.string() + ".old";
        FileLogger sink(path.string());
        writeLines(sink, 1, 1);
        fs::rename(path, moved);
        if (c.newFile) {
            writeFile(path, "theirs\n");
            ::chmod(path.c_str(), 0600);
        }
        writeLines(sink, 2, 999);  // into the moved file, until the check
        writeLines(sink, 1000, 1001);
        EXPECT_EQ(readFile(moved), numberedText(1, 999)) << c.name;
        EXPECT_EQ(readFile(path), (c.newFile ? "theirs\n" : "") + numberedText(1000, 1001)) << c.name;
    }
}

TEST(FileLogger, ASecondWriterNeverSetsAsideTheFileTheFirstBegan) {
    // Two writers on one file, as a second process would be: the first to
    // pass the bound sets the file aside; the other finds it set aside and
    // follows the name instead of renaming the fresh file over the full one.
    const fs::path path = makeTempDir("log") / "app.log";
    const std::string setAside = path.string() + ".1";
    constexpr std::uint64_t kLimit = 256 * 1024;
    FileLogger first(path.string(), kLimit);
    FileLogger second(path.string(), kLimit);
    const std::string padding(90, '.');
    constexpr int kLines = 2000;  // each: about 400 KB in all, past the bound once
    // Strict turns on one thread make the run repeatable. Both sinks still hold their own stream
    // and their own count for the same file.
    for (int i = 0; i < kLines; ++i) {
        first.write(LogLevel::Info, "first " + std::to_string(i) + " " + padding);
        second.write(LogLevel::Info, "second " + std::to_string(i) + " " + padding);
    }
    ASSERT_TRUE(fs::exists(setAside));
    EXPECT_GT(fs::file_size(setAside), kLimit);
    EXPECT_LT(fs::file_size(path), kLimit);
    const std::string both = readFile(setAside) + readFile(path);
    for (int i = 0; i < kLines; ++i) {
        for (const char* writer : {"first ", "second "}) {
            // The space after the number keeps "first 1 " from matching inside "first 10 ".
            // Exactly one match means the line was neither lost nor written twice.
            ASSERT_EQ(countOf(both, std::string(writer) + std::to_string(i) + " "), 1u) << writer << i;
        }
    }
}

TEST(FileLogger, AFileThatCannotBeSetAsideKeepsItsLinesAndIsTriedAgainLater) {
    const fs::path path = makeTempDir("log") / "app.log";
    const fs::path setAside = path.string() + ".1";
    // A file cannot be renamed over a folder, so this blocks the set-aside name. The file inside
    // shows later that the folder was left alone.
    fs::create_directory(setAside);
    writeFile(setAside / "keep", "a folder in the way\n");
    FileLogger sink(path.string(), 100);
    testing::internal::CaptureStderr();
    writeLines(sink, 1, 500);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(errors, "Failed to set aside log file: " + path.string()), 1u) << errors;
    EXPECT_EQ(readFile(path), numberedText(1, 500));
    EXPECT_EQ(readFile(setAside / "keep"), "a folder in the way\n");

    // Once the way is clear, the next check lets it be set aside.
    fs::remove_all(setAside);
    writeLines(sink, 501, 999);
    EXPECT_FALSE(fs::exists(setAside));
    writeLines(sink, 1000, 1000);
    EXPECT_EQ(readFile(setAside), numberedText(1, 1000));
    EXPECT_EQ(readFile(path), "");
}

TEST(LogPaths, LogFileLivesInThePrivateStateFolder) {
    const fs::path root = makeTempDir("xdg");
    const fs::path runtime = root / "run";
    fs::create_directories(runtime);
    qv::test::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.c_str());
    struct Case {
        const char* stateHome;  // XDG_STATE_HOME, or null for unset
        fs::path folder;
    };
    // Neither of these two levels exists beforehand, so the missing parents have to be made as
    // well.
    const fs::path stateHome = root / "state" / "deeper";
    for (const Case& c : {Case{stateHome.c_str(), stateHome / "quorvantile"},
                          Case{nullptr, root / "home" / ".local" / "state" / "quorvantile"}}) {
        qv::test::ScopedEnv stateEnv("XDG_STATE_HOME", c.stateHome);
        // HOME is set in both cases, so the first one also shows that XDG_STATE_HOME takes
        // precedence over it.
        qv::test::ScopedEnv homeEnv("HOME", (root / "home").c_str());
        EXPECT_EQ(getLogDir(), c.folder.string());
        EXPECT_EQ(getLogFilePath(), c.folder.string() + "/quorvantile.log");
        // The folder must already be there with owner-only access before a sink is built on the
        // path.
        EXPECT_EQ(modeOf(c.folder), 0700u);

        FileLogger sink(getLogFilePath());
        sink.write(LogLevel::Info, "hello");
        EXPECT_EQ(readFile(c.folder / "quorvantile.log"), "hello\n");
        EXPECT_EQ(modeOf(c.folder / "quorvantile.log") & 077, 0u);
    }
    // Nothing in the runtime folder, which is memory the desktop shares.
    EXPECT_TRUE(fs::is_empty(runtime));
}

TEST(LogPaths, PlantedStateFolderGetsNoLogFile) {
    const fs::path stateHome = makeTempDir("state");
    const fs::path elsewhere = makeTempDir("elsewhere");
    // The link sits at the very name where the log folder is expected, so following it would put
    // the log in elsewhere.
    fs::create_directory_symlink(elsewhere, stateHome / "quorvantile");
    qv::test::ScopedEnv env("XDG_STATE_HOME", stateHome.c_str());
    testing::internal::CaptureStderr();
    {
        FileLogger sink(getLogFilePath());
        sink.write(LogLevel::Info, "hello");
    }
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(LogPaths, StateFolderOfAnotherUserGetsNoLogFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder owned by another user";
    const fs::path stateHome = makeTempDir("state");
    const fs::path theirs = stateHome / "quorvantile";
    // mkdir's mode is reduced by the umask, so the chmod after it is what makes the bits exactly
    // 0777. With the folder open to everyone, its owner is what must cause the refusal.
    ASSERT_EQ(::mkdir(theirs.c_str(), 0777), 0);
    ::chmod(theirs.c_str(), 0777);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    qv::test::ScopedEnv env("XDG_STATE_HOME", stateHome.c_str());
    testing::internal::CaptureStderr();
    {
        FileLogger sink(getLogFilePath());
        sink.write(LogLevel::Info, "hello");
    }
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::is_empty(theirs));
    // The foreign folder is left as it was found, with its permissions not tightened.
    EXPECT_EQ(modeOf(theirs), 0777u);
}
