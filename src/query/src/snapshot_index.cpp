/*
 * Builds the breadth-first arrays of a SnapshotIndex and answers tree questions from them. build
 * walks the tree once, using nodes_ as its own queue, and derives levels_ and kinds_ from the
 * result. The other methods follow only first_child_ and parents_ to move around, so none of them
 * reads a node's child list again.
 */
#include "plotmere/query/snapshot_index.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <limits>

#include "plotmere/scan/path_text.h"

namespace plotmere::query {
namespace {

constexpr std::uint8_t kFolder = 0xFF;

std::uint8_t stored_kind(const std::optional<FileKind>& kind) {
    return kind ? static_cast<std::uint8_t>(*kind) : kFolder;
}

}  // namespace

// Example: a root with children A and B, where A holds C, gives nodes root, A, B, C; parents 0, 0,
// 0, 1; and first_child_ 1, 3, 4, 4, 4. So children(A) is [3, 4), children(B) is empty, and the
// levels are [0, 1), [1, 3), [3, 4), ending at the empty [4, 4).
std::optional<SnapshotIndex> SnapshotIndex::build(const scan::Node& root) {
    // Numbers run up to size(), which must itself fit.
    constexpr std::size_t kMostEntries = std::numeric_limits<EntryId>::max() - 1;
    SnapshotIndex index;
    index.nodes_.push_back(root);
    index.parents_.push_back(0);
    // The queue is the list itself: entry i's children are appended while i is visited.
    for (std::size_t i = 0; i < index.nodes_.size(); ++i) {
        index.first_child_.push_back(static_cast<EntryId>(index.nodes_.size()));
        const auto children = index.nodes_[i].children();
        // Checked before appending, so the size stays within kMostEntries and every cast to
        // EntryId is exact.
        if (children.size() > kMostEntries - index.nodes_.size()) {
            return std::nullopt;
        }
        for (const scan::Node child : children) {
            index.nodes_.push_back(child);
            index.parents_.push_back(static_cast<EntryId>(i));
        }
    }
    const auto count = static_cast<EntryId>(index.nodes_.size());
    index.first_child_.push_back(count);

    for (IdRange level{0, 1}; level.size() > 0;
         level = {index.first_child_[level.begin], index.first_child_[level.end]}) {
        index.levels_.push_back(level);
    }

    // Telling the kind reads every name: worth spreading over the cores.
    index.kinds_.resize(count);
    // Starts at 1 because the root is judged afterwards: a root file's name can be a whole path.
    tbb::parallel_for(tbb::blocked_range<EntryId>(1, count, 4096), [&](const tbb::blocked_range<EntryId>& r) {
        for (EntryId id = r.begin(); id != r.end(); ++id) {
            index.kinds_[id] = stored_kind(query::kind_of(index.nodes_[id]));
        }
    });
    if (root.entry_type() == scan::EntryType::File) {
        index.kinds_[0] =
            static_cast<std::uint8_t>(kind_of_name(scan::last_component(root.name()).value_or("")));
    } else {
        index.kinds_[0] = stored_kind(query::kind_of(root));
    }
    return index;
}

std::optional<FileKind> SnapshotIndex::kind(EntryId id) const {
    const std::uint8_t stored = kinds_[id];
    if (stored == kFolder) {
        return std::nullopt;
    }
    return static_cast<FileKind>(stored);
}

std::optional<EntryId> SnapshotIndex::find(std::span<const std::uint64_t> trail, EntryId from) const {
    EntryId id = from;
    for (const std::uint64_t index : trail) {
        const IdRange range = children(id);
        if (index >= range.size()) {
            return std::nullopt;
        }
        id = range.begin + static_cast<EntryId>(index);
    }
    return id;
}

// Each step records the child's place among its parent's children. In the example, C is 0 under A
// and A is 0 under the root, so the trail is 0, 0, which find maps back to 3.
map::Trail SnapshotIndex::trail(EntryId id) const {
    map::Trail trail;
    while (id != 0) {
        const EntryId up = parents_[id];
        trail.push_back(id - first_child_[up]);
        id = up;
    }
    std::reverse(trail.begin(), trail.end());
    return trail;
}

std::string SnapshotIndex::path(EntryId id) const {
    std::string path;
    append_path(path, id);
    return path;
}

void SnapshotIndex::append_path(std::string& out, EntryId id) const {
    // Kept from call to call, so printing a path per entry of a deep tree allocates nothing.
    thread_local std::vector<EntryId> chain;
    chain.clear();
    while (id != 0) {
        chain.push_back(id);
        id = parents_[id];
    }
    const std::size_t start = out.size();
    out.append(nodes_[0].name());
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        // No separator is added after a name that already ends with '/', so a root named "/" gives
        // "/A", not "//A".
        if (out.size() > start && out.back() != '/') {
            out.push_back('/');
        }
        out.append(nodes_[*at].name());
    }
}

std::uint64_t SnapshotIndex::entries_below(EntryId id) const {
    std::uint64_t below = 0;
    for (IdRange level = children(id); level.size() > 0;
         level = {first_child_[level.begin], first_child_[level.end]}) {
        below += level.size();
    }
    return below;
}

// In the example, the subtree of A is [1, 2) and [3, 4), while the root's levels meet and join
// into [0, 4).
std::vector<IdRange> SnapshotIndex::subtree(EntryId id) const {
    std::vector<IdRange> ranges;
    for (IdRange level{id, id + 1}; level.size() > 0;
         level = {first_child_[level.begin], first_child_[level.end]}) {
        if (!ranges.empty() && ranges.back().end == level.begin) {
            ranges.back().end = level.end;
        } else {
            ranges.push_back(level);
        }
    }
    return ranges;
}

}  // namespace plotmere::query
