#include "plotmere/scan/node.h"

#include <cstring>
#include <limits>

namespace plotmere::scan {

std::string_view to_string(EntryType type) {
    switch (type) {
        case EntryType::File:
            return "File";
        case EntryType::Dir:
            return "Dir";
        case EntryType::Special:
            return "Special";
        case EntryType::Unknown:
            return "Unknown";
    }
    return "Unknown";
}

std::string join_path(std::string_view parent, std::string_view name) {
    std::string out;
    out.reserve(parent.size() + 1 + name.size());
    out.append(parent);
    if (!out.empty() && out.back() != '/') {
        out.push_back('/');
    }
    out.append(name);
    return out;
}

namespace detail {

CompactName::CompactName(CompactName&& other) noexcept {
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(CompactName));
    other.clear_inline();
}

CompactName& CompactName::operator=(const CompactName& other) {
    if (this != &other) {
        assign(other.view());
    }
    return *this;
}

CompactName& CompactName::operator=(CompactName&& other) noexcept {
    if (this != &other) {
        release();
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(CompactName));
        other.clear_inline();
    }
    return *this;
}

void CompactName::release() noexcept {
    if (is_heap()) {
        delete[] heap_.data;
        clear_inline();
    }
}

void CompactName::assign(std::string_view bytes) {
    if (bytes.size() <= kInlineCapacity) {
        // Copy first: `bytes` may point into this very name.
        char copy[kInlineCapacity];
        std::memcpy(copy, bytes.data(), bytes.size());
        release();
        std::memcpy(inline_, copy, bytes.size());
        if (bytes.size() < kInlineCapacity) {
            inline_[bytes.size()] = '\0';
        }
        inline_[kInlineCapacity] = static_cast<char>(kInlineCapacity - bytes.size());
        return;
    }
    char* data = new char[bytes.size()];
    std::memcpy(data, bytes.data(), bytes.size());
    release();
    heap_.data = data;
    heap_.size = bytes.size();
    inline_[kInlineCapacity] = kHeapMark;
}

static_assert(sizeof(CompactName) == 24);

}  // namespace detail

static_assert(sizeof(Node) <= 112, "a node must stay small: a scan keeps one per entry");

Node::Node(const Node& other)
    : children_(other.children_),
      name_(other.name_),
      device_(other.device_),
      inode_(other.inode_),
      total_bytes_(other.total_bytes_),
      total_blocks_(other.total_blocks_),
      own_bytes_(other.own_bytes_),
      own_blocks_(other.own_blocks_),
      included_(other.included_ ? std::make_unique<IncludedTotals>(*other.included_) : nullptr),
      links_(other.links_),
      flags_(other.flags_),
      entry_type_(other.entry_type_) {}

Node& Node::operator=(const Node& other) {
    if (this != &other) {
        Node copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Node::~Node() {
    if (children_.empty()) {
        return;
    }
    // Detach every grandchild list before its owner dies, so no destructor below this one
    // ever finds children of its own to release.
    std::vector<std::vector<Node>> pending;
    pending.push_back(std::move(children_));
    while (!pending.empty()) {
        std::vector<Node> level = std::move(pending.back());
        pending.pop_back();
        for (Node& child : level) {
            if (!child.children_.empty()) {
                pending.push_back(std::move(child.children_));
            }
        }
    }
}

void Node::set_identity(std::optional<FileIdentity> identity) {
    set_flag(kHasIdentity, identity.has_value());
    const FileIdentity id = identity.value_or(FileIdentity{});
    device_ = id.device;
    inode_ = id.inode;
    // No Linux file system counts more than 2^32 - 1 links; saturate rather than wrap.
    links_ = id.links > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                  : static_cast<std::uint32_t>(id.links);
}

void Node::split_included() {
    if (!included_) {
        included_ = std::make_unique<IncludedTotals>(IncludedTotals{total_bytes_, total_blocks_});
    }
}

void Node::set_total_bytes(std::uint64_t v) {
    if (v != total_bytes_) {
        split_included();
    }
    total_bytes_ = v;
}

void Node::set_total_blocks(std::uint64_t v) {
    if (v != total_blocks_) {
        split_included();
    }
    total_blocks_ = v;
}

void Node::set_included_bytes(std::uint64_t v) {
    if (included_ || v != total_bytes_) {
        split_included();
        included_->bytes = v;
    }
}

void Node::set_included_blocks(std::uint64_t v) {
    if (included_ || v != total_blocks_) {
        split_included();
        included_->blocks = v;
    }
}

void Node::set_totals(std::uint64_t total_bytes, std::uint64_t total_blocks, std::uint64_t included_bytes,
                      std::uint64_t included_blocks) {
    total_bytes_ = total_bytes;
    total_blocks_ = total_blocks;
    if (included_bytes == total_bytes && included_blocks == total_blocks) {
        included_.reset();
    } else {
        included_ = std::make_unique<IncludedTotals>(IncludedTotals{included_bytes, included_blocks});
    }
}

Node unavailable(std::string_view name) {
    Node node;
    node.set_name(name);
    node.set_readable(false);
    node.set_complete(false);
    node.set_entry_type(EntryType::Unknown);
    return node;
}

}  // namespace plotmere::scan
