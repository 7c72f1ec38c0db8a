// The log viewer's file reader on real files: the first read's last lines,
// reading on as the file grows, unfinished and over-long lines, carriage
// returns, invalid UTF-8, truncation and replacement of the file, files that
// are missing, links or FIFOs, and the stop flag during a long first read.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/FileLogger.h"
#include "core/log_paths.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/windows/log_files.h"
#include "ui/windows/LogFileReader.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using qv::LogFileReader;
using qv::test::append;
using qv::test::freshPath;
using qv::test::numberedLines;

// Both ends are included, and the result is empty when first is past last. TailCase{0, 200, 1, 0}
// and TailCase{5, 0, 6, 5} count on that: numbered(1, 0) and numbered(6, 5) stand for a read that
// keeps no line.
std::vector<std::string> numbered(int first, int last) {
    std::vector<std::string> lines;
    for (int i = first; i <= last; ++i) lines.push_back("line " + std::to_string(i) + "\n");
    return lines;
}

// Goes on for as long as readNew returns true, so the result does not depend on the 1 MiB budget.
// The first false result ends the loop, at which point a last line without its end may still be
// held back in the reader; a second call then fetches it.
std::vector<std::string> readAllNew(LogFileReader& reader) {
    std::vector<std::string> lines;
    while (reader.readNew(lines, 1 << 20)) {}
    return lines;
}

const std::atomic<bool> noStop{false};

struct TailCase {
    int lines;
    std::size_t keep;
    int firstKept;
    std::uint64_t skipped;
};

class ReaderTail : public testing::TestWithParam<TailCase> {};

TEST_P(ReaderTail, KeepsTheLastLinesAndCountsTheRest) {
    const TailCase c = GetParam();
    const std::string path = freshPath("tail");
    qv::test::writeFile(path, numberedLines(1, c.lines));
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    const LogFileReader::Tail tail = reader.readTail(c.keep, noStop);
    EXPECT_FALSE(tail.stopped);
    EXPECT_EQ(tail.skippedLines, c.skipped);
    EXPECT_EQ(tail.lines, numbered(c.firstKept, c.lines));
    // The position has to be the end of the file even if nearly all lines were dropped, because
    // readNew goes on from there: a smaller value would repeat lines and a larger one would lose
    // some.
    EXPECT_EQ(reader.position(), fs::file_size(path));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReaderTail,
                         testing::Values(TailCase{0, 200, 1, 0}, TailCase{1, 200, 1, 0}, TailCase{199, 200, 1, 0},
                                         TailCase{200, 200, 1, 0}, TailCase{201, 200, 2, 1},
                                         TailCase{1000, 200, 801, 800}, TailCase{300000, 200, 299801, 299800},
                                         TailCase{5, 0, 6, 5}));

TEST(LogFileReader, FirstReadCountsALastLineWithoutItsEnd) {
    const std::string path = freshPath("noend");
    qv::test::writeFile(path, "one\ntwo\nthree");
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    const LogFileReader::Tail tail = reader.readTail(2, noStop);
    // The unended "three" counts as the third line and is given the newline the file lacks; with
    // two kept, "one" is the line skipped.
    EXPECT_EQ(tail.skippedLines, 1u);
    EXPECT_EQ(tail.lines, (std::vector<std::string>{"two\n", "three\n"}));
    std::vector<std::string> more;
    EXPECT_FALSE(reader.readNew(more, 1 << 20));
    EXPECT_TRUE(more.empty());
}

TEST(LogFileReader, ReadsWhatIsAppendedInOrder) {
    const std::string path = freshPath("grow");
    qv::test::writeFile(path, numberedLines(1, 3));
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(reader.readTail(200, noStop).lines, numbered(1, 3));
    EXPECT_TRUE(readAllNew(reader).empty());
    append(path, numberedLines(4, 10));
    EXPECT_EQ(readAllNew(reader), numbered(4, 10));
    append(path, numberedLines(11, 5000));
    EXPECT_EQ(readAllNew(reader), numbered(11, 5000));
}

