#pragma once
// The measured tree a scan produces, and how it is stored.
//
// A Tree owns every entry of one scan; a Node is a small read-only handle on one entry of a
// tree (two pointers, copied by value), valid while its tree lives, moves of the tree included.
// A finished tree is never modified again, so it can be shared read-only between threads.
// Trees are built by the scan or, from outside it, by a TreeBuilder (tree_builder.h).
//
// Memory matters here: a million entries should cost about fifty bytes each. The layout:
//
// - Entry record, 32 bytes (detail::NodeRecord): inode, own bytes, own blocks (32 bits), link
//   count (16 bits), a 16-bit word of type, flags and device slot, the distance to the entry's
//   name and the index of its folder record. The record keeps no full path: the root's name is
//   the scan root exactly as given, every other entry's name is its last component, and
//   join_path() rebuilds a child's path from its parent's as a reader walks down.
// - Child block: the children of one folder are one contiguous array of records in path order,
//   followed by their names (a one-byte length, or 0xFF and a four-byte length, then the bytes).
//   A record finds its name at a 32-bit distance from itself, inside its own block. Blocks are
//   carved from large chunks, so a tree costs a few allocations, not one per folder or entry.
// - Folder record, 32 bytes, only for entries with children: where the child block starts, how
//   many children it holds, and the entry's totals once they are set.
// - Rare values live in a side table instead of widening every record: own blocks of 2^32 - 1
//   or more, link counts of 65535 or more, devices beyond the fifteen a tree numbers in its
//   record bits, and totals that follow neither rule below.
// - Totals: until set (the scan's reduction sets them), an entry's totals are its own sizes,
//   with 0 blocks for a duplicate link, which is exactly what the reduction gives an entry
//   without children; so a file's totals cost nothing. Included totals are either equal to the
//   totals (the usual case), zero (an entry below an ignored one), or kept in the side table.
//
// Invariants of a tree: every entry but the root lies in exactly one child block; a child block
// belongs to exactly one folder record; the root has no parent; names and records never move
// until the tree is destroyed. Siblings are in path order (the byte order of their names) in
// every tree the scan makes; a builder keeps the order it is given, so a builder's caller keeps
// that order too.
//
// Building, from outside the scan (the details, thread rules and limits are in tree_builder.h):
//
//     TreeBuilder builder;
//     MutableNode root = builder.add_root("/data");           // once, the scan root as given
//     root.set_entry_type(EntryType::Dir);
//     MutableChildren kids = builder.add_children(root, names);  // once per folder, in order
//     kids[0].set_own_size(bytes, blocks);                      // and the other setters
//     kids[0].set_totals(total_bytes, total_blocks, included_bytes, included_blocks);
//     Tree tree = std::move(builder).finish();
//
// A reader that meets children before their folder makes their block with add_entries() and
// attach()es it later. Until set_totals() is called an entry's totals are its own sizes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plotmere/scan/saturating.h"

namespace plotmere::scan {

enum class EntryType : std::uint8_t {
    File = 0,  // a regular file, or a symbolic link itself (never its target)
    Dir = 1,
    Special = 2,  // device nodes, sockets, FIFOs
    Unknown = 3,  // metadata could not be read
};

// "File", "Dir", "Special" or "Unknown".
std::string_view to_string(EntryType type);

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The parent's path joined with one entry name: "/" + "a" gives "/a", "r" + "a" and "r/" + "a"
// give "r/a", "" + "a" gives "a".
std::string join_path(std::string_view parent, std::string_view name);

namespace detail {

class TreeStore;

// One entry. A zero-filled record is an entry with the defaults (File, readable, complete,
// included, no identity, sizes 0): the flags that default to true are stored inverted.
struct NodeRecord {
    std::uint64_t inode;
    std::uint64_t own_bytes;
    std::uint32_t name;        // bytes from this record to its name's length prefix
    std::uint32_t folder;      // 1 + index of its folder record; 0 when it has no children
    std::uint32_t own_blocks;  // kWide32: the side table holds the value
    std::uint16_t links;       // kWide16: the side table holds the value
    std::uint16_t bits;

    static constexpr std::uint32_t kWide32 = 0xFFFFFFFF;
    static constexpr std::uint16_t kWide16 = 0xFFFF;

    static constexpr std::uint16_t kTypeMask = 0x3;  // EntryType
    static constexpr std::uint16_t kHasIdentity = 1 << 2;
    static constexpr std::uint16_t kUnreadable = 1 << 3;
    static constexpr std::uint16_t kIncomplete = 1 << 4;
    static constexpr std::uint16_t kSymlink = 1 << 5;
    static constexpr std::uint16_t kSkippedMount = 1 << 6;
    static constexpr std::uint16_t kDuplicateLink = 1 << 7;
    static constexpr std::uint16_t kExcluded = 1 << 8;
    // Included totals: equal to the totals, zero, or in the side table.
    static constexpr unsigned kIncludedShift = 9;
    static constexpr std::uint16_t kIncludedMask = 0x3 << kIncludedShift;
    static constexpr std::uint16_t kIncludedZero = 1 << kIncludedShift;
    static constexpr std::uint16_t kIncludedWide = 2 << kIncludedShift;
    // Totals were set: they are in the folder record when there is one, else in the side table.
    static constexpr std::uint16_t kTotalsKept = 1 << 11;
    // The device's slot in the tree's device table; kDeviceWide: the side table holds it.
    static constexpr unsigned kDeviceShift = 12;
    static constexpr std::uint16_t kDeviceWide = 15;

