/*
 * Compares today's indexed snapshot with a baseline tree by walking both in step, one folder level
 * at a time. Matcher pairs the children of each matched pair of folders by name, stores the
 * baseline's two sizes per today entry id in arrays owned by the Comparison, and collects the
 * folders to descend into next and the baseline subtrees with no counterpart. Per-worker Local
 * buffers are merged after every level. The gone tops are then sorted and flattened by expand_gone
 * into a depth-first list with parent links. change and gone_change derive a status, an unsigned
 * magnitude and a sign from these arrays, and append_gone_path rebuilds a gone entry's path from
 * its parent chain and its anchor.
 */
#include "plotmere/compare/comparison.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_reduce.h>

#include <algorithm>
#include <limits>
#include <numeric>

#include "entry_depth.h"
#include "plotmere/map/layout.h"

namespace plotmere::compare {
namespace {

// A folder of today's tree and the baseline's folder at the same path.
struct FolderPair {
    // Id of the folder in today's index; its children form one contiguous id range.
    query::EntryId now;
    scan::Node then;
};

// The top of a gone subtree, before the subtrees are expanded.
struct GoneTop {
    // The baseline entry that has no counterpart today; its whole subtree is gone with it.
    scan::Node node;
    // Today's entry it sat under, or 0 when it replaces the root; each entry expanded below it
    // carries this same anchor.
    query::EntryId anchor;
    // True only for the baseline root when today's root differs from it in being a folder or not.
    bool replaces_root;
};

// One worker's output for one level: folder pairs to match at the next level, and gone tops.
// Cleared after each merge, with its capacity kept.
struct Local {
    std::vector<FolderPair> next;
    std::vector<GoneTop> gone;
};

// Positions of a folder's children in byte order of their names: none when they already are
// (every tree a scan makes), else a sorted permutation (a scan file keeps its writer's order).
template <class NameAt>
std::vector<std::uint32_t> order_if_unsorted(std::size_t count, const NameAt& name_at) {
    // Equal neighbours count as sorted, and the loop stops at the first pair out of order.
    bool sorted = true;
    for (std::size_t k = 1; k < count && sorted; ++k) {
        sorted = !(name_at(k) < name_at(k - 1));
    }
    if (sorted) {
        return {};
    }
    // A stable sort keeps children with equal names in their stored order. For example, names "b",
    // "a", "c" give the order {1, 0, 2}.
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return name_at(a) < name_at(b); });
    return order;
}

class Matcher {
public:
    // Writes into the Comparison's arrays from several workers at once. Each id is written at most
    // once, because every today folder is matched at most once and each child is paired with at
    // most one baseline child.
    Matcher(const query::SnapshotIndex& index, std::vector<std::uint64_t>& allocated,
            std::vector<std::uint64_t>& apparent, std::vector<std::uint8_t>& matched)
        : index_(index), allocated_(allocated), apparent_(apparent), matched_(matched) {}

    // Index 0 of size() is the allocated size and index 1 the apparent size, the same convention
    // the summaries use.
    void keep(query::EntryId id, const scan::Node& then) {
        allocated_[id] = then.size(false);
        apparent_[id] = then.size(true);
        matched_[id] = 1;
    }

