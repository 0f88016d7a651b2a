#pragma once
// The measured tree a scan produces. A Node is a plain value; a finished ScanReport owns
// its whole tree and is never modified again, so it can be shared read-only between threads.
//
// Memory matters here (a million entries must fit in little more than a hundred MiB), so
// the Node does not keep its full path: the root keeps the scan root exactly as given and
// every other node keeps only its name. join_path() rebuilds a child's path from its
// parent's, which every reader does anyway while it walks down from the root.
//
// Representation (112 bytes per node, names of up to 23 bytes included): the name lives
// inside the node unless it is longer; the included_* totals are kept beside the node only
// when they differ from the total_* ones (they are equal unless a scan marks ignored
// entries); the link count is held in 32 bits, which covers every Linux file system.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// A byte string stored inside 24 bytes when it fits in 23, on the heap otherwise.
class CompactName {
public:
    CompactName() noexcept { clear_inline(); }
    CompactName(const CompactName& other) : CompactName() { assign(other.view()); }
    CompactName(CompactName&& other) noexcept;
    CompactName& operator=(const CompactName& other);
    CompactName& operator=(CompactName&& other) noexcept;
    ~CompactName() { release(); }

    void assign(std::string_view bytes);
    std::string_view view() const noexcept {
        if (is_heap()) {
            return {heap_.data, heap_.size};
        }
        return {inline_, static_cast<std::size_t>(kInlineCapacity - inline_[kInlineCapacity])};
    }

private:
    static constexpr std::size_t kInlineCapacity = 23;
    static constexpr char kHeapMark = static_cast<char>(0xFF);
    bool is_heap() const noexcept { return inline_[kInlineCapacity] == kHeapMark; }
    void clear_inline() noexcept {
        inline_[0] = '\0';
        inline_[kInlineCapacity] = static_cast<char>(kInlineCapacity);
    }
    void release() noexcept;

    struct Heap {
        char* data;
        std::size_t size;
    };
    // Inline form: the last byte holds the unused capacity, so a 23-byte name ends in 0.
    union {
        char inline_[kInlineCapacity + 1];
        Heap heap_;
    };
};

}  // namespace detail

class Node {
public:
    Node() = default;
    Node(const Node& other);
    Node& operator=(const Node& other);
    Node(Node&&) noexcept = default;
    Node& operator=(Node&&) noexcept = default;
    // Releases the subtree iteratively: a tree thousands of levels deep must not overflow the
    // stack of whichever thread drops the last report.
    ~Node();

    // The scan root's path exactly as given for the root; the entry's name for every other node.
    std::string_view name() const { return name_.view(); }
    void set_name(std::string_view name) { name_.assign(name); }

    std::optional<FileIdentity> identity() const {
        if (!has_flag(kHasIdentity)) {
            return std::nullopt;
        }
        return FileIdentity{device_, inode_, links_};
    }
    void set_identity(std::optional<FileIdentity> identity);

    std::span<const Node> children() const { return children_; }
    std::vector<Node>& mutable_children() { return children_; }
    void set_children(std::vector<Node> children) { children_ = std::move(children); }

    std::uint64_t total_bytes() const { return total_bytes_; }
    std::uint64_t total_blocks() const { return total_blocks_; }
    std::uint64_t included_bytes() const { return included_ ? included_->bytes : total_bytes_; }
    std::uint64_t included_blocks() const { return included_ ? included_->blocks : total_blocks_; }
    std::uint64_t own_bytes() const { return own_bytes_; }
    std::uint64_t own_blocks() const { return own_blocks_; }
    void set_total_bytes(std::uint64_t v);
    void set_total_blocks(std::uint64_t v);
    void set_included_bytes(std::uint64_t v);
    void set_included_blocks(std::uint64_t v);
    void set_own_bytes(std::uint64_t v) { own_bytes_ = v; }
    void set_own_blocks(std::uint64_t v) { own_blocks_ = v; }
    // All four totals at once; keeps no side record when the included ones equal the totals.
    void set_totals(std::uint64_t total_bytes, std::uint64_t total_blocks, std::uint64_t included_bytes,
                    std::uint64_t included_blocks);

    // Size under a measure: apparent = total_bytes, allocated = total_blocks * 512 (at most
    // 2^64 - 1).
    std::uint64_t size(bool apparent) const {
        return apparent ? total_bytes_ : blocks_to_bytes(total_blocks_);
    }

    bool readable() const { return has_flag(kReadable); }
    bool complete() const { return has_flag(kComplete); }
    bool symlink() const { return has_flag(kSymlink); }
    bool skipped_mount() const { return has_flag(kSkippedMount); }
    bool duplicate_link() const { return has_flag(kDuplicateLink); }
    bool included() const { return has_flag(kIncluded); }
    EntryType entry_type() const { return entry_type_; }
    bool is_dir() const { return entry_type_ == EntryType::Dir; }
    void set_readable(bool v) { set_flag(kReadable, v); }
    void set_complete(bool v) { set_flag(kComplete, v); }
    void set_symlink(bool v) { set_flag(kSymlink, v); }
    void set_skipped_mount(bool v) { set_flag(kSkippedMount, v); }
    void set_duplicate_link(bool v) { set_flag(kDuplicateLink, v); }
    void set_included(bool v) { set_flag(kIncluded, v); }
    void set_entry_type(EntryType v) { entry_type_ = v; }

private:
    enum Flag : std::uint8_t {
        kHasIdentity = 1 << 0,
        kReadable = 1 << 1,
        kComplete = 1 << 2,
        kSymlink = 1 << 3,
        kSkippedMount = 1 << 4,
        kDuplicateLink = 1 << 5,
        kIncluded = 1 << 6,
    };
    bool has_flag(Flag f) const { return (flags_ & f) != 0; }
    void set_flag(Flag f, bool v) { flags_ = static_cast<std::uint8_t>(v ? (flags_ | f) : (flags_ & ~f)); }
    void split_included();

    struct IncludedTotals {
        std::uint64_t bytes = 0;
        std::uint64_t blocks = 0;
    };

    std::vector<Node> children_;
    detail::CompactName name_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::uint64_t total_bytes_ = 0;
    std::uint64_t total_blocks_ = 0;
    std::uint64_t own_bytes_ = 0;
    std::uint64_t own_blocks_ = 0;
    // Present only while the included totals differ from the totals.
    std::unique_ptr<IncludedTotals> included_;
    std::uint32_t links_ = 0;
    std::uint8_t flags_ = kReadable | kComplete | kIncluded;
    EntryType entry_type_ = EntryType::File;
};

// The shape given to an entry whose metadata cannot be read: no identity, all sizes 0,
// not readable, not complete, included, Unknown. `name` is stored as given.
Node unavailable(std::string_view name);

}  // namespace plotmere::scan
