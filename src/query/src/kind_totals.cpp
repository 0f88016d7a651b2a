#include "plotmere/query/kind_totals.h"

#include <oneapi/tbb/enumerable_thread_specific.h>

#include "parallel_ranges.h"
#include "plotmere/scan/saturating.h"

namespace plotmere::query {

// Adds up, over the subtree of `top`, the size of every non-folder entry under its kind, and the
// own size of every folder in folder_bytes. Each worker fills its own KindTotals, without locks,
// over pieces of the subtree's ranges. The totals are then merged with saturating additions, so an
// overflow caps instead of wrapping.
KindTotals kind_totals(const SnapshotIndex& index, EntryId top, bool apparent) {
    tbb::enumerable_thread_specific<KindTotals> locals;
    const std::vector<IdRange> subtree = index.subtree(top);
    detail::for_each_piece(subtree, [&](IdRange piece) {
        KindTotals& local = locals.local();
        for (EntryId id = piece.begin; id != piece.end; ++id) {
            index.prefetch(id + detail::kPrefetchDistance);
            const scan::Node& node = index.node(id);
            const std::optional<FileKind> kind = index.kind(id);
            if (kind) {
                // A file has no children, so its total is its own size (0 for a hard link
                // counted elsewhere in the allocated measure).
                auto& total = local.bytes[static_cast<std::size_t>(*kind)];
                total = scan::saturating_add(total, node.size(apparent));
            } else {
                // Counts a folder's own share only, without its children, converted from blocks in
                // the allocated measure. Its contents are counted as entries of their own.
                const std::uint64_t own =
                    apparent ? node.own_bytes() : scan::blocks_to_bytes(node.own_blocks());
                local.folder_bytes = scan::saturating_add(local.folder_bytes, own);
            }
        }
    });
    KindTotals out;
    for (const KindTotals& local : locals) {
        for (std::size_t k = 0; k < kFileKindCount; ++k) {
            out.bytes[k] = scan::saturating_add(out.bytes[k], local.bytes[k]);
        }
        out.folder_bytes = scan::saturating_add(out.folder_bytes, local.folder_bytes);
    }
    return out;
}

}  // namespace plotmere::query
