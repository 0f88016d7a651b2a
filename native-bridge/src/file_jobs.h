#pragma once
// The worker's jobs on scan files: opening one as the snapshot (from a path or from a stream
// the caller hands over), and exporting the snapshot. Both run on a detached thread of their
// own, like a scan, and store their outcome in the shared state the same way: the status reads
// the same, a cancellation goes through the control, and only a successful open advances the
// revision.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plotmere/scan/scan.h"
#include "session_state.h"

namespace plotmere::bridge {

struct OpenJob {
    std::string path;  // the file to open; empty when reading `fd`
    int fd = -1;       // owned: closed when the job ends
    std::string name;  // the stream's name, shown and kept as the snapshot's source
    scan::ScanControl control;
    std::shared_ptr<SessionState> state;
    ~OpenJob();
};

struct ExportJob {
    std::string target;
    bool zstd = false;
    std::shared_ptr<const scan::ScanReport> snapshot;
    scan::ScanControl control;
    std::shared_ptr<SessionState> state;
};

// Run a job to completion on the calling thread and store its outcome in the state.
void run_open_job(OpenJob& job) noexcept;
void run_export_job(const ExportJob& job) noexcept;

// "Opening <name>…" (a file's base name, or a stream's name as given) and "Exporting…", the
// messages while the jobs run.
std::string opening_message(const OpenJob& job);
std::string exporting_message();

// Starts `body` on a detached thread with that name. The system's error number, or 0.
int launch_thread(const char* name, std::function<void()> body);

}  // namespace plotmere::bridge