    // Merges the children of one pair of folders, both in name order.
    void match(const FolderPair& pair, Local& local) {
        // Today's children are read through their ids, and the baseline's through its Children
        // view. Each side gets a permutation only when it is out of name order.
        const query::IdRange kids = index_.children(pair.now);
        const scan::Children then_kids = pair.then.children();
        const auto now_name = [&](std::size_t k) {
            return index_.node(kids.begin + static_cast<query::EntryId>(k)).name();
        };
        const auto then_name = [&](std::size_t k) { return then_kids[k].name(); };
        const std::vector<std::uint32_t> now_order = order_if_unsorted(kids.size(), now_name);
        const std::vector<std::uint32_t> then_order = order_if_unsorted(then_kids.size(), then_name);
        // Map the k-th position in name order to a position in the stored order. An empty
        // permutation means the identity.
        const auto now_at = [&](std::size_t k) {
            return static_cast<std::size_t>(now_order.empty() ? k : now_order[k]);
        };
        const auto then_at = [&](std::size_t k) {
            return static_cast<std::size_t>(then_order.empty() ? k : then_order[k]);
        };
        // A merge of two sorted lists. Equal names are paired. A smaller name today is new, so
        // nothing is recorded and matched_ stays 0. A smaller baseline name is gone, anchored at
        // today's folder. Example: today {a, c}, baseline {a, b}: a pairs, b goes gone, and c is
        // left new.
        std::size_t i = 0, j = 0;
        while (i < kids.size() && j < then_kids.size()) {
            const query::EntryId id = kids.begin + static_cast<query::EntryId>(now_at(i));
            const scan::Node now = index_.node(id);
            const scan::Node then = then_kids[then_at(j)];
            const int order = now.name().compare(then.name());
            if (order < 0) {
                ++i;  // new: the default
            } else if (order > 0) {
                local.gone.push_back(GoneTop{then, pair.now, false});
                ++j;
            } else {
                pair_up(id, now, then, pair.now, local);
                ++i;
                ++j;
            }
        }
        // Baseline children left over after today's run out are gone. Today's leftovers need
        // nothing, since unmatched already means new.
        for (; j < then_kids.size(); ++j) {
            local.gone.push_back(GoneTop{then_kids[then_at(j)], pair.now, false});
        }
    }

    // A folder that became a file, or the reverse, is not paired. The baseline entry is recorded
    // as gone and today's stays unmatched, so it reads as new and both show.
    void pair_up(query::EntryId id, const scan::Node& now, const scan::Node& then, query::EntryId parent,
                 Local& local) {
        if (now.is_dir() != then.is_dir()) {
            local.gone.push_back(GoneTop{then, parent, false});
            return;
        }
        keep(id, then);
        // Only a baseline folder with children can pair anything further. Under an empty one,
        // every child today stays new.
        if (then.is_dir() && !then.children().empty()) {
            local.next.push_back(FolderPair{id, then});
        }
    }

private:
    const query::SnapshotIndex& index_;
    std::vector<std::uint64_t>& allocated_;
    std::vector<std::uint64_t>& apparent_;
    std::vector<std::uint8_t>& matched_;
};

// Copies the name and both sizes, so the entry outlives the baseline tree it came from.
GoneEntry gone_entry(const scan::Node& node, query::EntryId anchor, std::uint32_t parent,
                     std::uint32_t depth) {
    GoneEntry entry;
    entry.name.assign(node.name());
    entry.allocated = node.size(false);
    entry.apparent = node.size(true);
    entry.folder = node.is_dir();
    entry.anchor = anchor;
    entry.parent = parent;
    entry.depth = depth;
    return entry;
}

// Each gone subtree, its top first, depth first below it, with the links to its parents.
void expand_gone(const std::vector<GoneTop>& tops, const query::SnapshotIndex& index,
                 std::vector<GoneEntry>& out) {
    // A baseline node still to emit, and the index in `out` of the entry it hangs under.
    struct Pending {
        scan::Node node;
        std::uint32_t parent;
    };
    std::vector<Pending> stack;
    // Pushed in reverse so they pop in their stored order, giving a preorder walk.
    const auto push_children = [&](const scan::Node& node, std::uint32_t at) {
        const scan::Children kids = node.children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            stack.push_back(Pending{*it, at});
        }
    };
    for (const GoneTop& top : tops) {
        // Parent links are absolute indices in `out`, shared across all tops.
        const auto top_index = static_cast<std::uint32_t>(out.size());
        // A top sits directly under its anchor, hence the anchor's depth plus one. The replaced
        // root lies at depth 0.
        const std::uint32_t depth = top.replaces_root ? 0 : detail::depth_of(index, top.anchor) + 1;
        out.push_back(gone_entry(top.node, top.anchor, GoneEntry::kNoParent, depth));
        out.back().replaces_root = top.replaces_root;
        push_children(top.node, top_index);
        while (!stack.empty()) {
            const Pending pending = stack.back();
            stack.pop_back();
            const auto at = static_cast<std::uint32_t>(out.size());
            // The parent's depth is read before the push, and each descendant keeps the top's
            // anchor.
            out.push_back(
                gone_entry(pending.node, top.anchor, pending.parent, out[pending.parent].depth + 1));
            push_children(pending.node, at);
        }
    }
}

}  // namespace

