#pragma once
// What a session shares with its scan worker. The worker keeps its own reference, so the state
// outlives a session destroyed while a scan runs; every field is read and written under `mutex`,
// which is never held while a scan runs.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "comparison_state.h"
#include "indexed_report.h"
#include "plotmere/scan/scan.h"

namespace plotmere::bridge {

// Where the snapshot came from: a scan of the disk, or a scan file opened from a path or read
// from a stream (a pipe the shell gave, named by the shell).
struct SnapshotSource {
    enum class Kind : std::uint8_t { Scan, File, Stream };
    Kind kind = Kind::Scan;
    std::string name;                       // the file's path, or the stream's given name
    std::optional<std::int64_t> timestamp;  // when the file says it was written
    std::string program;                    // the writer the file names ("ncdu 1.18")
};

// The kind of work the worker does, and how the last of it ended.
enum class JobKind : std::uint8_t { None, Scan, Open, Export, Compare };
enum class JobOutcome : std::uint8_t { Running, Succeeded, Failed, Cancelled };

struct SessionState {
    std::mutex mutex;
    std::string message;                             // status line of the last scan event
    std::shared_ptr<const scan::ScanReport> report;  // the last successful scan
    std::shared_ptr<const IndexedReport> index;      // its index; null when it could not be built
    std::uint64_t revision = 0;                      // successful scans so far
    bool running = false;                            // a worker has not yet stored its outcome
    std::shared_ptr<const SnapshotSource> source;    // where `report` came from; none for a scan
    JobKind job = JobKind::None;                     // the current or last job
    JobOutcome outcome = JobOutcome::Running;        // how it ended (Running while it runs)
    std::string job_target;                          // the file an open or export job works on
    // The last comparison a compare job made, and how many it made: a session takes it when the
    // count moved on and it compares the session's snapshot.
    std::shared_ptr<const ComparisonState> comparison;
    std::uint64_t comparisons = 0;
};

}  // namespace plotmere::bridge
