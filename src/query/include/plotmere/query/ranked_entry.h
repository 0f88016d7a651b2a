#pragma once
// An entry picked for its size, as the largest-files and search answers list them.

#include <cstdint>

#include "plotmere/query/snapshot_index.h"

namespace plotmere::query {

struct RankedEntry {
    std::uint64_t size = 0;  // under the measure the answer was asked for
    EntryId id = 0;
    friend bool operator==(const RankedEntry&, const RankedEntry&) = default;
};

// The answers' order: larger sizes first, equal sizes in ascending EntryId (breadth-first)
// order.
constexpr bool ranks_before(const RankedEntry& a, const RankedEntry& b) {
    return a.size != b.size ? a.size > b.size : a.id < b.id;
}

}  // namespace plotmere::query
