#pragma once
// Files for the log viewer's tests, in the program's private log folder:
// fresh names, appending, numbered lines and a huge sparse file.
// Header-only.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/log_paths.h"

namespace qv::test {

// A fresh file name in the program's private log folder.
inline std::string freshPath(const std::string& stem) {
    static int counter = 0;
    return getLogDir() + "/" + stem + "-" + std::to_string(++counter) + ".log";
}

inline void append(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// "line first" to "line last", one a line, each after the prefix.
inline std::string numberedLines(int first, int last, const std::string& prefix = "") {
    std::string text;
    for (int i = first; i <= last; ++i) text += prefix + "line " + std::to_string(i) + "\n";
    return text;
}

// A sparse file of 64 GB of zero bytes: its first read takes many seconds.
inline void makeHugeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0);
    ::close(fd);
}

}  // namespace qv::test
