#pragma once
// One row of a list of found entries (the largest files, search results), in memory bounded
// whatever the entry's depth: a list of a thousand files at the bottom of a chain of 200,000
// folders must not carry 200,000 steps and names a thousand times.

#include <cstdint>
#include <string>

#include "json_writer.h"
#include "plotmere/query/snapshot_index.h"

namespace plotmere::bridge {

// The longest path a row carries whole: as the system, which takes no path of PATH_MAX bytes
// or more (with its NUL), so an entry shortened here could not be acted on by path anyway. A
// path below it has fewer than PATH_MAX / 2 components, which bounds the trail too.
std::size_t most_listed_path_bytes();

// The entry's path, whole when it is shorter than most_listed_path_bytes(); otherwise "…/"
// followed by as many of its last components as fit in that many bytes (the last one cut to
// its end when it alone is longer), with `shortened` set. Costs at most the bound's worth of
// steps up the index, not the entry's depth.
struct BoundedPath {
    std::string bytes;
    bool shortened = false;
};
BoundedPath bounded_path(const query::SnapshotIndex& index, query::EntryId id);

// The number of names of the entry's file: its link count when the scan recorded two or more,
// 1 for anything else (folders, files without a recorded identity).
std::uint64_t names_of_file(const scan::Node& node);

// {"trail":[…]|null,"name","path","size","folder","complete","bytes","kind","links","id",
//  "shortened"}: an Entry, its exact size in the measure, its kind id (null for a folder), the
// number of names of its file (names_of_file), its number in the snapshot's index (for
// pm_show_entry_id), and whether its path was shortened (bounded_path), in which case "trail"
// is null.
void write_listed_entry(JsonWriter& json, const query::SnapshotIndex& index, query::EntryId id,
                        bool apparent);

}  // namespace plotmere::bridge
