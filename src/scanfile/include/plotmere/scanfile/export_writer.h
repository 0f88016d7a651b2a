#pragma once
// Writing a scan's tree as an export file: the JSON format terminal disk-usage tools exchange,
// major version 1, minor version 2. The walk is iterative and streams through a fixed buffer,
// so neither the depth of the tree nor its size bounds what can be written.
//
// What is written, as the other writers of the format write it: the root's name is its
// absolute path (a relative root is resolved against the working folder when written); the
// inode, link count and "hlnkc" only for files with more than one link; "notreg" for
// everything that is neither a regular file nor a folder, symbolic links included; every
// control character and DEL escaped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plotmere/scan/node.h"
#include "plotmere/scan/scan.h"

namespace plotmere::scanfile {

struct ExportOptions {
    bool zstd = false;           // compress the stream with zstd
    std::string progver;         // the writing program's version, for the metadata
    std::int64_t timestamp = 0;  // seconds since the epoch, for the metadata
};

// The error of an export whose root is not a folder: the format's root is always one.
inline constexpr std::string_view kRootNotAFolder = "the scan's root is not a folder";

// True when `path` names a zstd file by its suffix (".zst").
bool has_zstd_suffix(const std::string& path);

// Writes the tree below `root` to the open descriptor `fd` (not closed). Every entry written
// advances the control's entry counter; a cancellation stops the writing. Returns the error's
// text, or nothing on success.
std::optional<std::string> write_export(int fd, scan::Node root, const ExportOptions& options,
                                        const scan::ScanControl& control);

// Writes the tree to `target`. A regular file there (or behind symbolic links there) is
// replaced whole: the export goes into an unnamed temporary file in its folder, flushed and
// then given the name, keeping the old file's mode and, where the process may, its owner; a
// failed or cancelled export leaves no file under that name, an existing one untouched, and
// no temporary file even when the process is killed (where the file system has unnamed files).
// Anything else there (a device, a FIFO, a socket, /dev/stdout) is opened and written through;
// a FIFO without a reader is waited for until the control is cancelled. A root that is not a
// folder is refused (kRootNotAFolder) before the path is touched. Returns the error's text, or
// nothing on success.
std::optional<std::string> write_export_file(const std::string& target, scan::Node root,
                                             const ExportOptions& options, const scan::ScanControl& control);

}  // namespace plotmere::scanfile
