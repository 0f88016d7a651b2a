#pragma once
// What changed between a baseline tree (an earlier scan, or any scan file) and today's tree,
// the snapshot a SnapshotIndex numbers.
//
// Entries are matched by their path from the root, names compared as bytes; the roots match
// whatever their paths. An entry whose type changed between folder and anything else (the
// root included) is new today, and the baseline's entry is gone, with everything below it.
// Sizes then and now are exactly what each tree holds for the entry in each measure (a
// hard-linked file counted once in the allocated measure, as each scan counted it), so a
// folder's change is exact.
//
// Memory follows today's tree: two sizes and a flag per EntryId (17 bytes), plus a small record
// per gone entry with its name. The baseline tree is not kept. Both measures are compared at
// once, so a comparison answers in either.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotmere/query/snapshot_index.h"
#include "plotmere/scan/node.h"

namespace plotmere::compare {

enum class Status : std::uint8_t { Same, Grown, Shrunk, New, Gone };

// "grown", "shrunk", "same", "new" or "gone".
const char* status_name(Status status);

// One entry's change in one measure.
struct Change {
    Status status = Status::Same;
    std::optional<std::uint64_t> then;  // none for a new entry
    std::optional<std::uint64_t> now;   // none for a gone entry
    // now − then as magnitude and sign (now for a new entry, then for a gone one).
    std::uint64_t magnitude = 0;
    bool negative = false;
    // now − then, clamped to the range of a signed 64-bit number.
    std::int64_t signed_change() const;
};

// "+3.2 GiB", "−512.0 MiB" (U+2212), "no change" for no change; "new" for a new entry.
std::string change_text(const Change& change);
// The same for a difference that is not one entry's: never "new".
std::string difference_text(std::uint64_t magnitude, bool negative);

// An entry of the baseline with no counterpart today.
struct GoneEntry {
    static constexpr std::uint32_t kNoParent = 0xFFFFFFFF;
    std::string name;
    std::uint64_t allocated = 0;
    std::uint64_t apparent = 0;
    bool folder = false;
    // The baseline root replaced by a root of another type: its path is today's root's path.
    bool replaces_root = false;
    // Today's entry its path lies below (the root for the old root's own replacement), and the
    // gone entry that holds it (kNoParent when `anchor` holds it directly).
    query::EntryId anchor = 0;
    std::uint32_t parent = kNoParent;
    std::uint32_t depth = 0;  // steps below today's root

    std::uint64_t size(bool apparent_measure) const { return apparent_measure ? apparent : allocated; }
};

struct Summary {
    std::uint64_t then = 0;  // the roots' sizes
    std::uint64_t now = 0;
    std::uint64_t changed = 0;  // entries grown, shrunk, new or gone
    std::uint64_t added = 0;    // entries new
    std::uint64_t gone = 0;     // entries gone
};

class Comparison {
public:
    // Compares the tree `index` numbers with the tree below `baseline`, in parallel over
    // folders. The index's tree must outlive nothing here: only numbers and names are kept.
    // Allocation failures throw std::bad_alloc.
    static Comparison build(const query::SnapshotIndex& index, scan::Node baseline);

    // How the entry `id` of today's tree changed, in a measure.
    Change change(const query::SnapshotIndex& index, query::EntryId id, bool apparent) const;
    Change gone_change(std::size_t gone, bool apparent) const;
    const std::vector<GoneEntry>& gone() const { return gone_; }
    // Where the gone entry would be under today's root.
    std::string gone_path(const query::SnapshotIndex& index, std::size_t gone) const;
    // Appends gone_path() to `out`, in time linear in the path's length.
    void append_gone_path(std::string& out, const query::SnapshotIndex& index, std::size_t gone) const;
    const Summary& summary(bool apparent) const { return summaries_[apparent ? 1 : 0]; }
    // The number of today's entries compared (the index's size).
    std::size_t size() const { return matched_.size(); }

private:
    Comparison() = default;
    std::vector<std::uint64_t> then_allocated_;
    std::vector<std::uint64_t> then_apparent_;
    std::vector<std::uint8_t> matched_;  // 1: the entry existed then with the same type
    std::vector<GoneEntry> gone_;
    Summary summaries_[2];
};

// One row of a list of changes: an entry of today's tree (`id`) or a gone one (`gone`).
struct RankedChange {
    std::uint64_t magnitude = 0;
    std::uint32_t depth = 0;
    bool is_gone = false;
    std::uint32_t ref = 0;  // the EntryId, or the index into Comparison::gone()
};

struct ChangeList {
    std::vector<RankedChange> rows;  // largest first
    std::uint64_t changed = 0;       // every change in the range asked for
};

// The changes below `folder` (and of `folder` itself when `with_folder`: gone entries in its
// place included), in a measure: entries that grew, shrank, are new or are gone, at any depth,
// largest absolute change first; equal changes shallower first, then by path bytes (a gone
// entry before a new one at the same path, whose type changed). At most
// `limit` rows; every one without a limit.
ChangeList ranked_changes(const Comparison& comparison, const query::SnapshotIndex& index,
                          query::EntryId folder, bool apparent, std::optional<std::size_t> limit,
                          bool with_folder = false);

// The path of a row.
std::string row_path(const Comparison& comparison, const query::SnapshotIndex& index,
                     const RankedChange& row);
// Appends the path of a row to `out`.
void append_row_path(std::string& out, const Comparison& comparison, const query::SnapshotIndex& index,
                     const RankedChange& row);

}  // namespace plotmere::compare
