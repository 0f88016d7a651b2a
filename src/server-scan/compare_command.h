#pragma once
// plotmere-scan --compare: two trees, each scanned from a folder or read from a scan file, and
// the list of what changed between them as tab-separated lines.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "plotmere/scan/scan.h"

namespace plotmere::server {

// Whether `path` names a folder (a link to one included): scanned rather than read.
bool is_folder(const std::string& path);

struct LoadedSide {
    std::shared_ptr<const scan::ScanReport> report;  // null on failure
    std::string error;                               // why, for people
};

// Scans the folder at `path`, or reads the scan file there (plain, gzip or zstd).
LoadedSide load_side(const std::string& path, const scan::ScanOptions& options,
                     const scan::ScanControl& control);

// How --compare prints a change.
struct ChangePrinting {
    // Each path followed by a NUL instead of a newline, its bytes as they are (-0, --null);
    // otherwise one line per change with the path escaped (path_escape.h).
    bool null_separated = false;
    int fd = 1;  // where the lines go
};

// What print_changes did.
struct PrintOutcome {
    std::optional<std::string> error;  // why printing failed, for people
    bool cancelled = false;            // `control` was cancelled: printing stopped there
};

// Writes one record per change from `old_tree` to `new_tree`, "change_bytes\tstatus\tpath"
// and a newline (or a NUL), largest absolute change first, at most `top` of them. Each path is
// built once, so the work is linear in what is printed. A cancellation of `control` (an
// interrupt) stops the printing before the next record and drops what was not yet written, so
// nothing is written after it, even while a write blocks on a full pipe.
PrintOutcome print_changes(const scan::ScanReport& old_tree, const scan::ScanReport& new_tree, bool apparent,
                           std::optional<std::size_t> top, const ChangePrinting& printing,
                           const scan::ScanControl& control);

}  // namespace plotmere::server
