#pragma once
// Past scans kept on disk: a history folder holds one subfolder per scanned root, and each
// subfolder holds the root's exact path (in a file named "root") and one record per remembered
// scan, the zstd export of that scan's tree. A marker file names the layout's version, so a
// folder written by a newer version is left alone rather than misread or changed.
//
// Everything here reads or writes the disk: call it off the interface thread. Nothing throws
// for what the disk does; files that cannot be read, are damaged or were not made by the
// history are skipped and named in the issues. Allocation failures throw std::bad_alloc.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotmere/scan/node.h"
#include "plotmere/scan/scan.h"

namespace plotmere::history {

struct SaveOptions {
    std::int64_t timestamp = 0;        // when the scan finished, seconds since 1970
    std::string progver;               // the writing program's version, for the record's metadata
    std::uint32_t keep_per_root = 10;  // the newest records of the root that stay
    std::uint64_t max_bytes = 0;       // what the whole folder may take; 0: no cap
};

struct SaveOutcome {
    std::optional<std::string> error;  // why nothing was saved, for people
    std::string path;                  // the record written
    std::vector<std::string> issues;   // what pruning skipped or could not remove
};

// Writes the tree below `root` as a new record of that root in `dir` (made, mode 0700, when
// missing), through a private temporary file renamed into place, then prunes: the oldest
// records of this root beyond keep_per_root, then the oldest of any root while the folder takes
// more than max_bytes. The record just written is never pruned.
SaveOutcome save_record(const std::string& dir, scan::Node root, const SaveOptions& options,
                        const scan::ScanControl& control);

struct Record {
    std::string path;            // the record file
    std::int64_t timestamp = 0;  // when the scan finished
    std::string root_path;       // the scanned root, bytes as given to the scan
    std::uint64_t bytes = 0;     // the record's size on disk
};

struct Listing {
    std::vector<Record> records;  // newest first
    std::vector<std::string> issues;
};

// The records of the root at `root` (exact bytes).
Listing list_records(const std::string& dir, const std::string& root);

struct Usage {
    std::uint64_t bytes = 0;  // every file the history made
    std::uint64_t records = 0;
    std::uint64_t roots = 0;
    std::vector<std::string> issues;
};

Usage usage(const std::string& dir);

struct Forgotten {
    std::uint64_t removed = 0;  // records removed
    std::vector<std::string> issues;
};

// Removes every record, root file, subfolder and marker the history made, and nothing else.
Forgotten forget(const std::string& dir);

}  // namespace plotmere::history
