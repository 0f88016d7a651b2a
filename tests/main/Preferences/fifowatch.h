#pragma once
// Tells, without any timing, whether something opened a FIFO for reading while a piece of work
// ran: a writer thread waits to open the FIFO, which only a reader lets it do. After the work,
// the test opens the FIFO itself, so the writer always gets through and ends.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

class FifoWatch {
public:
    // `fifo` names the FIFO for the whole watch (a second hard link of it, so that the work may
    // rename or remove the name it uses).
    explicit FifoWatch(std::string fifo)
        : fifo_(std::move(fifo)), writer_([this] {
              const int fd = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
              openedDuringWork_ = fd >= 0 && !workDone_.load();
              if (fd >= 0)
                  ::close(fd);
          }) {}
    ~FifoWatch() { finish(); }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // Ends the watch; true when the work opened the FIFO.
    bool finish() {
        if (writer_.joinable()) {
            workDone_ = true;
            const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            writer_.join();
            if (fd >= 0)
                ::close(fd);
        }
        return openedDuringWork_;
    }

private:
    std::string fifo_;
    std::atomic<bool> workDone_{false};
    bool openedDuringWork_ = false;
    std::thread writer_;
};
