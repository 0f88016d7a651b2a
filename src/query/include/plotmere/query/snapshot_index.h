#pragma once
// A flat index over one immutable scan tree, for questions about whole subtrees: the largest
// files, a search by name, what kinds of files fill a folder, how many entries a folder holds.
//
// Every entry gets a number (EntryId) in breadth-first order: the root is 0, then every entry
// one level down in the order of their parents and their own child index, and so on. In that
// order the children of an entry are consecutive numbers, so a child is found from its parent
// without a search (child k of e is first_child(e) + k), and the entries of a subtree form one
// contiguous range per level, which parallel loops split evenly. It costs 16 bytes and one
// more for the kind per entry and is built once per snapshot.
//
// The index refers to the tree's nodes: the tree must outlive it and stay unchanged.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plotmere/map/layout.h"
#include "plotmere/query/file_kind.h"
#include "plotmere/scan/node.h"

namespace plotmere::query {

using EntryId = std::uint32_t;

// Entries [begin, end).
struct IdRange {
    EntryId begin = 0;
    EntryId end = 0;
    std::size_t size() const { return end - begin; }
    friend bool operator==(const IdRange&, const IdRange&) = default;
};

class SnapshotIndex {
public:
    // The index of the tree below `root`, or nothing when it holds more entries than an EntryId
    // can number. Allocation failures throw std::bad_alloc.
    static std::optional<SnapshotIndex> build(const scan::Node& root);

    std::size_t size() const { return nodes_.size(); }
    scan::Node node(EntryId id) const { return nodes_[id]; }
    // Starts loading the node of `id` (if there is one) into the cache. Loops over many entries
    // ask a few entries ahead: nodes lie wherever their folder's list was allocated, so the
    // processor cannot guess where the next folder's begin.
    void prefetch(EntryId id) const {
        if (id < nodes_.size()) {
            const char* bytes = static_cast<const char*>(nodes_[id].address());
            __builtin_prefetch(bytes);
            __builtin_prefetch(bytes + 64);
        }
    }
    // The root's parent is the root.
    EntryId parent(EntryId id) const { return parents_[id]; }
    IdRange children(EntryId id) const { return {first_child_[id], first_child_[id + 1]}; }
    // The entry's kind; none for folders. The root's kind comes from its last path component.
    std::optional<FileKind> kind(EntryId id) const;
    // Level k holds the entries k steps below the root: levels()[0] is the root alone.
    std::span<const IdRange> levels() const { return levels_; }

    // The entry `trail` reaches from `from` (the root by default); nothing when an index is out
    // of range.
    std::optional<EntryId> find(std::span<const std::uint64_t> trail, EntryId from = 0) const;
    // The trail from the root to `id`.
    map::Trail trail(EntryId id) const;
    // The path of `id`: the root's path joined with every name on the way down.
    std::string path(EntryId id) const;
    // Appends path(id) to `out`. Loops that print many deep paths reuse one buffer this way
    // instead of making a string of each.
    void append_path(std::string& out, EntryId id) const;
    // How many entries lie below `id` at any depth (0 for anything but a non-empty folder).
    std::uint64_t entries_below(EntryId id) const;
    // The entries of the subtree of `id`, `id` included: one range per level, top down; ranges
    // that meet are joined (the root's subtree is the single range of every entry).
    std::vector<IdRange> subtree(EntryId id) const;

private:
    SnapshotIndex() = default;

    std::vector<scan::Node> nodes_;
    std::vector<EntryId> parents_;
    std::vector<EntryId>
        first_child_;  // one more than there are entries: children(e) ends where e + 1's begin
    std::vector<IdRange> levels_;
    std::vector<std::uint8_t> kinds_;  // a FileKind, or kFolder
};

}  // namespace plotmere::query
