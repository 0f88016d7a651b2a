/*
 * Builds a scan tree from an export's nested entries. add() keeps each entry's name and attributes
 * in the innermost open folder. close_folder() sorts them by name, makes their child block through
 * the builder, attaches each subfolder's finished block, sets node fields with apply() and hands
 * the block to the parent's pending entry. Closed folders' buffers wait in spare_ for reuse until
 * the root closes. Only after that may finish() run: one depth-first walk marks repeated hard
 * links and sums totals.
 */
#include "tree_assembly.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <unordered_set>

#include "plotmere/scan/saturating.h"

namespace plotmere::scanfile {
namespace {

constexpr std::uint64_t kGduFolderBytes = 4096;
// An entry of finish()'s set of hard-linked files: the key, the node's next pointer and hash,
// the allocator's header and a bucket.
constexpr std::uint64_t kLinkedEntryBytes = 64;

// A file's identity across its hard links; finish() keeps one per file it has already counted.
struct IdentityKey {
    std::uint64_t device;
    std::uint64_t inode;
    friend bool operator==(const IdentityKey&, const IdentityKey&) = default;
};
struct IdentityHash {
    std::size_t operator()(const IdentityKey& key) const noexcept {
        // The device is multiplied before it is combined with the inode, so keys that differ only
        // in the device do not collide as they would under a plain xor.
        return std::hash<std::uint64_t>()(key.device * 0x9E3779B97F4A7C15ull ^ key.inode);
    }
};

}  // namespace

TreeAssembly::TreeAssembly(bool gdu_file) : gdu_file_(gdu_file) {}

// Counts the entries vector's capacity in Pending objects, plus the names' capacity and terminator
// only when it exceeds the capacity of an empty string, since names within that live inside the
// string object and take no heap.
std::uint64_t TreeAssembly::heap_bytes(const OpenFolder& folder) {
    static const std::size_t inline_capacity = std::string().capacity();
    const std::size_t names = folder.names.capacity();
    return folder.entries.capacity() * sizeof(Pending) + (names > inline_capacity ? names + 1 : 0);
}

std::uint64_t TreeAssembly::memory_bytes() const {
    // The per-entry estimate is taken for every possibly linked entry, so it bounds what
    // finish()'s set will hold.
    return buffer_bytes_ + (open_.capacity() + spare_.capacity()) * sizeof(OpenFolder) + builder_bytes_ +
           linked_ * kLinkedEntryBytes;
}

void TreeAssembly::add(std::string_view name, const EntryInfo& info, bool folder) {
    // At least one folder must be open. Names are kept as 32-bit offsets into one string per
    // folder, so a folder's names together must fit in 32 bits.
    OpenFolder& parent = open_.back();
    if (parent.names.size() + name.size() > UINT32_MAX) {
        throw std::length_error("a folder's names exceed 4 GiB");
    }
    const std::uint64_t before = heap_bytes(parent);
    parent.entries.push_back(Pending{static_cast<std::uint32_t>(parent.names.size()),
                                     static_cast<std::uint32_t>(name.size()),
                                     info,
                                     folder,
                                     {}});
    parent.names.append(name);
    // Capacities only grow here, so the difference is never negative and keeps buffer_bytes_ exact
    // without recounting.
    buffer_bytes_ += heap_bytes(parent) - before;
    // An entry may be a hard link when it has an inode and is marked as one or has more than one
    // link; a missing link count counts as 1.
    if (info.ino && (info.hlnkc || info.nlink.value_or(1) > 1)) {
        ++linked_;
    }
}

void TreeAssembly::open_folder(std::string_view name, const EntryInfo& info) {
    std::optional<std::uint64_t> inherited;
    // The first folder is the root: it is kept apart and becomes no entry. Every later folder is
    // first added to its parent's entries so that it has a slot there.
    if (open_.empty()) {
        root_name_.assign(name);
        root_info_ = info;
    } else {
        inherited = open_.back().device;
        add(name, info, true);
    }
    OpenFolder folder;
    // A spare buffer keeps its capacity when cleared, so moving it from spare_ to open_ leaves
    // buffer_bytes_ unchanged.
    if (!spare_.empty()) {
        folder = std::move(spare_.back());
        spare_.pop_back();
        folder.names.clear();
        folder.entries.clear();
    }
    // A folder with no device of its own takes its parent's; the root has nothing to inherit.
    folder.device = info.dev ? info.dev : inherited;
    // Read before the push: the parent's last entry is the one add() just appended for this
    // folder.
    folder.slot = open_.empty() ? 0 : open_.back().entries.size() - 1;
    open_.push_back(std::move(folder));
}

void TreeAssembly::add_file(std::string_view name, const EntryInfo& info) {
    add(name, info, false);
}

void TreeAssembly::close_folder() {
    OpenFolder& folder = open_.back();
    std::vector<Pending>& entries = folder.entries;
    const std::string& names = folder.names;
    const auto name_of = [&names](const Pending& entry) {
        return std::string_view(names).substr(entry.name_at, entry.name_size);
    };
    // A scan lists a folder's entries in name order (bytes compared unsigned); so does the tree.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Pending& a, const Pending& b) { return name_of(a) < name_of(b); });
    scan::MutableChildren block;
    if (!entries.empty()) {
        block = builder_.add_entries(entries.size(), [&](std::size_t i) { return name_of(entries[i]); });
        builder_bytes_ = builder_.memory_bytes();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Pending& entry = entries[i];
            // A subfolder gets its children only when it has some and was not left out as another
            // file system.
            if (entry.folder && !entry.block.empty() &&
                entry.info.excluded != EntryInfo::Excluded::OtherFileSystem) {
                builder_.attach(block[i], entry.block);
            }
            apply(block[i], entry.info, entry.folder, entry.info.dev ? entry.info.dev : folder.device);
        }
    }
    // The slot is read before the folder moves to spare_, after which `folder` no longer refers to
    // it.
    const std::size_t slot = folder.slot;
    spare_.push_back(std::move(open_.back()));
    open_.pop_back();
    // Once the root closes, no buffers remain (open_ is empty and spare_ cleared), so
    // buffer_bytes_ drops to zero.
    if (open_.empty()) {
        root_ = builder_.add_root(root_name_);
        if (!block.empty() && root_info_.excluded != EntryInfo::Excluded::OtherFileSystem) {
            builder_.attach(*root_, block);
        }
        apply(*root_, root_info_, true, root_info_.dev);
        builder_bytes_ = builder_.memory_bytes();
        spare_.clear();
        buffer_bytes_ = 0;
    } else {
        // The parent attaches this block when it closes in turn.
        open_.back().entries[slot].block = block;
    }
}