TEST(LogFileReader, ReadStopsAtItsBudgetAndGoesOnWithoutLoss) {
    const std::string path = freshPath("budget");
    LogFileReader reader(path);
    qv::test::writeFile(path, "");
    ASSERT_TRUE(reader.open());
    append(path, numberedLines(1, 100000));  // about 1.2 MB
    // One vector goes through all the passes, which works because readNew appends to it. A line
    // split by the budget has to be carried over into the next pass, or the comparison at the end
    // would meet its two halves.
    std::vector<std::string> lines;
    int passes = 0;
    bool more = true;
    while (more) {
        more = reader.readNew(lines, 100 * 1024);
        ++passes;
    }
    // More than 1 MB in passes of 100 KiB makes some ten of them. Four is the least accepted,
    // which leaves a pass room to go past its budget but still fails a reader that ignores it.
    EXPECT_GE(passes, 4);
    EXPECT_EQ(lines, numbered(1, 100000));
}

struct LineEndCase {
    const char* written;
    std::vector<std::string> expected;
};

class ReaderLineEnds : public testing::TestWithParam<LineEndCase> {};

TEST_P(ReaderLineEnds, StripsOneCarriageReturnBeforeTheEnd) {
    const LineEndCase c = GetParam();
    const std::string path = freshPath("crlf");
    qv::test::writeFile(path, c.written);
    LogFileReader first(path);
    ASSERT_TRUE(first.open());
    EXPECT_EQ(first.readTail(200, noStop).lines, c.expected) << "first read";

    // The same text read on after the first read.
    const std::string grown = freshPath("crlf");
    qv::test::writeFile(grown, "");
    LogFileReader later(grown);
    ASSERT_TRUE(later.open());
    EXPECT_TRUE(later.readTail(200, noStop).lines.empty());
    append(grown, c.written);
    std::vector<std::string> lines = readAllNew(later);
    // A last line without its end comes out on the next, quiet pass.
    const std::vector<std::string> rest = readAllNew(later);
    lines.insert(lines.end(), rest.begin(), rest.end());
    EXPECT_EQ(lines, c.expected) << "read on";
}

// "a\r\r\n" loses one return and keeps the other, a return in the middle of a line stays, and
// "\r\n\n" is two empty lines. In "here\r" the return is dropped although no newline follows it,
// and a newline is added.
INSTANTIATE_TEST_SUITE_P(Cases, ReaderLineEnds,
                         testing::Values(LineEndCase{"a\r\nb\r\n", {"a\n", "b\n"}}, LineEndCase{"a\r\r\n", {"a\r\n"}},
                                         LineEndCase{"a\rb\n", {"a\rb\n"}}, LineEndCase{"\r\n\n", {"\n", "\n"}},
                                         LineEndCase{"mixed\nends\r\nhere\r", {"mixed\n", "ends\n", "here\n"}}));

TEST(LogFileReader, AnUnfinishedLineWaitsForItsEnd) {
    const std::string path = freshPath("partial");
    qv::test::writeFile(path, "");
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    reader.readTail(200, noStop);
    append(path, "first\n[2024-05-01 13:45:07.042] [IN");
    std::vector<std::string> lines;
    reader.readNew(lines, 1 << 20);
    // The text after "first\n" has been read from the file too, but stays in the reader to be
    // joined with the bytes of the next pass.
    EXPECT_EQ(lines, std::vector<std::string>{"first\n"});
    append(path, "FO] done\r\nnext\n");
    lines.clear();
    reader.readNew(lines, 1 << 20);
    EXPECT_EQ(lines, (std::vector<std::string>{"[2024-05-01 13:45:07.042] [INFO] done\n", "next\n"}));
}

TEST(LogFileReader, AnUnfinishedLineComesOutWhenAPassFindsNothingNew) {
    const std::string path = freshPath("stalled");
    qv::test::writeFile(path, "");
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    reader.readTail(200, noStop);
    append(path, "no end yet");
    std::vector<std::string> lines;
    reader.readNew(lines, 1 << 20);
    EXPECT_TRUE(lines.empty());
    // No bytes have arrived since the pass before, so the held text is handed out with an added
    // newline. What the writer adds later is then a line by itself, and the part already given out
    // is not repeated.
    reader.readNew(lines, 1 << 20);
    EXPECT_EQ(lines, std::vector<std::string>{"no end yet\n"});
    append(path, " and the rest\n");
    lines.clear();
    reader.readNew(lines, 1 << 20);
    EXPECT_EQ(lines, std::vector<std::string>{" and the rest\n"});
}

