#pragma once
// The measured tree a scan produces. A Node is a plain value; a finished ScanReport owns
// its whole tree and is never modified again, so it can be shared read-only between threads.
//
// Memory matters here (a million entries must fit in little more than a hundred MiB), so
// the Node does not keep its full path: the root keeps the scan root exactly as given and
// every other node keeps only its name. join_path() rebuilds a child's path from its
// parent's, which every reader does anyway while it walks down from the root.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plotmere::scan {

enum class EntryType : std::uint8_t {
    File = 0,     // a regular file, or a symbolic link itself (never its target)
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

class Node {
public:
    Node() = default;

    // The scan root's path exactly as given for the root; the entry's name for every other node.
    std::string_view name() const { return name_; }
    void set_name(std::string_view name) { name_.assign(name); }

    std::optional<FileIdentity> identity() const {
        return has_identity_ ? std::optional<FileIdentity>(identity_) : std::nullopt;
    }
    void set_identity(std::optional<FileIdentity> identity) {
        has_identity_ = identity.has_value();
        identity_ = identity.value_or(FileIdentity{});
    }

    std::span<const Node> children() const { return children_; }
    std::vector<Node>& mutable_children() { return children_; }
    void set_children(std::vector<Node> children) { children_ = std::move(children); }

    std::uint64_t total_bytes() const { return total_bytes_; }
    std::uint64_t total_blocks() const { return total_blocks_; }
    std::uint64_t included_bytes() const { return included_bytes_; }
    std::uint64_t included_blocks() const { return included_blocks_; }
    std::uint64_t own_bytes() const { return own_bytes_; }
    std::uint64_t own_blocks() const { return own_blocks_; }
    void set_total_bytes(std::uint64_t v) { total_bytes_ = v; }
    void set_total_blocks(std::uint64_t v) { total_blocks_ = v; }
    void set_included_bytes(std::uint64_t v) { included_bytes_ = v; }
    void set_included_blocks(std::uint64_t v) { included_blocks_ = v; }
    void set_own_bytes(std::uint64_t v) { own_bytes_ = v; }
    void set_own_blocks(std::uint64_t v) { own_blocks_ = v; }

    // Size under a measure: apparent = total_bytes, allocated = total_blocks * 512.
    std::uint64_t size(bool apparent) const { return apparent ? total_bytes_ : total_blocks_ << 9; }

    bool readable() const { return readable_; }
    bool complete() const { return complete_; }
    bool symlink() const { return symlink_; }
    bool skipped_mount() const { return skipped_mount_; }
    bool duplicate_link() const { return duplicate_link_; }
    bool included() const { return included_; }
    EntryType entry_type() const { return entry_type_; }
    bool is_dir() const { return entry_type_ == EntryType::Dir; }
    void set_readable(bool v) { readable_ = v; }
    void set_complete(bool v) { complete_ = v; }
    void set_symlink(bool v) { symlink_ = v; }
    void set_skipped_mount(bool v) { skipped_mount_ = v; }
    void set_duplicate_link(bool v) { duplicate_link_ = v; }
    void set_included(bool v) { included_ = v; }
    void set_entry_type(EntryType v) { entry_type_ = v; }

private:
    FileIdentity identity_;
    std::string name_;
    std::vector<Node> children_;
    std::uint64_t total_bytes_ = 0;
    std::uint64_t total_blocks_ = 0;
    std::uint64_t included_bytes_ = 0;
    std::uint64_t included_blocks_ = 0;
    std::uint64_t own_bytes_ = 0;
    std::uint64_t own_blocks_ = 0;
    bool has_identity_ = false;
    bool readable_ = true;
    bool complete_ = true;
    bool symlink_ = false;
    bool skipped_mount_ = false;
    bool duplicate_link_ = false;
    bool included_ = true;
    EntryType entry_type_ = EntryType::File;
};

// The shape given to an entry whose metadata cannot be read: no identity, all sizes 0,
// not readable, not complete, included, Unknown. `name` is stored as given.
Node unavailable(std::string_view name);

}  // namespace plotmere::scan