// Same breaks out of the switch, so any value the switch does not name also yields "same".
const char* status_name(Status status) {
    switch (status) {
        case Status::Grown:
            return "grown";
        case Status::Shrunk:
            return "shrunk";
        case Status::New:
            return "new";
        case Status::Gone:
            return "gone";
        case Status::Same:
            break;
    }
    return "same";
}

// Clamps to the int64 range. A positive magnitude above INT64_MAX becomes INT64_MAX. A negative
// magnitude above INT64_MAX becomes INT64_MIN; for example, magnitude 2^63 gives -2^63 exactly.
std::int64_t Change::signed_change() const {
    constexpr std::uint64_t kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        return static_cast<std::int64_t>(std::min(magnitude, kMost));
    }
    return magnitude > kMost ? std::numeric_limits<std::int64_t>::min()
                             : -static_cast<std::int64_t>(magnitude);
}

// Zero prints "no change" whatever the sign. Otherwise the text is a U+2212 minus sign or a plus,
// followed by the size label.
std::string difference_text(std::uint64_t magnitude, bool negative) {
    if (magnitude == 0) {
        return "no change";
    }
    return (negative ? "\u2212" : "+") + map::size_label(magnitude);
}

// A new entry reads "new" rather than its size with a plus.
std::string change_text(const Change& change) {
    return change.status == Status::New ? std::string("new")
                                        : difference_text(change.magnitude, change.negative);
}

Comparison Comparison::build(const query::SnapshotIndex& index, scan::Node baseline) {
    Comparison out;
    const std::size_t count = index.size();
    // Indexed by EntryId; a 0 in matched_ means the entry had no baseline counterpart.
    out.then_allocated_.assign(count, 0);
    out.then_apparent_.assign(count, 0);
    out.matched_.assign(count, 0);
    Matcher matcher(index, out.then_allocated_, out.then_apparent_, out.matched_);

    std::vector<GoneTop> gone_tops;
    std::vector<FolderPair> frontier;
    const scan::Node root = index.node(0);
    // If the roots differ in being a folder, the whole baseline is one gone top, and every entry
    // today stays new.
    if (root.is_dir() != baseline.is_dir()) {
        gone_tops.push_back(GoneTop{baseline, 0, true});
    } else {
        matcher.keep(0, baseline);
        if (baseline.is_dir() && !baseline.children().empty()) {
            frontier.push_back(FolderPair{0, baseline});
        }
    }
    // One level of folders at a time: no recursion, so no depth of tree can exhaust a stack,
    // and every level's folders are shared among the workers.
    tbb::enumerable_thread_specific<Local> locals;
    while (!frontier.empty()) {
        // Each folder pair of the level is matched independently; results go to the calling
        // worker's Local.
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, frontier.size()),
                          [&](const tbb::blocked_range<std::size_t>& part) {
                              Local& local = locals.local();
                              for (std::size_t k = part.begin(); k != part.end(); ++k) {
                                  matcher.match(frontier[k], local);
                              }
                          });
        // Merging follows the thread-local storage's order, not the frontier's, so gone_tops is
        // sorted afterwards.
        frontier.clear();
        for (Local& local : locals) {
            frontier.insert(frontier.end(), local.next.begin(), local.next.end());
            gone_tops.insert(gone_tops.end(), local.gone.begin(), local.gone.end());
            local.next.clear();
            local.gone.clear();
        }
    }
    // Gone subtrees in a fixed order, whatever the workers' timing.
    std::sort(gone_tops.begin(), gone_tops.end(), [](const GoneTop& a, const GoneTop& b) {
        // Ordered by anchor id, then by name.
        return a.anchor != b.anchor ? a.anchor < b.anchor : a.node.name() < b.node.name();
    });
    expand_gone(gone_tops, index, out.gone_);

    // changed[0] counts allocated sizes and changed[1] apparent sizes; added counts unmatched
    // entries.
    struct Counts {
        std::uint64_t changed[2] = {0, 0};
        std::uint64_t added = 0;
    };
    // Each chunk of 4096 ids is counted on its own, then the counts are summed. An unmatched entry
    // counts only as added.
    const Counts counts = tbb::parallel_reduce(
        tbb::blocked_range<query::EntryId>(0, static_cast<query::EntryId>(count), 4096), Counts{},
        [&](const tbb::blocked_range<query::EntryId>& part, Counts sum) {
            for (query::EntryId id = part.begin(); id != part.end(); ++id) {
                if (!out.matched_[id]) {
                    ++sum.added;
                    continue;
                }
                const scan::Node node = index.node(id);
                // A matched entry counts as changed separately in each measure, so it can differ
                // in one measure only.
                sum.changed[0] += node.size(false) != out.then_allocated_[id] ? 1 : 0;
                sum.changed[1] += node.size(true) != out.then_apparent_[id] ? 1 : 0;
            }
            return sum;
        },
        [](Counts a, const Counts& b) {
            a.changed[0] += b.changed[0];
            a.changed[1] += b.changed[1];
            a.added += b.added;
            return a;
        });
    // changed adds every gone entry, not just the tops. For example, 3 sizes differing, 2 new
    // entries and one gone folder holding 4 entries give 3 + 2 + 5 = 10.
    for (const bool apparent : {false, true}) {
        Summary& summary = out.summaries_[apparent ? 1 : 0];
        summary.then = baseline.size(apparent);
        summary.now = root.size(apparent);
        summary.added = counts.added;
        summary.gone = out.gone_.size();
        summary.changed = counts.changed[apparent ? 1 : 0] + counts.added + summary.gone;
    }
    return out;
}