    const char* name_prefix() const { return reinterpret_cast<const char*>(this) + name; }
};
static_assert(sizeof(NodeRecord) == 32, "a record per entry: keep it at 32 bytes");

// What readers need from the store that owns a record, kept out of line: each is a rare path.
std::uint64_t wide_own_blocks(const TreeStore* store, const NodeRecord* record);
void kept_totals(const TreeStore* store, const NodeRecord* record, std::uint64_t& bytes,
                 std::uint64_t& blocks);
void wide_included(const TreeStore* store, const NodeRecord* record, std::uint64_t& bytes,
                   std::uint64_t& blocks);
bool partial(const TreeStore* store, const NodeRecord* record);

}  // namespace detail

class Children;
class Node;

namespace detail {
// Whether `node` is not a folder and has an identity with two or more links: a file whose
// blocks count once per file. Cheaper than asking identity(), which the scan's reduction would
// do for every entry.
bool linked_more_than_once(const Node& node) noexcept;
}  // namespace detail

// One entry of a tree, read-only. Copy it freely; it stays valid while its tree lives.
class Node {
public:
    // The scan root's path exactly as given for the root; the entry's name for every other node.
    std::string_view name() const noexcept {
        const auto* prefix = reinterpret_cast<const unsigned char*>(record_->name_prefix());
        if (prefix[0] != 0xFF) {
            return {reinterpret_cast<const char*>(prefix + 1), prefix[0]};
        }
        std::uint32_t length = 0;
        std::memcpy(&length, prefix + 1, sizeof length);
        return {reinterpret_cast<const char*>(prefix + 1 + sizeof length), length};
    }

    std::optional<FileIdentity> identity() const;

    // The children in path order; empty for anything that is not a readable, descended folder.
    Children children() const noexcept;

    std::uint64_t own_bytes() const noexcept { return record_->own_bytes; }
    std::uint64_t own_blocks() const noexcept {
        return record_->own_blocks != detail::NodeRecord::kWide32 ? record_->own_blocks
                                                                  : detail::wide_own_blocks(store_, record_);
    }
    std::uint64_t total_bytes() const noexcept {
        if (!(record_->bits & detail::NodeRecord::kTotalsKept)) {
            return record_->own_bytes;
        }
        std::uint64_t bytes = 0, blocks = 0;
        detail::kept_totals(store_, record_, bytes, blocks);
        return bytes;
    }
    std::uint64_t total_blocks() const noexcept {
        if (!(record_->bits & detail::NodeRecord::kTotalsKept)) {
            return duplicate_link() ? 0 : own_blocks();
        }
        std::uint64_t bytes = 0, blocks = 0;
        detail::kept_totals(store_, record_, bytes, blocks);
        return blocks;
    }
    std::uint64_t included_bytes() const noexcept {
        switch (record_->bits & detail::NodeRecord::kIncludedMask) {
            case 0:
                return total_bytes();
            case detail::NodeRecord::kIncludedZero:
                return 0;
            default:
                return wide_included().first;
        }
    }
    std::uint64_t included_blocks() const noexcept {
        switch (record_->bits & detail::NodeRecord::kIncludedMask) {
            case 0:
                return total_blocks();
            case detail::NodeRecord::kIncludedZero:
                return 0;
            default:
                return wide_included().second;
        }
    }

    // Size under a measure: apparent = total_bytes, allocated = total_blocks * 512 (at most
    // 2^64 - 1).
    std::uint64_t size(bool apparent) const noexcept {
        return apparent ? total_bytes() : blocks_to_bytes(total_blocks());
    }

    bool readable() const noexcept { return !has(detail::NodeRecord::kUnreadable); }
    // A folder of a stopped scan whose measuring did not finish (or one above such a folder):
    // its totals count only what was measured. Unrelated to complete(), which says something
    // could not be read.
    bool partial() const { return detail::partial(store_, record_); }
    bool complete() const noexcept { return !has(detail::NodeRecord::kIncomplete); }
    bool symlink() const noexcept { return has(detail::NodeRecord::kSymlink); }
    bool skipped_mount() const noexcept { return has(detail::NodeRecord::kSkippedMount); }
    bool duplicate_link() const noexcept { return has(detail::NodeRecord::kDuplicateLink); }
    bool included() const noexcept { return !has(detail::NodeRecord::kExcluded); }
    EntryType entry_type() const noexcept {
        return static_cast<EntryType>(record_->bits & detail::NodeRecord::kTypeMask);
    }
    bool is_dir() const noexcept { return entry_type() == EntryType::Dir; }

