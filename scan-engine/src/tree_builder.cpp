/*
 * Builds a scanned tree inside a TreeStore. add_root and add_named lay out node records in one
 * allocated block, with their length-prefixed names after them, and each record reaches its name
 * by a byte distance from itself. attach links a folder node to a block of children through a
 * folder record. The MutableNode setters pack identity and totals into the record and spill values
 * that do not fit into the store's side table. A builder takes exactly one root, and finish hands
 * the store to a Tree.
 */
#include "plotmere/scan/tree_builder.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "tree_store.h"

namespace plotmere::scan {
namespace {

using detail::NodeRecord;

constexpr std::size_t kShortName = 0xFF;  // names shorter than this take a one-byte prefix

// Bytes a name takes with its prefix: a 10-byte name takes 11, and a 300-byte name takes 305 (one
// marker byte plus a 32-bit length).
std::size_t name_space(std::size_t length) {
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("entry name too long");
    }
    return length + (length < kShortName ? 1 : 1 + sizeof(std::uint32_t));
}

// Writes the name's prefix and bytes at `out`; returns the end.
char* put_name(char* out, std::string_view name) {
    if (name.size() < kShortName) {
        *out++ = static_cast<char>(name.size());
    } else {
        *out++ = static_cast<char>(kShortName);
        const auto length = static_cast<std::uint32_t>(name.size());
        std::memcpy(out, &length, sizeof length);
        out += sizeof length;
    }
    // Skipping the copy for an empty name keeps a possibly null data() pointer away from memcpy.
    if (!name.empty()) {
        std::memcpy(out, name.data(), name.size());
    }
    return out + name.size();
}

}  // namespace

MutableChildren MutableNode::mutable_children() const {
    // Folder ids start at 1 (add_folder returns index + 1), so 0 means no children.
    if (record_->folder == 0) {
        return {};
    }
    detail::FolderRecord& folder = store()->folder(record_->folder);
    return MutableChildren(store(), folder.first, folder.count);
}

void MutableNode::set_identity(std::optional<FileIdentity> identity) const {
    NodeRecord* r = record();
    // Clearing the identity flag and the four device-slot bits first means an earlier identity
    // leaves no trace in the bits.
    auto bits =
        static_cast<std::uint16_t>(r->bits & ~(NodeRecord::kHasIdentity | (0xF << NodeRecord::kDeviceShift)));
    if (!identity) {
        r->inode = 0;
        r->links = 0;
        r->bits = bits;
        return;
    }
    const std::uint16_t slot = store()->device_slot(identity->device);
    const bool wide_links = identity->links >= NodeRecord::kWide16;
    // A device without a slot, or a link count too wide for 16 bits, goes to the side table; the
    // record then holds kDeviceWide or the kWide16 sentinel.
    if (slot == NodeRecord::kDeviceWide || wide_links) {
        store()->edit_wide(r, [&](detail::WideValues& wide) {
            wide.device = identity->device;
            wide.links = identity->links;
        });
    }
    r->inode = identity->inode;
    r->links = wide_links ? NodeRecord::kWide16 : static_cast<std::uint16_t>(identity->links);
    r->bits =
        static_cast<std::uint16_t>(bits | NodeRecord::kHasIdentity | (slot << NodeRecord::kDeviceShift));
}

void MutableNode::set_partial(bool value) const {
    store()->set_partial(record(), value);
}

void MutableNode::set_wide_own_blocks(std::uint64_t blocks) const {
    store()->edit_wide(record(), [&](detail::WideValues& wide) { wide.own_blocks = blocks; });
    // kWide32 in the record's own field marks that the real count lives in the side table.
    record()->own_blocks = NodeRecord::kWide32;
}

