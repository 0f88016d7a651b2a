#pragma once
// How far below the root an entry of a snapshot lies, from the index's levels.

#include <algorithm>
#include <cstdint>

#include "plotmere/query/snapshot_index.h"

namespace plotmere::compare::detail {

inline std::uint32_t depth_of(const query::SnapshotIndex& index, query::EntryId id) {
    const auto levels = index.levels();
    const auto after = std::upper_bound(
        levels.begin(), levels.end(), id,
        [](query::EntryId value, const query::IdRange& level) { return value < level.begin; });
    return static_cast<std::uint32_t>(after - levels.begin() - 1);
}

}  // namespace plotmere::compare::detail
