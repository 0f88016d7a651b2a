#pragma once
// The largest files below a folder of a snapshot.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plotmere/query/ranked_entry.h"
#include "plotmere/query/snapshot_index.h"

namespace plotmere::query {

struct LargestFiles {
    std::vector<RankedEntry> files;  // at most the number asked for, largest first
    std::uint64_t file_count = 0;    // every file in the subtree, empty ones included
};

// The `count` largest files (entries of type File: regular files and symbolic links) in the
// subtree of `top` (`top` itself when it is a file) under the measure, leaving out files of
// size 0. In the allocated measure a hard-linked file's blocks count only at its first link in
// the scan, so its later links have size 0 and are left out too. A bounded heap per thread
// keeps the work linear in the subtree and the memory in `count`.
LargestFiles largest_files(const SnapshotIndex& index, EntryId top, bool apparent, std::size_t count);

}  // namespace plotmere::query
