#pragma once
// Remembering a scan: the snapshot written as a record of the history folder on a thread of
// its own, holding the immutable report, so scans, opens and exports go on meanwhile. One save
// at a time per session; the last one's outcome is kept for the status.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "output_buffer.h"
#include "plotmere/scan/scan.h"

namespace plotmere::bridge {

class HistorySaver {
public:
    HistorySaver();
    // False when a save still runs or its thread cannot be started.
    bool start(std::shared_ptr<const scan::ScanReport> snapshot, std::string dir, std::uint32_t keep_per_root,
               std::uint64_t max_bytes);
    // {"running","outcome","message","path"}, or the text null before the first save.
    OutputBuffer status_json() const;

private:
    struct State {
        std::mutex mutex;
        bool started = false;
        bool running = false;
        bool saved = false;
        std::string message;
        std::string path;
    };
    std::shared_ptr<State> state_;
};

}  // namespace plotmere::bridge
