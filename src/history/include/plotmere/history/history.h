#pragma once
// Past scans kept on disk: a history folder holds one subfolder per scanned root, and each
// subfolder holds the root's exact path (in a file named "root") and one record per remembered
// scan, the zstd export of that scan's tree. A marker file names the layout's version, so a
// folder written by a newer version is left alone rather than misread or changed.
//
// The history folder is used only when it is a real folder (not a link, reached without
// following one), owned by the user and writable by nobody else: anyone who could change it
// could plant records or swap a subfolder for a link to the user's files. Otherwise nothing in
// it is read, written or removed, and `refused` (or a save's error) says why:
// "the history folder '<dir>' is a symbolic link", "… is not a folder", "… belongs to another
// user", "… can be written by others". Everything below it is reached through descriptors
// held on the folder and opened without following links, so a subfolder swapped for a link
// meanwhile is left alone rather than followed.
//
// Everything here reads or writes the disk: call it off the interface thread. Nothing throws
// for what the disk does; files that cannot be read, are damaged or were not made by the
// history are left alone and named in the issues. Allocation failures throw std::bad_alloc.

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
// more than max_bytes. The record just written is never pruned. A record dated after `timestamp`
// (a clock once set ahead, or a file put there by hand) counts as older than every other: its
// date cannot be true, and otherwise it would outlive every real record for ever.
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
    std::optional<std::string> refused;  // why the folder was not read
};

// The records of the root at `root` (exact bytes).
Listing list_records(const std::string& dir, const std::string& root);

struct Usage {
    std::uint64_t bytes = 0;  // every file the history made
    std::uint64_t records = 0;
    std::uint64_t roots = 0;
    std::vector<std::string> issues;
    std::optional<std::string> refused;  // why the folder was not read
};

Usage usage(const std::string& dir);

struct Forgotten {
    std::uint64_t removed = 0;               // records removed
    std::vector<std::string> removed_files;  // every file and folder removed, in order
    std::vector<std::string> issues;         // every file left, and why
    std::optional<std::string> refused;      // why nothing was touched
};

// Removes every record, temporary, root file and subfolder the history made, and the marker
// once no subfolder is left, and nothing else. A file counts as the history's only when both
// its name and its content are a history's: a record named "scan-<time>-<n>.zst" that starts
// as a zstd stream, a temporary ".scan-XXXXXX" that is empty or starts so, a root file holding
// a path, a marker holding a version number. Anything else, and anything that cannot be read,
// is left and named in the issues with its subfolder.
Forgotten forget(const std::string& dir);

}  // namespace plotmere::history