void TreeAssembly::apply(const scan::MutableNode& node, const EntryInfo& info, bool folder,
                         std::optional<std::uint64_t> device) const {
    // Types go Dir for a folder, Unknown for any other entry with a read error, then Special for a
    // non-regular file, else File.
    const bool unknown = !folder && info.read_error;
    node.set_entry_type(folder        ? scan::EntryType::Dir
                        : unknown     ? scan::EntryType::Unknown
                        : info.notreg ? scan::EntryType::Special
                                      : scan::EntryType::File);
    if (info.ino) {
        // A marked link with no count, or with a count below 2, gets 2 so it still counts as
        // linked; for example hlnkc with nlink 1 gives 2.
        std::uint64_t links = info.nlink.value_or(info.hlnkc ? 2 : 1);
        if (info.hlnkc && links < 2) {
            links = 2;
        }
        node.set_identity(scan::FileIdentity{device.value_or(0), *info.ino, links});
    }
    const bool skipped = info.excluded == EntryInfo::Excluded::OtherFileSystem;
    // Other-file-system folders and unreadable non-folders get no size. Disk bytes round up to
    // 512-byte blocks: 1000 gives 2 blocks, 1024 gives 2, 1025 gives 3.
    if (!skipped && !unknown) {
        if (folder && gdu_file_ && !info.has_size) {
            // A folder with no size in such a file gets 4096 bytes, that is 8 blocks.
            node.set_own_size(kGduFolderBytes, kGduFolderBytes / 512);
        } else {
            node.set_own_size(info.asize, info.dsize / 512 + (info.dsize % 512 != 0 ? 1 : 0));
        }
    }
    node.set_skipped_mount(skipped);
    node.set_included(info.excluded != EntryInfo::Excluded::Pattern);
    if (info.read_error) {
        node.set_complete(false);
        // A folder that could be listed in part keeps what was listed.
        node.set_readable(folder && !node.children().empty());
    }
    if (info.partial) {
        node.set_partial(true);
    }
    // Such a file marks only the later links, so each mark is taken as a duplicate as it stands;
    // other files are settled in finish().
    if (gdu_file_ && info.hlnkc && !folder && info.ino) {
        node.set_duplicate_link(true);
    }
}

