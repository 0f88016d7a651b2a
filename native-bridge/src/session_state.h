#pragma once
// What a session shares with its scan worker. The worker keeps its own reference, so the state
// outlives a session destroyed while a scan runs; every field is read and written under `mutex`,
// which is never held while a scan runs.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "indexed_report.h"
#include "plotmere/scan/scan.h"

namespace plotmere::bridge {

struct SessionState {
    std::mutex mutex;
    std::string message;                             // status line of the last scan event
    std::shared_ptr<const scan::ScanReport> report;  // the last successful scan
    std::shared_ptr<const IndexedReport> index;      // its index; null when it could not be built
    std::uint64_t revision = 0;                      // successful scans so far
    bool running = false;                            // a worker has not yet stored its outcome
};

}  // namespace plotmere::bridge
