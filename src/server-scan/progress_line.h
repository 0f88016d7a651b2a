#pragma once
// The progress line the server scanner keeps on standard error while it works.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "plotmere/scan/scan.h"

namespace plotmere::server {

// Rewrites one line of standard error four times a second while `work` runs.
class ProgressLine {
public:
    ProgressLine(const char* verb, const scan::ScanControl& control) : verb_(verb), control_(control) {
        if (::isatty(STDERR_FILENO)) {
            thread_ = std::thread([this] { run(); });
        }
    }
    ~ProgressLine() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
            std::fputs("\r\033[K", stderr);
        }
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return done_; })) {
            std::fprintf(stderr, "\r\033[K%s\u2026 %llu entries", verb_,
                         static_cast<unsigned long long>(control_.entries_scanned()));
        }
    }
    const char* verb_;
    const scan::ScanControl& control_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace plotmere::server
