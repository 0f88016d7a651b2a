#pragma once
// Searching a whole snapshot by name.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plotmere/query/name_pattern.h"
#include "plotmere/query/ranked_entry.h"
#include "plotmere/query/snapshot_index.h"

namespace plotmere::query {

// Bits of SearchOutcome::marks.
enum SearchMark : std::uint8_t {
    kMatches = 1 << 0,       // the entry's name matches
    kHoldsMatches = 1 << 1,  // an entry below it matches
};

struct SearchOutcome {
    std::uint64_t matches = 0;        // every matching entry, however many are listed
    std::uint64_t bytes = 0;          // the space the matches take together (see search_names)
    std::vector<RankedEntry> top;     // the largest matches, at most the limit, largest first
    std::vector<std::uint8_t> marks;  // per EntryId; other bits than SearchMark's may be set
};

// Every entry below the root whose name matches `pattern` (the root itself, named by its whole
// path, is not a candidate). Folders match like files.
//
// `bytes` is the space of everything the matches cover: a match inside a matching folder is
// not counted twice. In the allocated measure a file with several hard links among what is
// covered counts once, whichever of its links the scan counted; in the apparent measure every
// link counts, as everywhere else.
SearchOutcome search_names(const SnapshotIndex& index, const NamePattern& pattern, bool apparent,
                           std::size_t limit);

}  // namespace plotmere::query
