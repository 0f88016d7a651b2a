#include "plotmere/query/name_search.h"

#include <oneapi/tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <tuple>

#include "parallel_ranges.h"
#include "plotmere/scan/saturating.h"
#include "top_entries.h"

namespace plotmere::query {
namespace {

// The entry or a folder above it matches: its own size belongs to the matches' total.
constexpr std::uint8_t kCovered = 1 << 2;

// A hard-linked file among the covered entries, counted once per identity at the end.
struct LinkedFile {
    std::uint64_t device;
    std::uint64_t inode;
    std::uint64_t blocks;
};

struct Local {
    explicit Local(std::size_t limit) : top(limit) {}
    std::uint64_t matches = 0;
    std::uint64_t covered = 0;  // bytes (apparent) or blocks (allocated) outside linked
    std::vector<LinkedFile> linked;
    detail::TopEntries top;
};

}  // namespace

SearchOutcome search_names(const SnapshotIndex& index, const NamePattern& pattern, bool apparent,
                           std::size_t limit) {
    SearchOutcome out;
    out.marks.assign(index.size(), 0);
    std::uint8_t* const marks = out.marks.data();
    tbb::enumerable_thread_specific<Local> locals([limit] { return Local(limit); });
    const std::span<const IdRange> levels = index.levels();

    // Level by level from the top, so a parent's marks are final when its children read them.
    for (std::size_t level = 1; level < levels.size(); ++level) {
        detail::for_each_piece(levels.subspan(level, 1), [&](IdRange piece) {
            Local& local = locals.local();
            for (EntryId id = piece.begin; id != piece.end; ++id) {
                index.prefetch(id + detail::kPrefetchDistance);
                const scan::Node& node = index.node(id);
                const bool match = pattern.matches(node.name());
                const bool covered = match || (marks[index.parent(id)] & kCovered) != 0;
                marks[id] = static_cast<std::uint8_t>((match ? kMatches : 0) | (covered ? kCovered : 0));
                if (match) {
                    ++local.matches;
                    local.top.offer({node.size(apparent), id});
                }
                if (!covered) {
                    continue;
                }
                if (apparent) {
                    local.covered = scan::saturating_add(local.covered, node.own_bytes());
                    continue;
                }
                const auto identity = node.identity();
                if (!node.is_dir() && identity && identity->links >= 2) {
                    local.linked.push_back({identity->device, identity->inode, node.own_blocks()});
                } else {
                    local.covered = scan::saturating_add(local.covered, node.own_blocks());
                }
            }
        });
    }

    // Then from the bottom up: a folder holds matches when one of its children matches or
    // holds some. Each task writes only the folders of its own piece.
    for (std::size_t level = levels.size(); level-- > 1;) {
        detail::for_each_piece(levels.subspan(level - 1, 1), [&](IdRange piece) {
            for (EntryId id = piece.begin; id != piece.end; ++id) {
                const IdRange children = index.children(id);
                for (EntryId child = children.begin; child != children.end; ++child) {
                    if ((marks[child] & (kMatches | kHoldsMatches)) != 0) {
                        marks[id] |= kHoldsMatches;
                        break;
                    }
                }
            }
        });
    }

    detail::TopEntries top(limit);
    std::uint64_t covered = 0;
    std::vector<LinkedFile> linked;
    for (const Local& local : locals) {
        out.matches += local.matches;
        covered = scan::saturating_add(covered, local.covered);
        linked.insert(linked.end(), local.linked.begin(), local.linked.end());
        top.merge(local.top);
    }
    std::sort(linked.begin(), linked.end(), [](const LinkedFile& a, const LinkedFile& b) {
        return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
    });
    for (std::size_t k = 0; k < linked.size(); ++k) {
        if (k == 0 || linked[k].device != linked[k - 1].device || linked[k].inode != linked[k - 1].inode) {
            covered = scan::saturating_add(covered, linked[k].blocks);
        }
    }
    out.bytes = apparent ? covered : scan::blocks_to_bytes(covered);
    out.top = top.sorted();
    return out;
}

}  // namespace plotmere::query