// Looks up today's size in the index and the baseline's in the arrays filled by build.
Change Comparison::change(const query::SnapshotIndex& index, query::EntryId id, bool apparent) const {
    Change out;
    const std::uint64_t now = index.node(id).size(apparent);
    out.now = now;
    // A new entry's magnitude is its whole size today; `then` is not set.
    if (!matched_[id]) {
        out.status = Status::New;
        out.magnitude = now;
        return out;
    }
    const std::uint64_t then = apparent ? then_apparent_[id] : then_allocated_[id];
    out.then = then;
    // Example: now 10 and then 25 give negative, magnitude 15, Shrunk.
    out.negative = now < then;
    out.magnitude = out.negative ? then - now : now - then;
    out.status = now == then ? Status::Same : (out.negative ? Status::Shrunk : Status::Grown);
    return out;
}

// A gone entry's magnitude is its baseline size. It counts as negative only when that size is
// nonzero, so a gone empty file reads as "no change".
Change Comparison::gone_change(std::size_t gone, bool apparent) const {
    Change out;
    out.status = Status::Gone;
    out.then = gone_[gone].size(apparent);
    out.magnitude = *out.then;
    out.negative = out.magnitude != 0;
    return out;
}

std::string Comparison::gone_path(const query::SnapshotIndex& index, std::size_t gone) const {
    std::string path;
    append_gone_path(path, index, gone);
    return path;
}

// Walks the parent links up to the top, then appends the anchor's path today and the collected
// names top-down.
void Comparison::append_gone_path(std::string& out, const query::SnapshotIndex& index,
                                  std::size_t gone) const {
    // Kept from call to call: the names from the gone entry up to the first one still there.
    thread_local std::vector<const std::string*> names;
    names.clear();
    std::size_t at = gone;
    while (true) {
        const GoneEntry& entry = gone_[at];
        if (entry.replaces_root && entry.parent == GoneEntry::kNoParent) {
            break;  // the old root itself: today's root's path
        }
        names.push_back(&entry.name);
        // The top is reached; its anchor is the deepest entry still present today.
        if (entry.parent == GoneEntry::kNoParent) {
            break;
        }
        at = entry.parent;
    }
    // Appended in place, so a path costs its own length, not its length once per component.
    const std::size_t start = out.size();
    // `at` is now the top, so its anchor gives today's part of the path. For a replaced root, that
    // anchor is 0, today's root.
    index.append_path(out, gone_[at].anchor);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        // A separator goes in only after text already appended by this call, and never after a
        // trailing '/', so a root path of "/" is not doubled.
        if (out.size() > start && out.back() != '/') {
            out.push_back('/');
        }
        out.append(**it);
    }
}

}  // namespace plotmere::compare
