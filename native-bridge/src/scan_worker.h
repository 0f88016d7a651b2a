#pragma once
// The scan worker: one detached thread named "plotmere-scan" per started scan. It runs the scan
// and stores the outcome in the shared state, holding the state and its control copy by shared
// ownership so the session may be destroyed at any time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plotmere/scan/scan.h"
#include "session_state.h"

namespace plotmere::bridge {

// The scan a worker runs; scan::scan_tree except in tests.
using Scanner = std::function<scan::ScanResult(const std::string& root, const scan::ScanOptions& options,
                                               const scan::ScanControl& control)>;

// The options every session scan uses.
scan::ScanOptions session_scan_options();

// "<entries> entries · <seconds, two decimals>s", plus " · Partial scan: N issues" when N > 0.
std::string success_message(std::uint64_t entries, std::chrono::nanoseconds elapsed, std::size_t issues);

// "412,345": a count with its thousands grouped.
std::string grouped_count(std::uint64_t count);

// "Stopped after <entries, grouped> entries · partial map".
std::string stopped_message(std::uint64_t entries);

struct ScanJob {
    std::string root;
    scan::ScanControl control;
    std::shared_ptr<SessionState> state;
    Scanner scanner;
};

// Runs the job to completion on the calling thread and stores its outcome in the state.
void run_scan_job(const ScanJob& job) noexcept;

}  // namespace plotmere::bridge