TEST(LogFileReader, AnOverLongLineComesInPiecesAtCharacterBoundaries) {
    const std::string path = freshPath("long");
    // Two-byte characters after one ASCII byte: the limit falls inside one.
    std::string line = "x";
    while (line.size() < 3 * LogFileReader::maxLineBytes + 100) line += "\xC3\xA9";
    qv::test::writeFile(path, line + "\nshort\n");
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    const LogFileReader::Tail tail = reader.readTail(200, noStop);
    // A little over three limits' worth makes four pieces, and "short\n" is the fifth entry. The
    // bytes moved on to a following piece to keep a character whole are far fewer than the 100
    // left over, so they do not change the count.
    ASSERT_EQ(tail.lines.size(), 5u);
    std::string joined;
    for (std::size_t i = 0; i + 1 < tail.lines.size(); ++i) {
        const std::string& piece = tail.lines[i];
        EXPECT_LE(piece.size(), LogFileReader::maxLineBytes + 1);
        EXPECT_EQ(piece.back(), '\n');
        std::string body = piece.substr(0, piece.size() - 1);
        std::string checked = body;
        // Valid text passes through repairUtf8 unchanged, so an unchanged copy shows that the
        // piece begins and ends between two characters.
        qv::repairUtf8(checked);
        EXPECT_EQ(checked, body) << "piece " << i << " was cut inside a character";
        joined += body;
    }
    EXPECT_EQ(joined, line);
    EXPECT_EQ(tail.lines.back(), "short\n");
}

TEST(LogFileReader, TruncationIsFollowedFromTheStart) {
    const std::string path = freshPath("trunc");
    qv::test::writeFile(path, numberedLines(1, 50));
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    reader.readTail(200, noStop);
    // Emptied by someone else, then a short line written: shorter than what
    // was read, so the reader starts again at the beginning.
    ::truncate(path.c_str(), 0);
    append(path, "after clear\n");
    EXPECT_EQ(readAllNew(reader), std::vector<std::string>{"after clear\n"});
    append(path, "and more\n");
    EXPECT_EQ(readAllNew(reader), std::vector<std::string>{"and more\n"});
}

TEST(LogFileReader, RewindReadsTheFileAgainFromItsStart) {
    const std::string path = freshPath("rewind");
    qv::test::writeFile(path, numberedLines(1, 3));
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    reader.readTail(200, noStop);
    reader.rewind();
    EXPECT_EQ(reader.position(), 0u);
    EXPECT_EQ(readAllNew(reader), numbered(1, 3));
}

TEST(LogFileReader, AFileThatTakesTheNameIsReadFromItsStart) {
    const std::string path = freshPath("replace");
    qv::test::writeFile(path, numberedLines(1, 5));
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    reader.readTail(200, noStop);
    // The old file gets one more line, then a new file takes its name.
    append(path, "last of old\n");
    const std::string other = path + ".new";
    qv::test::writeFile(other, "first of new\n");
    fs::rename(other, path);
    // The reader still has the old file open after the rename and has to finish it before turning
    // to the new one. Both lines must come no later than the first pass that returns false, as
    // readAllNew stops there.
    EXPECT_EQ(readAllNew(reader), (std::vector<std::string>{"last of old\n", "first of new\n"}));
    append(path, "second of new\n");
    EXPECT_EQ(readAllNew(reader), std::vector<std::string>{"second of new\n"});
}

