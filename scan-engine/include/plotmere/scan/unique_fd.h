#pragma once
// A move-only owner of one file descriptor, shared by the core's libraries that hold
// descriptors (the scan, the history folder, the export's output).

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace plotmere::scan {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.fd_, -1));
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up to a new owner (a directory stream, say).
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes now, with the close's error (0 when it went well): a last write's failure may
    // show only here. Linux frees the descriptor even when close fails, so it is never closed
    // twice, and an interrupted close has still closed it.
    int close() noexcept {
        if (fd_ < 0) {
            return 0;
        }
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 || errno == EINTR ? 0 : errno;
    }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

}  // namespace plotmere::scan
