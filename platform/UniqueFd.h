#pragma once

namespace qv::platform {

// The one owner of a POSIX file descriptor (a file, a socket, a pipe): it
// closes the descriptor when destroyed, moves but never copies. -1 means
// none. Not thread safe: one owner, one thread at a time.
class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { close(); }

    int get() const noexcept { return fd; }
    bool isOpen() const noexcept { return fd >= 0; }
    explicit operator bool() const noexcept { return isOpen(); }

    // Gives up ownership without closing; the handle is then empty.
    int release() noexcept;
    // Closes the descriptor it holds, if any; the handle is then empty.
    // close(2)'s own result is not reported: a caller that must know calls
    // ::close(release()) itself.
    void close() noexcept;

private:
    int fd = -1;
};

}  // namespace qv::platform