TEST(LogFileReader, FollowsTheLoggerAcrossSetAsidesWithoutLossOrRepeats) {
    // The program's file sink with a small bound writes on another thread
    // while the reader reads: every line comes out once, in order. The writer
    // stays less than a file's worth ahead of what was read, so no file is
    // set aside unread: a set-aside that falls between the reader's last read
    // of a file and its look at the name must still lose nothing.
    const std::string path = freshPath("setaside");
    constexpr std::uint64_t kLimit = 16 * 1024;  // about 1100 lines a file
    constexpr int kLines = 40000;
    constexpr int kMostAhead = 400;
    FileLogger sink(path, kLimit);
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    EXPECT_TRUE(reader.readTail(200, noStop).lines.empty());

    std::mutex mutex;
    std::condition_variable progress;
    int linesRead = 0;
    bool timedOut = false;
    std::atomic<bool> allWritten{false};
    std::thread writer([&] {
        for (int i = 1; i <= kLines; ++i) {
            std::unique_lock<std::mutex> lock(mutex);
            if (!progress.wait_for(lock, 30s, [&] { return i - linesRead <= kMostAhead; })) {
                timedOut = true;
                return;
            }
            lock.unlock();
            sink.write(LogLevel::Info, "line " + std::to_string(i));
        }
        allWritten = true;
    });
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
        // Taken before the read: if the writer had finished by then, a pass without lines proves
        // that nothing is left. Taken after it, the flag could cover lines written once that pass
        // had ended, and the loop would stop short.
        const bool ended = allWritten.load();
        const std::size_t before = lines.size();
        reader.readNew(lines, 1 << 20);
        {
            std::lock_guard<std::mutex> lock(mutex);
            linesRead = static_cast<int>(lines.size());
            if (timedOut) break;
        }
        progress.notify_all();
        // Done once a pass after the last write finds nothing more.
        if (ended && lines.size() == before) break;
        std::this_thread::yield();
    }
    // Has to come before the ASSERT below, which returns from the function on failure: destroying
    // a std::thread that is still joinable ends the process.
    writer.join();
    ASSERT_FALSE(timedOut) << "the reader fell behind at line " << linesRead;
    // A read that meets a line half-written (its write crossed a page) may
    // hand it out in two pieces, as the viewer's rule for unfinished lines
    // says: the pieces are joined again before the lines are compared.
    std::vector<std::string> joined;
    const std::vector<std::string> expected = numbered(1, kLines);
    for (const std::string& piece : lines) {
        const std::string body = piece.substr(0, piece.size() - 1);
        if (!joined.empty() && joined.size() <= expected.size() &&
            joined.back().size() < expected[joined.size() - 1].size() - 1) {
            joined.back() += body;
        } else {
            joined.push_back(body);
        }
    }
    for (std::string& line : joined) line += "\n";
    // The first line that differs, rather than forty thousand of them.
    const auto [got, wanted] = std::mismatch(joined.begin(), joined.end(), expected.begin(), expected.end());
    EXPECT_TRUE(got == joined.end() && wanted == expected.end())
        << joined.size() << " lines read; at line " << (wanted - expected.begin()) + 1 << " read "
        << (got == joined.end() ? std::string("nothing") : *got) << " for "
        << (wanted == expected.end() ? std::string("nothing") : *wanted);
    // Without a set-aside file the run would have shown nothing about changing from one file to
    // the next.
    EXPECT_TRUE(fs::exists(path + ".1"));
}

TEST(LogFileReader, ADeletedFileKeepsBeingReadUntilAnotherTakesItsName) {
    const std::string path = freshPath("deleted");
    qv::test::writeFile(path, "one\n");
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    reader.readTail(200, noStop);
    {
        // A writer that still holds the deleted file.
        std::ofstream writer(path, std::ios::binary | std::ios::app);
        fs::remove(path);
        writer << "two\n" << std::flush;
        EXPECT_EQ(readAllNew(reader), std::vector<std::string>{"two\n"});
    }
    qv::test::writeFile(path, "three\n");
    EXPECT_EQ(readAllNew(reader), std::vector<std::string>{"three\n"});
}

TEST(LogFileReader, AMissingFileOpensOnceItExistsAndIsReadWhole) {
    const std::string path = freshPath("missing");
    LogFileReader reader(path);
    EXPECT_FALSE(reader.open());
    EXPECT_FALSE(reader.isOpen());
    std::vector<std::string> lines;
    EXPECT_FALSE(reader.readNew(lines, 1 << 20));
    qv::test::writeFile(path, numberedLines(1, 500));
    ASSERT_TRUE(reader.open());
    // All 500 lines come, not the last 200: the number of lines to keep belongs to readTail, which
    // is not called here.
    EXPECT_EQ(readAllNew(reader), numbered(1, 500));
}

TEST(LogFileReader, RefusesLinksFoldersAndFifosWithoutBlocking) {
    const std::string target = freshPath("target");
    qv::test::writeFile(target, "secret\n");
    const std::string link = freshPath("link");
    fs::create_symlink(target, link);
    EXPECT_FALSE(LogFileReader(link).open());

    const std::string folder = freshPath("folder");
    fs::create_directory(folder);
    EXPECT_FALSE(LogFileReader(folder).open());

    const std::string fifo = freshPath("fifo");
    // This has to be fatal: with no FIFO at the path, open() would fail for a missing file and the
    // check below would pass for the wrong reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(LogFileReader(fifo).open());  // returns at once: no writer is waited for
}

