#pragma once
// Writing a scan's tree as an export file: the JSON format terminal disk-usage tools exchange,
// major version 1, minor version 2. The walk is iterative and streams through a fixed buffer,
// so neither the depth of the tree nor its size bounds what can be written.

#include <cstdint>
#include <optional>
#include <string>

#include "plotmere/scan/node.h"
#include "plotmere/scan/scan.h"

namespace plotmere::scanfile {

struct ExportOptions {
    bool zstd = false;           // compress the stream with zstd
    std::string progver;         // the writing program's version, for the metadata
    std::int64_t timestamp = 0;  // seconds since the epoch, for the metadata
};

// True when `path` names a zstd file by its suffix (".zst").
bool has_zstd_suffix(const std::string& path);

// Writes the tree below `root` to the open descriptor `fd` (not closed). Every entry written
// advances the control's entry counter; a cancellation stops the writing. Returns the error's
// text, or nothing on success.
std::optional<std::string> write_export(int fd, scan::Node root, const ExportOptions& options,
                                        const scan::ScanControl& control);

// Writes the tree to `target` through a temporary file beside it, flushed and then renamed
// into place, so a failed or cancelled export leaves no file under that name and an existing
// file there untouched. Returns the error's text, or nothing on success.
std::optional<std::string> write_export_file(const std::string& target, scan::Node root,
                                             const ExportOptions& options, const scan::ScanControl& control);

}  // namespace plotmere::scanfile
