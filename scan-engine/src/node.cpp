/*
 * Provides small string and path helpers plus the read side of Node and Tree. They decode compact
 * NodeRecord fields through the TreeStore and turn to its wide values when a field is flagged as
 * not fitting inline. Tree owns the store, and a tree without one reads as a shared fallback tree
 * with a single root.
 */
#include "plotmere/scan/node.h"

#include "plotmere/scan/tree_builder.h"
#include "tree_store.h"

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
    // Reached only for values outside the enumerators.
    return "Unknown";
}

std::string join_path(std::string_view parent, std::string_view name) {
    std::string out;
    out.reserve(parent.size() + 1 + name.size());
    out.append(parent);
    // No slash is added after an empty parent or one already ending in '/': ("/", "a") gives "/a"
    // and ("", "a") gives "a".
    if (!out.empty() && out.back() != '/') {
        out.push_back('/');
    }
    out.append(name);
    return out;
}

namespace detail {

std::uint64_t wide_own_blocks(const TreeStore* store, const NodeRecord* record) {
    return store->wide(record).own_blocks;
}

void kept_totals(const TreeStore* store, const NodeRecord* record, std::uint64_t& bytes,
                 std::uint64_t& blocks) {
    // A nonzero folder index means the totals live in the folder record; other entries keep them
    // in the wide values.
    if (record->folder != 0) {
        const FolderRecord& folder = store->folder(record->folder);
        bytes = folder.total_bytes;
        blocks = folder.total_blocks;
        return;
    }
    const WideValues wide = store->wide(record);
    bytes = wide.total_bytes;
    blocks = wide.total_blocks;
}

void wide_included(const TreeStore* store, const NodeRecord* record, std::uint64_t& bytes,
                   std::uint64_t& blocks) {
    const WideValues wide = store->wide(record);
    bytes = wide.included_bytes;
    blocks = wide.included_blocks;
}

bool partial(const TreeStore* store, const NodeRecord* record) {
    return store->partial(record);
}

}  // namespace detail

std::optional<FileIdentity> Node::identity() const {
    if (!has(detail::NodeRecord::kHasIdentity)) {
        return std::nullopt;
    }
    FileIdentity id{0, record_->inode, record_->links};
    const auto slot = static_cast<std::uint16_t>(record_->bits >> detail::NodeRecord::kDeviceShift);
    // Fast path: the device slot and the link count are both stored inline, so the wide values are
    // never read.
    if (slot != detail::NodeRecord::kDeviceWide && record_->links != detail::NodeRecord::kWide16) {
        id.device = store_->device(slot);
        return id;
    }
    const detail::WideValues wide = store_->wide(record_);
    // Here at least one field is wide; the wide values are read once, and the device may still
    // come from its slot.
    id.device = slot == detail::NodeRecord::kDeviceWide ? wide.device : store_->device(slot);
    if (record_->links == detail::NodeRecord::kWide16) {
        id.links = wide.links;
    }
    return id;
}

Children Node::children() const noexcept {
    // Folder index 0 marks an entry with no child block.
    if (record_->folder == 0) {
        return {};
    }
    const detail::FolderRecord& folder = store_->folder(record_->folder);
    return Children(store_, folder.first, folder.count);
}

Tree::Tree() noexcept = default;
Tree::~Tree() = default;
Tree::Tree(Tree&&) noexcept = default;
Tree& Tree::operator=(Tree&&) noexcept = default;
Tree::Tree(std::unique_ptr<detail::TreeStore> store) noexcept : store_(std::move(store)) {}

Node Tree::root() const {
    if (store_) {
        return Node(store_.get(), store_->root);
    }
    // What a default-made tree reads: one entry with the defaults and an empty name.
    static const Tree fallback = [] {
        TreeBuilder builder;
        builder.add_root({});
        return std::move(builder).finish();
    }();
    return Node(fallback.store_.get(), fallback.store_->root);
}

std::uint64_t Tree::entries() const noexcept {
    // A tree without a store reports one entry, the fallback root that root() returns.
    return store_ ? store_->entries.load(std::memory_order_relaxed) : 1;
}

std::uint64_t Tree::memory_bytes() const {
    return store_ ? store_->memory_bytes() : 0;
}

// Builds a single-root tree whose root is unreadable, incomplete and of Unknown type.
Tree unavailable(std::string_view name) {
    TreeBuilder builder;
    const MutableNode root = builder.add_root(name);
    root.set_readable(false);
    root.set_complete(false);
    root.set_entry_type(EntryType::Unknown);
    return std::move(builder).finish();
}

}  // namespace plotmere::scan
