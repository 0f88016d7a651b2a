#pragma once
// The documents of the questions about a whole snapshot: the largest files below a folder and
// a search by name. Both carry the revision of the snapshot they were answered from, and every
// listed entry its trail in that snapshot (listed_entry.h: bounded, so a list costs memory in
// proportion to its rows, not to their depth).

#include <cstdint>
#include <string_view>

#include "output_buffer.h"
#include "plotmere/query/largest_files.h"
#include "plotmere/query/name_search.h"
#include "plotmere/query/snapshot_index.h"

namespace plotmere::bridge {

// {"revision":…,"folder":Entry,"file_count":…,"results":[Listed…]}
OutputBuffer largest_files_json(const query::SnapshotIndex& index, query::EntryId folder,
                                const query::LargestFiles& largest, bool apparent, std::uint64_t revision);

// {"revision":…,"pattern":…,"glob":…,"case_sensitive":…,"matches":…,"bytes":…,"size":…,
//  "results":[Listed…]}; without an outcome (an empty pattern) no matches and no results.
OutputBuffer search_json(std::uint64_t revision, std::string_view pattern_text,
                         const query::NamePattern& pattern, const query::SnapshotIndex* index,
                         const query::SearchOutcome* outcome, bool apparent);

}  // namespace plotmere::bridge
