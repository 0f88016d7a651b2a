#pragma once
// Reading an export file into a scan report: files of the JSON export format, major version 1,
// minor versions 0 to 2, as terminal disk-usage tools and Plotmere write them; plain, gzip or
// zstd, told apart by their first bytes.
//
// The reader streams: it holds the tree being built, the entries of the folders still open
// and a fixed input buffer, never the whole file; nesting depth is bounded by memory, not the
// stack. Sizes come from the file (a missing size is 0, as the format defines); hard-linked
// files count their blocks once, as a scan counts them.
//
// Memory: what a read holds (the tree, the entries of open folders, what settling hard links
// will need) is counted as it grows, and the read fails ("the file needs more memory than the
// … allowed …") once that would pass the limit. Values the reader does not use (unknown keys)
// are skipped in a fixed amount of memory; one nested more than 65,536 levels deep is refused.
// An allocation that fails anyway is an error too ("not enough memory"), never an abort.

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

// The most memory one read may hold, and why, for the message ("half of this machine's memory").
struct ReadLimits {
    std::uint64_t memory_bytes = 0;
    std::string reason;
};

// The rule: half of the machine's physical memory (sysconf(_SC_PHYS_PAGES) times the page
// size). When the process runs under an address-space or data limit (RLIMIT_AS, RLIMIT_DATA),
// at most half of what that limit leaves beyond what the process already maps, so a capped
// process ends the read with this error rather than with an allocation failure. Never below
// 16 MiB. Worked out on each call (cheap: a few system calls).
ReadLimits machine_read_limits();

// Reads an export from `fd` (not closed; a pipe is fine) until its end. The control's counter
// advances per entry read; a cancellation is seen within a tenth of a second even while a pipe
// has nothing to read or a small compressed file unpacks into a large text.
LoadResult read_export(int fd, const scan::ScanControl& control);
LoadResult read_export(int fd, const scan::ScanControl& control, const ReadLimits& limits);

// Opens `path` and reads it as above. Only a regular file is read (a link to one is
// followed, as the user named it): a FIFO, device or folder is refused with the reason, and
// opening never waits on a FIFO's writer.
LoadResult read_export_file(const std::string& path, const scan::ScanControl& control);
LoadResult read_export_file(const std::string& path, const scan::ScanControl& control,
                            const ReadLimits& limits);

}  // namespace plotmere::scanfile
