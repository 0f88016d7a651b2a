/*
 * Copies a walked tree into a new one, keeping only measured entries and adding their totals up
 * again bottom-up. Copier::run walks the source depth-first with an explicit stack of Frames. open
 * stacks each folder with children and builds the child block of its measured ones, and copy_own
 * copies each child's own fields. When all of a frame's kept children are done, close sets its
 * totals from its Sums, which are then folded into the parent frame. Entries without children are
 * totalled by finish_leaf, whose two identity sets give a multiply-linked file's blocks only to
 * its first link met, separately for whole and included totals.
 */
#include "partial_tree.h"

#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "plotmere/scan/saturating.h"
#include "plotmere/scan/tree_builder.h"

namespace plotmere::scan::detail {
namespace {

// An entry a stopped walk made room for but never measured: measuring gives every entry an
// identity or makes it unreadable.
bool measured(const Node& node) {
    // Unreadable entries count as measured even though they carry no identity.
    return !node.readable() || node.identity().has_value();
}

void copy_own(const Node& from, const MutableNode& to) {
    to.set_identity(from.identity());
    to.set_own_size(from.own_bytes(), from.own_blocks());
    to.set_entry_type(from.entry_type());
    to.set_readable(from.readable());
    to.set_complete(from.complete());
    to.set_symlink(from.symlink());
    to.set_skipped_mount(from.skipped_mount());
    to.set_included(from.included());
}

struct Sums {
    std::uint64_t bytes = 0;
    std::uint64_t blocks = 0;
    std::uint64_t included_bytes = 0;
    std::uint64_t included_blocks = 0;
    bool complete = true;
    bool partial = false;

    // Sums stop at the largest 64-bit value instead of wrapping.
    void add(const Node& child) {
        bytes = saturating_add(bytes, child.total_bytes());
        blocks = saturating_add(blocks, child.total_blocks());
        included_bytes = saturating_add(included_bytes, child.included_bytes());
        included_blocks = saturating_add(included_blocks, child.included_blocks());
        complete = complete && child.complete();
        partial = partial || child.partial();
    }
};

struct Frame {
    Node from;
    MutableNode to;
    bool counted;  // it and every folder above it are included
    // Indices into from.children() of the measured children, in their original order; children[k]
    // is the copy of kept[k].
    std::vector<std::uint32_t> kept;
    MutableChildren children;
    // Position in kept of the next child to copy.
    std::size_t next = 0;
    Sums sums;
};

using IdentityKey = std::pair<std::uint64_t, std::uint64_t>;
struct IdentityHash {
    std::size_t operator()(const IdentityKey& key) const noexcept {
        // Mixes device and inode so that equal inodes on different devices land in different
        // buckets.
        return std::hash<std::uint64_t>()(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
    }
};

class Copier {
public:
    Tree run(const Tree& walked) {
        const Node root = walked.root();
        const MutableNode to = builder_.add_root(root.name());
        copy_own(root, to);
        // A root without children is finished as a leaf and the tree is complete at once.
        if (!open(root, to, true)) {
            finish_leaf(root, to, true);
            return std::move(builder_).finish();
        }
        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            if (frame.next == frame.kept.size()) {
                close(frame);
                // The frame is moved out before the pop so that done.to can still be added to the
                // new top frame.
                Frame done = std::move(stack_.back());
                stack_.pop_back();
                if (!stack_.empty()) {
                    // The root frame has no parent; its totals are final as close set them.
                    stack_.back().sums.add(done.to);
                }
                continue;
            }
            const std::size_t k = frame.next++;
            const Node from = frame.from.children()[frame.kept[k]];
            const MutableNode child = frame.children[k];
            copy_own(from, child);
            // A child counts in the included totals only when it and every folder above it are
            // included.
            const bool counted = frame.counted && from.included();
            if (!open(from, child, counted)) {
                finish_leaf(from, child, counted);
                // No frame was pushed, so the back is still this child's parent. A child that did
                // open adds its sums later, when its own frame closes.
                stack_.back().sums.add(child);
            }
        }
        return std::move(builder_).finish();
    }

private:
    // Makes the measured children of a folder that has any and stacks it; false otherwise.
    bool open(const Node& from, const MutableNode& to, bool counted) {
        const Children children = from.children();
        // Files and empty folders have no children and are finished as leaves by the caller.
        if (children.empty()) {
            return false;
        }
        Frame frame{from, to, counted, {}, {}, 0, {}};
        for (std::uint32_t i = 0; i < children.size(); ++i) {
            if (measured(children[i])) {
                frame.kept.push_back(i);
            } else {
                // Dropping an unmeasured child marks the folder partial.
                frame.sums.partial = true;
            }
        }
        // A folder whose children were all unmeasured gets no child block but is still stacked, so
        // close gives it its own sizes and the partial mark.
        if (!frame.kept.empty()) {
            const auto& kept = frame.kept;
            frame.children = builder_.add_children(to, kept.size(),
                                                   [&](std::size_t i) { return children[kept[i]].name(); });
        }
        stack_.push_back(std::move(frame));
        return true;
    }

    void close(const Frame& frame) {
        const Node& from = frame.from;
        const Sums& sums = frame.sums;
        const std::uint64_t own_blocks = from.own_blocks();
        // Included totals are 0 for a folder outside the included part of the tree.
        frame.to.set_totals(saturating_add(from.own_bytes(), sums.bytes),
                            saturating_add(own_blocks, sums.blocks),
                            frame.counted ? saturating_add(from.own_bytes(), sums.included_bytes) : 0,
                            frame.counted ? saturating_add(own_blocks, sums.included_blocks) : 0);
        frame.to.set_complete(from.complete() && sums.complete);
        if (from.partial() || sums.partial) {
            frame.to.set_partial(true);
        }
    }

    // An entry without measured children: a file's blocks count at the first link met.
    void finish_leaf(const Node& from, const MutableNode& to, bool counted) {
        const std::uint64_t bytes = from.own_bytes();
        const std::uint64_t blocks = from.own_blocks();
        bool later = false;
        bool later_included = false;
        if (linked_more_than_once(from)) {
            const FileIdentity id = *from.identity();
            const IdentityKey key{id.device, id.inode};
            // A failed insert means an earlier link of the same file was already met, so this one
            // is a later link.
            later = !counted_total_.insert(key).second;
            // The included set is kept apart: when the first link met lies in an ignored folder,
            // the first included link still keeps the included blocks.
            later_included = counted && !counted_included_.insert(key).second;
        }
        to.set_duplicate_link(later);
        // Bytes always count in full; only a later link gives up its blocks.
        to.set_totals(bytes, later ? 0 : blocks, counted ? bytes : 0,
                      counted && !later_included ? blocks : 0);
        if (from.partial()) {
            to.set_partial(true);
        }
    }

    TreeBuilder builder_;
    std::vector<Frame> stack_;
    std::unordered_set<IdentityKey, IdentityHash> counted_total_;
    std::unordered_set<IdentityKey, IdentityHash> counted_included_;
};

}  // namespace

// A fresh Copier per call, so identity sets and stack start empty.
Tree keep_measured(const Tree& walked) {
    return Copier().run(walked);
}

}  // namespace plotmere::scan::detail
