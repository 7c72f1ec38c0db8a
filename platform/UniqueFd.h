#pragma once

namespace qv::platform {

// Sole owner of a POSIX file descriptor: closes it on destruction, moves but
// never copies. -1 means none.
class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const noexcept { return fd_; }
    bool isOpen() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return isOpen(); }

    // Gives up ownership without closing.
    int release() noexcept;
    // Closes the descriptor it holds, if any.
    void reset() noexcept;

private:
    int fd_ = -1;
};

}  // namespace qv::platform
