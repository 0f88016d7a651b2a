#pragma once
// What kinds of files fill a folder: the legend of the map coloured by file type.

#include <array>
#include <cstdint>

#include "plotmere/query/file_kind.h"
#include "plotmere/query/snapshot_index.h"

namespace plotmere::query {

struct KindTotals {
    std::array<std::uint64_t, kFileKindCount> bytes{};  // per FileKind, in legend order
    std::uint64_t folder_bytes = 0;  // what the folders themselves take, which is no kind's
};

// The subtree of `top` under the measure. Every entry's own size goes to exactly one total, so
// the totals add up to `top`'s size (short of sums beyond 2^64 - 1, which stop there).
KindTotals kind_totals(const SnapshotIndex& index, EntryId top, bool apparent);

}  // namespace plotmere::query
