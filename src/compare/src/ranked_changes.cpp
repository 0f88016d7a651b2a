// The largest changes below a folder: every changed entry of the subtree is gathered in
// parallel (changes are few against the entries that stay the same), then the rows are ranked.
// Paths are built only to break ties of size and depth, and only for the rows that could make
// the cut.

#include <oneapi/tbb/enumerable_thread_specific.h>

#include <algorithm>

#include "entry_depth.h"
#include "parallel_ranges.h"
#include "plotmere/compare/comparison.h"

namespace plotmere::compare {
namespace {

// Ranks the larger magnitude first and, at equal magnitude, the shallower entry first. Paths
// settle what remains.
bool larger_first(const RankedChange& a, const RankedChange& b) {
    return a.magnitude != b.magnitude ? a.magnitude > b.magnitude : a.depth < b.depth;
}

bool same_rank(const RankedChange& a, const RankedChange& b) {
    return a.magnitude == b.magnitude && a.depth == b.depth;
}

// Expects the ranges sorted by begin and disjoint. upper_bound finds the first range starting
// after id, and the one before it holds id if id is below its end. With [0,5) and [10,20), id 12
// is inside and id 7 is not.
bool in_ranges(const std::vector<query::IdRange>& ranges, query::EntryId id) {
    const auto after = std::upper_bound(
        ranges.begin(), ranges.end(), id,
        [](query::EntryId value, const query::IdRange& range) { return value < range.begin; });
    return after != ranges.begin() && id < std::prev(after)->end;
}

}  // namespace

// Returns a gone row's path through the gone chain, and any other row's through the index.
std::string row_path(const Comparison& comparison, const query::SnapshotIndex& index,
                     const RankedChange& row) {
    std::string path;
    append_row_path(path, comparison, index, row);
    return path;
}

void append_row_path(std::string& out, const Comparison& comparison, const query::SnapshotIndex& index,
                     const RankedChange& row) {
    if (row.is_gone) {
        comparison.append_gone_path(out, index, row.ref);
    } else {
        index.append_path(out, row.ref);
    }
}

ChangeList ranked_changes(const Comparison& comparison, const query::SnapshotIndex& index,
                          query::EntryId folder, bool apparent, std::optional<std::size_t> limit,
                          bool with_folder) {
    // Sorted so that in_ranges can binary-search it.
    std::vector<query::IdRange> subtree = index.subtree(folder);
    std::sort(subtree.begin(), subtree.end(),
              [](const query::IdRange& a, const query::IdRange& b) { return a.begin < b.begin; });
    tbb::enumerable_thread_specific<std::vector<RankedChange>> locals;
    query::detail::for_each_piece(subtree, [&](query::IdRange piece) {
        std::vector<RankedChange>& local = locals.local();
        // The depth is searched once per piece, then stepped forward each time the id crosses its
        // level's end, since a level is a contiguous range of ids.
        std::uint32_t depth = detail::depth_of(index, piece.begin);
        query::EntryId level_end = index.levels()[depth].end;
        for (query::EntryId id = piece.begin; id != piece.end; ++id) {
            if (id == level_end) {
                ++depth;
                level_end = index.levels()[depth].end;
            }
            // The folder itself is a row only when asked for.
            if (id == folder && !with_folder) {
                continue;
            }
            const Change change = comparison.change(index, id, apparent);
            if (change.status != Status::Same) {
                local.push_back(RankedChange{change.magnitude, depth, false, id});
            }
        }
    });
    std::vector<RankedChange> rows;
    for (const std::vector<RankedChange>& local : locals) {
        rows.insert(rows.end(), local.begin(), local.end());
    }
    // Gone entries carry their top's anchor, so a whole gone subtree is included when it hangs
    // below the folder.
    const std::vector<GoneEntry>& gone = comparison.gone();
    for (std::size_t k = 0; k < gone.size(); ++k) {
        const GoneEntry& entry = gone[k];
        const bool in_place = entry.replaces_root && entry.parent == GoneEntry::kNoParent;
        // A replaced root stands in the folder's own place: it is included only with the folder,
        // and only when the folder is its anchor.
        if (in_place ? (with_folder && folder == entry.anchor) : in_ranges(subtree, entry.anchor)) {
            rows.push_back(
                RankedChange{entry.size(apparent), entry.depth, true, static_cast<std::uint32_t>(k)});
        }
    }
    ChangeList out;
    // Counts every changed row, before any cut.
    out.changed = rows.size();

    // Keep every row that ranks above the cut, and the whole run of rows tied with the last.
    std::size_t keep = rows.size();
    if (limit && *limit < rows.size()) {
        keep = *limit;
        if (keep == 0) {
            return out;
        }
        // After nth_element, the row at keep-1 ranks as it would when fully sorted, and no row
        // before it ranks lower.
        std::nth_element(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(keep - 1), rows.end(),
                         larger_first);
        const RankedChange cut = rows[keep - 1];
        // Rows past the cut that tie with it are moved forward and kept. For example, a limit of 3
        // over magnitudes 9, 7, 5, 5, 5, 2 at one depth keeps five rows until paths decide which
        // 5s stay.
        const auto tied = std::partition(rows.begin() + static_cast<std::ptrdiff_t>(keep), rows.end(),
                                         [&](const RankedChange& row) { return same_rank(row, cut); });
        rows.erase(tied, rows.end());
    }
    std::sort(rows.begin(), rows.end(), larger_first);
    // Runs of equal size and depth go by path.
    for (std::size_t start = 0; start < rows.size();) {
        std::size_t end = start + 1;
        while (end < rows.size() && same_rank(rows[end], rows[start])) {
            ++end;
        }
        // Only runs that start before the cut can change what is kept, so paths are built only for
        // them.
        if (end - start > 1 && start < keep) {
            std::vector<std::pair<std::string, RankedChange>> run;
            run.reserve(end - start);
            for (std::size_t k = start; k < end; ++k) {
                run.emplace_back(row_path(comparison, index, rows[k]), rows[k]);
            }
            // The same path twice is an entry whose type changed: the gone one first.
            std::sort(run.begin(), run.end(), [](const auto& a, const auto& b) {
                // Equal paths come first from the gone entry, then from the new one.
                return a.first != b.first ? a.first < b.first : a.second.is_gone && !b.second.is_gone;
            });
            for (std::size_t k = start; k < end; ++k) {
                rows[k] = run[k - start].second;
            }
        }
        start = end;
    }
    // The trim happens only after path order has settled the tied run at the cut.
    rows.resize(std::min(rows.size(), keep));
    out.rows = std::move(rows);
    return out;
}

}  // namespace plotmere::compare