TEST(LogFileReader, TheFirstReadStopsWhenAsked) {
    // A sparse file of 64 GB: reading all of it would take many seconds.
    const std::string path = freshPath("huge");
    ASSERT_NO_FATAL_FAILURE(qv::test::makeHugeFile(path));
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    LogFileReader::Tail tail;
    std::thread worker([&] {
        tail = reader.readTail(200, stop);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // If the read were over by now, the flag would come too late to test anything.
    EXPECT_FALSE(done.load()) << "the file should take longer than that to read";
    const auto asked = std::chrono::steady_clock::now();
    stop = true;
    worker.join();
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(tail.stopped);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 500);
    fs::remove(path);
}

TEST(LogFileReader, TheFirstReadKeepsMemoryBounded) {
    // 200 over-long lines at most are kept, each at most maxLineBytes.
    const std::string path = freshPath("wide");
    {
        std::ofstream out(path, std::ios::binary);
        const std::string line(3 * LogFileReader::maxLineBytes, 'w');
        for (int i = 0; i < 300; ++i) out << line << '\n';
    }
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    const LogFileReader::Tail tail = reader.readTail(200, noStop);
    EXPECT_EQ(tail.lines.size(), 200u);
    // 300 lines of three limits each make 900 pieces, and pieces are counted like lines: 200 kept,
    // 700 skipped. One-byte characters let a piece reach the limit exactly.
    EXPECT_EQ(tail.skippedLines, 900u - 200u);
    for (const std::string& line : tail.lines) EXPECT_LE(line.size(), LogFileReader::maxLineBytes + 1);
}

struct Utf8Case {
    std::string input;
    std::string expected;
};

class RepairUtf8 : public testing::TestWithParam<Utf8Case> {};

// The beginning of a character that breaks off gets one replacement for all its bytes, so
// "\xE2\x82" gives one. Bytes that fit nowhere get one apiece: \x80 is not allowed after \xE0, so
// "\xE0\x80\xAF" gives three.
TEST_P(RepairUtf8, ReplacesEachMaximalInvalidSubpart) {
    std::string text = GetParam().input;
    qv::repairUtf8(text);
    EXPECT_EQ(text, GetParam().expected);
}

const std::string R = "\xEF\xBF\xBD";

// The literal with stray bytes is in parts because a hex escape takes in all the hex digits that
// follow: "\x80b" would be a single escape, too large for a char. The length 8 counts the zero
// byte; without it the string would end after "nul".
INSTANTIATE_TEST_SUITE_P(Cases, RepairUtf8,
                         testing::Values(Utf8Case{"plain ascii", "plain ascii"}, Utf8Case{"", ""},
                                         Utf8Case{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                                                  "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
                                         Utf8Case{"cut \xE2\x82", "cut " + R},  // a message cut inside a character
                                         Utf8Case{"\xC0\xAF", R + R},           // overlong lead bytes
                                         Utf8Case{"\xE0\x80\xAF", R + R + R},   // overlong three-byte form
                                         Utf8Case{"\xED\xA0\x80", R + R + R},   // a surrogate
                                         Utf8Case{"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
                                         Utf8Case{"\xF0\x9F\x98x", R + "x"},           // a four-byte form cut short
                                         Utf8Case{"a\x80"
                                                  "b\xFF"
                                                  "c",
                                                  "a" + R + "b" + R + "c"},  // stray bytes
                                         Utf8Case{std::string("nul\0byte", 8), std::string("nul\0byte", 8)}));

TEST(LogFileReader, FinishedLinesAreValidUtf8) {
    const std::string path = freshPath("utf8");
    qv::test::writeFile(path, "ok \xC3\xA9\nbad \xE2\x82\r\n");
    LogFileReader reader(path);
    ASSERT_TRUE(reader.open());
    // Two rules meet in the second line: the two bytes of an unfinished three-byte character
    // become one replacement, and the return after them is stripped.
    EXPECT_EQ(reader.readTail(200, noStop).lines, (std::vector<std::string>{"ok \xC3\xA9\n", "bad " + R + "\n"}));
}

}  // namespace