std::optional<scan::Tree> TreeAssembly::finish(const scan::ScanControl& control) {
    // Which link of a file counts depends on the whole tree, and the totals need every entry.
    // One iterative walk, in the order a scan walks (a folder before its entries, entries in
    // name order), does both.
    // The open folders' buffers are no longer needed: their room goes to the walk.
    open_ = {};
    spare_ = {};
    std::unordered_set<IdentityKey, IdentityHash> counted;
    struct Step {
        scan::MutableNode node;
        scan::MutableChildren children;
        std::size_t next;
        bool counted;
    };
    std::vector<Step> stack;
    std::uint64_t visited = 0;
    const auto enter = [&](const scan::MutableNode& node, bool parent_counted) {
        // Outside such files, the first link of a file met in walk order is counted and every
        // later one is marked a duplicate, since insert() then finds its key.
        if (!gdu_file_ && scan::detail::linked_more_than_once(node)) {
            const auto id = node.identity();
            node.set_duplicate_link(!counted.insert(IdentityKey{id->device, id->inode}).second);
        }
        // An entry counts towards the included totals only when it and every folder above it are
        // included.
        const bool is_counted = parent_counted && node.included();
        stack.push_back(Step{node, node.mutable_children(), 0, is_counted});
    };
    enter(*root_, true);
    while (!stack.empty()) {
        // The mask checks for cancellation once every 4096 steps.
        if ((++visited & 0xFFF) == 0 && control.is_cancelled()) {
            return std::nullopt;
        }
        Step& top = stack.back();
        if (top.next < top.children.size()) {
            const scan::MutableNode child = top.children[top.next++];
            // `top` is not used after enter(), whose push may move the stack's elements.
            enter(child, top.counted);
            continue;
        }
        const scan::MutableNode node = top.node;
        const bool is_counted = top.counted;
        const scan::MutableChildren children = top.children;
        stack.pop_back();
        // A leaf keeps its totals; when it does not count, only its included totals become zero.
        if (children.empty()) {
            if (!is_counted) {
                node.set_totals(node.total_bytes(), node.total_blocks(), 0, 0);
            }
            continue;
        }
        std::uint64_t bytes = node.own_bytes();
        // A duplicate link's blocks are left out so that a file's blocks count once; its bytes
        // still count at every link.
        std::uint64_t blocks = node.duplicate_link() ? 0 : node.own_blocks();
        std::uint64_t included_bytes = is_counted ? bytes : 0;
        std::uint64_t included_blocks = is_counted ? blocks : 0;
        bool complete = node.complete();
        bool partial = false;  // read only when a child is: it takes a look-up
        for (std::size_t i = 0; i < children.size(); ++i) {
            const scan::MutableNode child = children[i];
            // Every child was finished before its parent, so its totals are final here; the sums
            // stop at the largest value rather than wrapping.
            bytes = scan::saturating_add(bytes, child.total_bytes());
            blocks = scan::saturating_add(blocks, child.total_blocks());
            included_bytes = scan::saturating_add(included_bytes, child.included_bytes());
            included_blocks = scan::saturating_add(included_blocks, child.included_blocks());
            complete = complete && child.complete();
            partial = partial || child.partial();
        }
        node.set_totals(bytes, blocks, included_bytes, included_blocks);
        node.set_complete(complete);
        if (partial) {
            node.set_partial(true);  // a folder above an unfinished one is unfinished too
        }
    }
    // The root node is dropped before the builder is moved out.
    root_.reset();
    return std::move(builder_).finish();
}

}  // namespace plotmere::scanfile
