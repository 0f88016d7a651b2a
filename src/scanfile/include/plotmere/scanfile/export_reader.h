#pragma once
// Reading an export file into a scan report: files of the JSON export format, major version 1,
// minor versions 0 to 2, as terminal disk-usage tools and Plotmere write them; plain, gzip or
// zstd, told apart by their first bytes.
//
// The reader streams: it holds the tree being built, the entries of the folders still open
// and a fixed input buffer, never the whole file; nesting depth is bounded by memory, not the
// stack. Sizes come from the file (a missing size is 0, as the format defines); hard-linked
// files count their blocks once, as a scan counts them.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "plotmere/scan/scan.h"

namespace plotmere::scanfile {

struct LoadedScan {
    scan::ScanReport report;  // issues are empty; entries is the number of entries read
    std::string progname;     // the metadata's, when the file names its writer
    std::string progver;
    std::optional<std::int64_t> timestamp;  // seconds since the epoch, when the file has one
};

struct LoadError {
    std::string reason;        // what was wrong, for people
    std::uint64_t line = 0;    // 1-based line of the (decompressed) text where it was found
    std::uint64_t byte = 0;    // 0-based byte offset in that text
    bool at_position = false;  // line and byte mean something (not for an unreadable file)
    bool cancelled = false;    // the control was cancelled
    // "line L, byte B: reason", or the reason alone.
    std::string text() const;
};

using LoadResult = std::variant<LoadedScan, LoadError>;

// Reads an export from `fd` (not closed; a pipe is fine) until its end. The control's counter
// advances per entry read; a cancellation is seen within a tenth of a second even while a pipe
// has nothing to read.
LoadResult read_export(int fd, const scan::ScanControl& control);

// Opens `path` and reads it as above.
LoadResult read_export_file(const std::string& path, const scan::ScanControl& control);

}  // namespace plotmere::scanfile
