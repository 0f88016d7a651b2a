#include "plotmere/query/largest_files.h"

#include <oneapi/tbb/enumerable_thread_specific.h>

#include "parallel_ranges.h"
#include "top_entries.h"

namespace plotmere::query {

// Finds the `count` largest regular files in the subtree of `top` and how many regular files it
// holds. Each worker keeps its own candidate list, built with the same limit, and its own file
// count. After the parallel pass the lists are merged into one and returned sorted.
LargestFiles largest_files(const SnapshotIndex& index, EntryId top, bool apparent, std::size_t count) {
    struct Local {
        detail::TopEntries largest;
        std::uint64_t files = 0;
    };
    tbb::enumerable_thread_specific<Local> locals([count] { return Local{detail::TopEntries(count), 0}; });
    const std::vector<IdRange> subtree = index.subtree(top);
    detail::for_each_piece(subtree, [&](IdRange piece) {
        Local& local = locals.local();
        for (EntryId id = piece.begin; id != piece.end; ++id) {
            index.prefetch(id + detail::kPrefetchDistance);
            const scan::Node& node = index.node(id);
            if (node.entry_type() != scan::EntryType::File) {
                continue;
            }
            ++local.files;
            const std::uint64_t size = node.size(apparent);
            // Empty files add to the count but are never offered for ranking.
            if (size > 0) {
                local.largest.offer({size, id});
            }
        }
    });
    detail::TopEntries largest(count);
    LargestFiles out;
    for (const Local& local : locals) {
        largest.merge(local.largest);
        out.file_count += local.files;
    }
    out.files = largest.sorted();
    return out;
}

}  // namespace plotmere::query
