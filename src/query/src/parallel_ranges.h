#pragma once
// Parallel loops over sets of entry ranges (a subtree is one range per level).

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <span>
#include <vector>

#include "plotmere/query/snapshot_index.h"

namespace plotmere::query::detail {

// Entries handed to one task at a time: large enough that scheduling costs little against
// reading the nodes, small enough that two cores share a folder of a few thousand entries.
inline constexpr std::size_t kGrain = 2048;
// How many entries ahead a loop over nodes asks for the next node (SnapshotIndex::prefetch).
inline constexpr EntryId kPrefetchDistance = 8;

// Calls body(IdRange) for pieces that together cover `ranges` exactly once, in parallel. The
// ranges are split as one sequence, so many small levels and one huge level share the cores
// alike.
template <class Body>
void for_each_piece(std::span<const IdRange> ranges, const Body& body) {
    std::vector<std::size_t> starts;  // starts[k]: position of ranges[k] in the sequence
    starts.reserve(ranges.size());
    std::size_t total = 0;
    for (const IdRange& range : ranges) {
        starts.push_back(total);
        total += range.size();
    }
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, total, kGrain), [&](const tbb::blocked_range<std::size_t>& part) {
            std::size_t position = part.begin();
            auto k = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), position) -
                                              starts.begin() - 1);
            while (position < part.end()) {
                const std::size_t range_end = starts[k] + ranges[k].size();
                const std::size_t end = std::min(range_end, part.end());
                const auto offset = static_cast<EntryId>(position - starts[k]);
                body(IdRange{ranges[k].begin + offset,
                             ranges[k].begin + offset + static_cast<EntryId>(end - position)});
                position = end;
                ++k;
            }
        });
}

}  // namespace plotmere::query::detail
