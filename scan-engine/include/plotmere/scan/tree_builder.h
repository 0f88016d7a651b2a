#pragma once
// Building a Tree (node.h): the scan builds its trees with this, and so can anything that makes
// a tree from elsewhere, such as the import of a saved scan or a test.
//
// The work, in any order that keeps these rules:
// - add_root() once: the root entry, named with the scan root's path as given.
// - add_children() once per folder: its children, one per name, in the order given. Readers
//   expect path order, which for siblings is the byte order of their names; the builder keeps
//   whatever order it is given. A reader that only learns a folder's children one by one (a
//   streaming import) can make the block first with add_entries() and attach() it to its
//   folder later, so children can be made before their parent.
// - The setters of each entry (MutableNode). New entries have the defaults: File, readable,
//   complete, included, not partial, no identity, sizes 0, totals equal to their own sizes.
// - finish(), which hands the tree over; the builder is then empty.
//
// Totals: until set_totals() is called, an entry's totals are its own sizes (0 blocks for a
// duplicate link), as a reduction gives an entry without children. Call set_totals() after an
// entry's own sizes and duplicate-link flag, as the reduction does; a folder's totals must be
// set once its children are in.
//
// Threads: add_entries(), add_children(), attach() and the setters may run on several threads
// at once, provided no two threads work on the same entry at the same time. finish() runs
// after all of them. Reading an entry while another thread changes that same entry is a race.
//
// Limits: names of up to 2^32 - 1 bytes, up to 2^32 - 1 children per folder and 2^32 - 2
// folders with children per tree, no child block larger than 4 GiB; beyond them the builder
// throws std::length_error, as a container does.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "plotmere/scan/node.h"

namespace plotmere::scan {

class MutableChildren;

// An entry of a tree being built: readable like a Node, and changeable.
class MutableNode : public Node {
public:
    MutableChildren mutable_children() const;

    void set_identity(std::optional<FileIdentity> identity) const;
    void set_own_size(std::uint64_t bytes, std::uint64_t blocks) const {
        record()->own_bytes = bytes;
        if (blocks < detail::NodeRecord::kWide32) {
            record()->own_blocks = static_cast<std::uint32_t>(blocks);
        } else {
            set_wide_own_blocks(blocks);
        }
    }
    // All four totals at once (see the header comment for when).
    void set_totals(std::uint64_t total_bytes, std::uint64_t total_blocks, std::uint64_t included_bytes,
                    std::uint64_t included_blocks) const;
    void set_entry_type(EntryType type) const {
        detail::NodeRecord* r = record();
        r->bits = static_cast<std::uint16_t>((r->bits & ~detail::NodeRecord::kTypeMask) |
                                             static_cast<std::uint16_t>(type));
    }
    void set_readable(bool value) const { set_bit(detail::NodeRecord::kUnreadable, !value); }
    void set_complete(bool value) const { set_bit(detail::NodeRecord::kIncomplete, !value); }
    void set_symlink(bool value) const { set_bit(detail::NodeRecord::kSymlink, value); }
    void set_skipped_mount(bool value) const { set_bit(detail::NodeRecord::kSkippedMount, value); }
    void set_duplicate_link(bool value) const { set_bit(detail::NodeRecord::kDuplicateLink, value); }
    void set_included(bool value) const { set_bit(detail::NodeRecord::kExcluded, !value); }
    void set_partial(bool value) const;

private:
    friend class MutableChildren;
    friend class TreeBuilder;
    MutableNode(detail::TreeStore* store, detail::NodeRecord* record) noexcept : Node(store, record) {}
    detail::TreeStore* store() const noexcept { return const_cast<detail::TreeStore*>(store_); }
    detail::NodeRecord* record() const noexcept { return const_cast<detail::NodeRecord*>(record_); }
    void set_wide_own_blocks(std::uint64_t blocks) const;
    void set_bit(std::uint16_t bit, bool value) const noexcept {
        detail::NodeRecord* r = record();
        r->bits = static_cast<std::uint16_t>(value ? (r->bits | bit) : (r->bits & ~bit));
    }
};

// A block of sibling entries being built.
class MutableChildren {
public:
    MutableChildren() = default;
    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    // `index` must be below size().
    MutableNode operator[](std::size_t index) const noexcept { return MutableNode(store_, first_ + index); }
    Children view() const noexcept { return Children(store_, first_, count_); }

private:
    friend class MutableNode;
    friend class TreeBuilder;
    MutableChildren(detail::TreeStore* store, detail::NodeRecord* first, std::size_t count) noexcept
        : store_(store), first_(first), count_(count) {}
    detail::TreeStore* store_ = nullptr;
    detail::NodeRecord* first_ = nullptr;
    std::size_t count_ = 0;
};

class TreeBuilder {
public:
    TreeBuilder();
    ~TreeBuilder();
    TreeBuilder(TreeBuilder&&) noexcept;
    TreeBuilder& operator=(TreeBuilder&&) noexcept;
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;

    // The root entry. Throws std::logic_error when the tree already has one.
    MutableNode add_root(std::string_view name);

    // Gives `folder` one new entry per name, in this order. Throws std::logic_error when the
    // folder already has children. No names: nothing changes.
    MutableChildren add_children(MutableNode folder, std::span<const std::string_view> names) {
        MutableChildren block = add_entries(names);
        attach(folder, block);
        return block;
    }
    // The same with the names given by `name_at(i)` for i in [0, count); each is read twice.
    template <class NameAt>
    MutableChildren add_children(MutableNode folder, std::size_t count, const NameAt& name_at) {
        MutableChildren block = add_entries(count, name_at);
        attach(folder, block);
        return block;
    }

    // New entries that belong to no folder yet, for attach().
    MutableChildren add_entries(std::span<const std::string_view> names) {
        return add_entries(names.size(), [&names](std::size_t i) { return names[i]; });
    }
    template <class NameAt>
    MutableChildren add_entries(std::size_t count, const NameAt& name_at) {
        return add_named(
            count,
            [](const void* context, std::size_t i) { return (*static_cast<const NameAt*>(context))(i); },
            &name_at);
    }
    // Makes `children` (from add_entries, not attached elsewhere) the children of `folder`.
    // Throws std::logic_error when the folder already has children.
    void attach(MutableNode folder, MutableChildren children);

    // The finished tree. Throws std::logic_error when no root was added.
    Tree finish() &&;

    // What the entries added so far hold, as Tree::memory_bytes() counts it.
    std::uint64_t memory_bytes() const;

private:
    using NameSource = std::string_view (*)(const void* context, std::size_t index);
    MutableChildren add_named(std::size_t count, NameSource names, const void* context);

    std::unique_ptr<detail::TreeStore> store_;
};

}  // namespace plotmere::scan