void MutableNode::set_totals(std::uint64_t total_bytes, std::uint64_t total_blocks,
                             std::uint64_t included_bytes, std::uint64_t included_blocks) const {
    NodeRecord* r = record();
    auto bits = static_cast<std::uint16_t>(r->bits & ~(NodeRecord::kTotalsKept | NodeRecord::kIncludedMask));
    // A folder keeps its totals in its folder record. Other entries keep totals only when they
    // differ from their own size, counting 0 blocks for a duplicate link. For example, own 100
    // bytes and 8 blocks with totals 100 and 8 stores nothing, and kTotalsKept stays cleared.
    if (r->folder != 0) {
        detail::FolderRecord& folder = store()->folder(r->folder);
        folder.total_bytes = total_bytes;
        folder.total_blocks = total_blocks;
        bits |= NodeRecord::kTotalsKept;
    } else if (total_bytes != r->own_bytes ||
               total_blocks != ((bits & NodeRecord::kDuplicateLink) ? 0 : own_blocks())) {
        store()->edit_wide(r, [&](detail::WideValues& wide) {
            wide.total_bytes = total_bytes;
            wide.total_blocks = total_blocks;
        });
        bits |= NodeRecord::kTotalsKept;
    }
    // Included values equal to the totals need no bit; all-zero included values take a flag;
    // anything else goes to the side table.
    if (included_bytes == total_bytes && included_blocks == total_blocks) {
        // equal: nothing to keep
    } else if (included_bytes == 0 && included_blocks == 0) {
        bits |= NodeRecord::kIncludedZero;
    } else {
        store()->edit_wide(r, [&](detail::WideValues& wide) {
            wide.included_bytes = included_bytes;
            wide.included_blocks = included_blocks;
        });
        bits |= NodeRecord::kIncludedWide;
    }
    r->bits = bits;
}

TreeBuilder::TreeBuilder() : store_(std::make_unique<detail::TreeStore>()) {}
TreeBuilder::~TreeBuilder() = default;
TreeBuilder::TreeBuilder(TreeBuilder&&) noexcept = default;
TreeBuilder& TreeBuilder::operator=(TreeBuilder&&) noexcept = default;

MutableNode TreeBuilder::add_root(std::string_view name) {
    if (store_->root != nullptr) {
        throw std::logic_error("the tree already has a root");
    }
    // The root's name sits right after its record, so its distance is sizeof(NodeRecord).
    std::byte* block = store_->allocate(sizeof(NodeRecord) + name_space(name.size()));
    auto* record = new (block) NodeRecord{};
    record->name = sizeof(NodeRecord);
    put_name(reinterpret_cast<char*>(block + sizeof(NodeRecord)), name);
    store_->root = record;
    store_->entries.fetch_add(1, std::memory_order_relaxed);
    return MutableNode(store_.get(), record);
}

MutableChildren TreeBuilder::add_named(std::size_t count, NameSource names, const void* context) {
    if (count == 0) {
        return {};
    }
    if (count > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("too many children in one folder");
    }
    const std::size_t records = count * sizeof(NodeRecord);
    // The block holds all records side by side, then all names. `names` is called twice per index
    // and must return the same length both times, because the first pass sizes the block.
    std::size_t bytes = records;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += name_space(names(context, i).size());
    }
    // Every record reaches its name by a 32-bit distance, the first one the farthest.
    if (bytes > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("child block larger than 4 GiB");
    }
    std::byte* block = store_->allocate(bytes);
    auto* first = reinterpret_cast<NodeRecord*>(block);
    char* name_at = reinterpret_cast<char*>(block + records);
    for (std::size_t i = 0; i < count; ++i) {
        auto* record = new (first + i) NodeRecord{};
        // With two records of size R, record 0's name lies 2R bytes away and record 1's lies R
        // plus the size of name 0 away.
        record->name = static_cast<std::uint32_t>(name_at - reinterpret_cast<char*>(record));
        name_at = put_name(name_at, names(context, i));
    }
    store_->entries.fetch_add(count, std::memory_order_relaxed);
    return MutableChildren(store_.get(), first, count);
}

void TreeBuilder::attach(MutableNode folder, MutableChildren children) {
    NodeRecord* record = folder.record();
    if (record->folder != 0) {
        throw std::logic_error("the folder already has children");
    }
    if (children.empty()) {
        return;
    }
    // Totals kept before the folder had children move to its folder record.
    std::uint64_t total_bytes = 0, total_blocks = 0;
    // Totals set before the folder had children sit in the side table; kept_totals reads them so
    // they can move into the new folder record.
    if (record->bits & NodeRecord::kTotalsKept) {
        detail::kept_totals(store_.get(), record, total_bytes, total_blocks);
    }
    const std::uint32_t id = store_->add_folder(children.first_, static_cast<std::uint32_t>(children.count_));
    detail::FolderRecord& kept = store_->folder(id);
    kept.total_bytes = total_bytes;
    kept.total_blocks = total_blocks;
    record->folder = id;
}

std::uint64_t TreeBuilder::memory_bytes() const {
    // After finish has moved the store away, this returns 0.
    return store_ ? store_->memory_bytes() : 0;
}

// Callable only on an rvalue; afterwards the builder holds no store.
Tree TreeBuilder::finish() && {
    if (store_->root == nullptr) {
        throw std::logic_error("the tree has no root");
    }
    return Tree(std::move(store_));
}

}  // namespace plotmere::scan
