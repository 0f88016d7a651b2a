#pragma once
// plotmere-scan --compare: two trees, each scanned from a folder or read from a scan file, and
// the list of what changed between them as tab-separated lines.

#include <cstddef>
#include <cstdio>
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

// Writes one line per change from `old_tree` to `new_tree`, "change_bytes\tstatus\tpath\n",
// largest absolute change first, at most `top` lines. The error's text, or nothing.
std::optional<std::string> print_changes(const scan::ScanReport& old_tree, const scan::ScanReport& new_tree,
                                         bool apparent, std::optional<std::size_t> top, std::FILE* out);

}  // namespace plotmere::server
