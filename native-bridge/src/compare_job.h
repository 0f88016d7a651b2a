#pragma once
// The worker's compare job: reads a baseline scan file and compares the snapshot with it, on a
// detached thread like the other jobs. Only a comparison that is complete replaces the one in
// the state; the snapshot and its revision never change.

#include <cstdint>
#include <memory>
#include <string>

#include "indexed_report.h"
#include "plotmere/scan/scan.h"
#include "session_state.h"

namespace plotmere::bridge {

struct CompareJob {
    std::string path;
    std::uint64_t revision = 0;                    // the snapshot's
    std::shared_ptr<const IndexedReport> indexed;  // the snapshot and its index
    scan::ScanControl control;
    std::shared_ptr<SessionState> state;
};

// "Reading <name>…": the message while the job runs.
std::string reading_message(const std::string& path);

// Runs the job to completion on the calling thread and stores its outcome in the state.
void run_compare_job(const CompareJob& job) noexcept;

}  // namespace plotmere::bridge