    // Where the entry's record lies, for loops that prefetch a few entries ahead.
    const void* address() const noexcept { return record_; }

    // The same entry of the same tree.
    friend bool operator==(const Node& a, const Node& b) noexcept { return a.record_ == b.record_; }

protected:
    Node(const detail::TreeStore* store, const detail::NodeRecord* record) noexcept
        : store_(store), record_(record) {}

    const detail::TreeStore* store_;
    const detail::NodeRecord* record_;

private:
    friend class Children;
    friend class Tree;
    friend bool detail::linked_more_than_once(const Node& node) noexcept;
    bool has(std::uint16_t bit) const noexcept { return (record_->bits & bit) != 0; }
    std::pair<std::uint64_t, std::uint64_t> wide_included() const noexcept {
        std::pair<std::uint64_t, std::uint64_t> out;
        detail::wide_included(store_, record_, out.first, out.second);
        return out;
    }
};

inline bool detail::linked_more_than_once(const Node& node) noexcept {
    // kWide16 stands for 65535 links or more.
    return !node.is_dir() && node.has(NodeRecord::kHasIdentity) && node.record_->links >= 2;
}

// The children of one folder: a random-access range of Node handles.
class Children {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = Node;
        using difference_type = std::ptrdiff_t;
        using reference = Node;
        using pointer = void;

        iterator() = default;
        Node operator*() const noexcept { return Children::node(store_, at_); }
        Node operator[](difference_type n) const noexcept { return Children::node(store_, at_ + n); }
        iterator& operator++() noexcept {
            ++at_;
            return *this;
        }
        iterator operator++(int) noexcept {
            iterator old = *this;
            ++at_;
            return old;
        }
        iterator& operator--() noexcept {
            --at_;
            return *this;
        }
        iterator operator--(int) noexcept {
            iterator old = *this;
            --at_;
            return old;
        }
        iterator& operator+=(difference_type n) noexcept {
            at_ += n;
            return *this;
        }
        iterator& operator-=(difference_type n) noexcept {
            at_ -= n;
            return *this;
        }
        friend iterator operator+(iterator it, difference_type n) noexcept { return it += n; }
        friend iterator operator+(difference_type n, iterator it) noexcept { return it += n; }
        friend iterator operator-(iterator it, difference_type n) noexcept { return it -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) noexcept {
            return a.at_ - b.at_;
        }
        friend bool operator==(const iterator& a, const iterator& b) noexcept { return a.at_ == b.at_; }
        friend auto operator<=>(const iterator& a, const iterator& b) noexcept { return a.at_ <=> b.at_; }

    private:
        friend class Children;
        iterator(const detail::TreeStore* store, const detail::NodeRecord* at) noexcept
            : store_(store), at_(at) {}
        const detail::TreeStore* store_ = nullptr;
        const detail::NodeRecord* at_ = nullptr;
    };
    using reverse_iterator = std::reverse_iterator<iterator>;

    Children() = default;
    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    // `index` must be below size().
    Node operator[](std::size_t index) const noexcept { return node(store_, first_ + index); }
    Node front() const noexcept { return (*this)[0]; }
    Node back() const noexcept { return (*this)[count_ - 1]; }
    iterator begin() const noexcept { return {store_, first_}; }
    iterator end() const noexcept { return {store_, first_ + count_}; }
    reverse_iterator rbegin() const noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() const noexcept { return reverse_iterator(begin()); }

private:
    friend class Node;
    friend class MutableChildren;
    static Node node(const detail::TreeStore* store, const detail::NodeRecord* record) noexcept {
        return Node(store, record);
    }
    Children(const detail::TreeStore* store, const detail::NodeRecord* first, std::size_t count) noexcept
        : store_(store), first_(first), count_(count) {}
    const detail::TreeStore* store_ = nullptr;
    const detail::NodeRecord* first_ = nullptr;
    std::size_t count_ = 0;
};

// Owns every entry of one tree. Move-only; moving keeps every Node of it valid.
class Tree {
public:
    // A tree of one default entry: named "", File, readable, complete, included, sizes 0.
    Tree() noexcept;
    ~Tree();
    Tree(Tree&&) noexcept;
    Tree& operator=(Tree&&) noexcept;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    Node root() const;
    // How many entries the tree holds, the root included.
    std::uint64_t entries() const noexcept;
    // The memory the tree itself holds: its blocks, folder records and side table.
    std::uint64_t memory_bytes() const;

private:
    friend class TreeBuilder;
    explicit Tree(std::unique_ptr<detail::TreeStore> store) noexcept;
    std::unique_ptr<detail::TreeStore> store_;
};

// A one-entry tree in the shape given to an entry whose metadata cannot be read: no identity,
// all sizes 0, not readable, not complete, included, Unknown. `name` is stored as given.
Tree unavailable(std::string_view name);

}  // namespace plotmere::scan
