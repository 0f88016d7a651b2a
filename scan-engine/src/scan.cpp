// The parallel tree scan.
//
// Every folder is opened once; that descriptor is the probe, the listing handle and the base
// of every fstatat()/openat() for its entries, so no full path is ever resolved again (which
// also lets trees deeper than PATH_MAX scan). A folder's entries are measured and descended
// as oneTBB tasks (all entries first, then the subfolders, largest first); results are written
// into the parent's child block, made when the folder was listed, so the tree's order never
// depends on scheduling. Below kParallelDepth a subtree is walked by an explicit
// stack on one thread holding at most three descriptors, so neither the stack nor the open
// descriptors grow with the depth of the tree.
//
// A folder's totals are added up by the walk itself as soon as its children are final
// (add_up), so the reduction runs in parallel too; only the files linked more than once, whose
// first link depends on the order of the whole walk, are settled once the walk is over.

#include "plotmere/scan/scan.h"

#include <fcntl.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <span>
#include <unordered_set>

#include "folder_listing.h"
#include "partial_tree.h"
#include "plotmere/scan/path_text.h"
#include "plotmere/scan/saturating.h"
#include "plotmere/scan/tree_builder.h"
#include "plotmere/scan/unique_fd.h"
#include "scan_observer.h"
#include "scan_pool.h"

namespace plotmere::scan {
namespace {

// Folders deeper than this below the root are walked sequentially by walk_deep().
constexpr int kParallelDepth = 64;
// The fewest entries one task of a folder's measuring round takes on.
constexpr std::size_t kMeasureGrain = 16;
// Up to this many entries, a folder's measuring tasks follow the listing's order.
constexpr std::size_t kListingOrderMeasure = 1024;
// A subfolder this large (on ext4, some two thousand entries) is descended before its siblings.
constexpr std::uint64_t kLargeFolderBytes = 64 * 1024;

// How many folder descriptors the parallel walk may hold at once: a quarter of the process's
// limit, so the application keeps most of its descriptors. Beyond it, new folders are walked
// by walk_deep(), which holds at most three per worker.
int folder_descriptor_budget() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 1024;
    }
    return static_cast<int>(std::clamp<rlim_t>(limit.rlim_cur / 4, 8, 1024));
}

// The path of an entry as a chain of names up to the root; the full path is only spelled out
// when an issue needs it.
struct PathLink {
    const PathLink* parent = nullptr;
    std::string_view name;     // the root's link holds the root path as given
    std::optional<Node> node;  // the entry itself, once measured: the loop check reads its identity
    std::uint32_t index = 0;   // its place among its parent's children
};

// (device, inode) of a file: what makes two entries the same file.
using IdentityKey = std::pair<std::uint64_t, std::uint64_t>;
struct IdentityHash {
    std::size_t operator()(const IdentityKey& key) const noexcept {
        std::uint64_t h = key.first * 0x9E3779B97F4A7C15ull ^ key.second;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};
using IdentitySet = std::unordered_set<IdentityKey, IdentityHash>;

std::string full_path(const PathLink* link) {
    std::vector<std::string_view> names;
    std::size_t length = 0;
    for (; link; link = link->parent) {
        names.push_back(link->name);
        length += link->name.size() + 1;
    }
    std::string path;
    path.reserve(length);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it != names.rbegin() && !path.empty() && path.back() != '/') {
            path.push_back('/');
        }
        path.append(*it);
    }
    return path;
}

class Context {
public:
    Context(const ScanOptions& options, const ScanControl& control, std::uint64_t root_device,
            const detail::EntryObserver& observer, TreeBuilder& builder)
        : builder_(builder),
          control_(control),
          observer_(observer),
          root_device_(root_device),
          stop_at_mounts_(options.stop_at_mounts),
          filter_(options.mark_ignored   ? IgnoreFilter::Mark
                  : options.skip_ignored ? IgnoreFilter::Skip
                                         : IgnoreFilter::Off) {}

    const ScanControl& control() const { return control_; }
    TreeBuilder& builder() { return builder_; }
    // Claims a descriptor of the parallel walk's budget; false when it is spent.
    bool claim_descriptor() {
        if (open_folders_.fetch_add(1, std::memory_order_relaxed) < descriptor_budget_) {
            return true;
        }
        open_folders_.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    void release_descriptor() { open_folders_.fetch_sub(1, std::memory_order_relaxed); }
    bool cancelled() const { return control_.is_cancelled(); }
    // Counts an entry at once (the root's, or any with an observer, which reads the count).
    void count_entry(const PathLink* link) const {
        control_.count_entry();
        if (observer_) {
            observer_(full_path(link));
        }
    }
    bool observed() const { return static_cast<bool>(observer_); }
    std::uint64_t root_device() const { return root_device_; }
    bool stop_at_mounts() const { return stop_at_mounts_; }
    IgnoreFilter filter() const { return filter_; }

    void issue(std::string path, std::string message, IoKind kind) {
        ScanIssue item{std::move(path), std::move(message), kind};
        std::lock_guard lock(mutex_);
        issues_.push_back(std::move(item));
    }
    void os_issue(const PathLink* link, int error) {
        issue(full_path(link), os_error_text(error), classify_errno(error));
    }

    std::vector<ScanIssue> take_issues() {
        std::lock_guard lock(mutex_);
        return std::move(issues_);
    }

    // A file linked more than once, noted by the folder that added it up: where it is (its
    // trail, the child indices from the root) and whether it counts in the included totals.
    struct HardLink {
        std::size_t trail_at;
        std::uint32_t trail_length;
        bool counted;
    };
    // Notes children of the folder `folder` leads to: (index, counted) pairs.
    void note_hard_links(const PathLink& folder,
                         const std::vector<std::pair<std::uint32_t, bool>>& children) {
        std::vector<std::uint32_t> trail;
        for (const PathLink* at = &folder; at->parent != nullptr; at = at->parent) {
            trail.push_back(at->index);
        }
        std::reverse(trail.begin(), trail.end());
        std::lock_guard lock(mutex_);
        for (const auto& [index, counted] : children) {
            hard_links_.push_back(
                {link_trails_.size(), static_cast<std::uint32_t>(trail.size() + 1), counted});
            link_trails_.insert(link_trails_.end(), trail.begin(), trail.end());
            link_trails_.push_back(index);
        }
    }
    // Every noted hard link in walk order, and the trails they point into.
    std::vector<HardLink> take_hard_links(std::vector<std::uint32_t>& trails) {
        std::lock_guard lock(mutex_);
        trails = std::move(link_trails_);
        std::vector<HardLink> links = std::move(hard_links_);
        const auto span_of = [&trails](const HardLink& link) {
            return std::span<const std::uint32_t>(trails.data() + link.trail_at, link.trail_length);
        };
        std::sort(links.begin(), links.end(), [&](const HardLink& a, const HardLink& b) {
            const auto x = span_of(a);
            const auto y = span_of(b);
            return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
        });
        return links;
    }

private:
    TreeBuilder& builder_;
    ScanControl control_;
    const detail::EntryObserver& observer_;
    std::uint64_t root_device_;
    bool stop_at_mounts_;
    IgnoreFilter filter_;
    const int descriptor_budget_ = folder_descriptor_budget();
    std::atomic<int> open_folders_{0};
    std::mutex mutex_;  // issues and hard links
    std::vector<ScanIssue> issues_;
    std::vector<HardLink> hard_links_;
    std::vector<std::uint32_t> link_trails_;
};

FileIdentity identity_of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_nlink)};
}

void mark_unavailable(const MutableNode& node) {
    node.set_identity(std::nullopt);
    node.set_own_size(0, 0);
    node.set_readable(false);
    node.set_complete(false);
    node.set_entry_type(EntryType::Unknown);
}

// Fills a node from its metadata. Returns whether it is a folder to descend into.
bool measure(const Context& ctx, const struct stat& st, const MutableNode& node) {
    node.set_identity(identity_of(st));
    node.set_own_size(static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_blocks));
    const EntryType type = S_ISDIR(st.st_mode)                            ? EntryType::Dir
                           : (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) ? EntryType::File
                                                                          : EntryType::Special;
    node.set_entry_type(type);
    node.set_symlink(S_ISLNK(st.st_mode));
    if (ctx.stop_at_mounts() && static_cast<std::uint64_t>(st.st_dev) != ctx.root_device()) {
        node.set_skipped_mount(true);
        node.set_own_size(0, 0);
        return false;
    }
    return type == EntryType::Dir;
}

// Entries counted by one thread's run of work, added to the shared counter every so often
// rather than one by one: each addition pulls the counter's cache line away from the other
// workers. Whatever is left is added when the tally ends, so the final count is exact. With an
// observer, every entry is counted at once, so the observer always sees the exact count.
class EntryTally {
public:
    explicit EntryTally(const Context& ctx) : ctx_(ctx) {}
    ~EntryTally() { flush(); }
    EntryTally(const EntryTally&) = delete;
    EntryTally& operator=(const EntryTally&) = delete;

    void count(const PathLink& link) {
        if (ctx_.observed()) {
            ctx_.count_entry(&link);
        } else if (++pending_ == kBatch) {
            flush();
        }
    }
    void flush() {
        if (pending_ != 0) {
            ctx_.control().count_entries(pending_);
            pending_ = 0;
        }
    }

private:
    static constexpr std::uint64_t kBatch = 64;  // the progress figure still moves smoothly
    const Context& ctx_;
    std::uint64_t pending_ = 0;
};

// Counts and measures one entry of the folder `dir_fd`. Returns whether it is a folder to
// descend into; an unreadable entry becomes an issue and the unavailable shape. `listed_folder`:
// the folder's listing says the entry is a folder, which it stays when it still exists but
// cannot be examined (in a folder that may be listed but not searched).
bool measure_entry(Context& ctx, EntryTally& tally, int dir_fd, const char* name, bool listed_folder,
                   const PathLink& link, const MutableNode& node) {
    tally.count(link);
    struct stat st;
    if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        ctx.os_issue(&link, error);
        mark_unavailable(node);
        if (listed_folder && error != ENOENT) {
            node.set_entry_type(EntryType::Dir);
        }
        return false;
    }
    return measure(ctx, st, node);
}

// A folder that is one of its own ancestors: a folder bind-mounted inside itself keeps its
// device, so no mount boundary stops the walk, and it would be walked again below itself. It
// is not descended and counts as nothing (as du counts it); one issue names it.
void mark_loop(Context& ctx, const PathLink& link, const MutableNode& node) {
    node.set_own_size(0, 0);
    node.set_complete(false);
    ctx.issue(full_path(&link), "File system loop detected", IoKind::Other);
}

// Whether the measured folder `link` names is one of the folders above it.
bool is_own_ancestor(const PathLink& link) {
    const auto id = link.node->identity();
    for (const PathLink* above = link.parent; above && id; above = above->parent) {
        const auto other = above->node ? above->node->identity() : std::nullopt;
        if (other && other->device == id->device && other->inode == id->inode) {
            return true;
        }
    }
    return false;
}

// An opened and listed folder: the descriptor its entries are read through, its sorted
// entries and the ignore files that apply to them.
struct OpenFolder {
    UniqueFd fd;
    FolderListing listing;
    IgnoreScope scope;
    MutableChildren children;  // one per listed entry, in listing order
};

// Opens and lists folder `name` of `parent_fd`, gives `node` one child per listed entry (named,
// not yet measured). An unopenable folder becomes an issue and is left unreadable with no
// children (folder.fd stays invalid). Returns false when the scan is cancelled or stopped; the
// folder is then partial.
bool open_folder(Context& ctx, int parent_fd, const char* name, const PathLink& link, const MutableNode& node,
                 const IgnoreScope* parent_scope, std::string_view scope_name, OpenFolder& folder) {
    folder.fd.reset(::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!folder.fd.valid()) {
        ctx.os_issue(&link, errno);
        node.set_readable(false);
        node.set_complete(false);
        return true;
    }
    if (!folder.listing.read(folder.fd.get(), ctx.control(), ctx.filter(), scope_name, parent_scope,
                             folder.scope)) {
        node.set_partial(true);
        return false;
    }
    for (const ListingError& error : folder.listing.errors()) {
        ctx.issue(full_path(&link), error.message, error.error ? classify_errno(error.error) : IoKind::Other);
    }
    node.set_complete(folder.listing.complete());
    const FolderListing& listing = folder.listing;
    folder.children = ctx.builder().add_children(node, listing.size(),
                                                 [&listing](std::size_t i) { return listing.name(i); });
    return true;
}

void apply_included(const Context& ctx, const FolderListing& listing, std::size_t i,
                    const MutableNode& child) {
    if (ctx.filter() == IgnoreFilter::Mark) {
        child.set_included(!listing.ignored(i));
    }
}

// Whether the open folder `fd` is the folder `node` was measured as.
bool is_same_folder(int fd, Node node) {
    struct stat st;
    const auto id = node.identity();
    return id && ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == id->device &&
           static_cast<std::uint64_t>(st.st_ino) == id->inode;
}

// `reduce` for one folder, run by the walk as soon as the folder's children are final: its
// totals are its own sizes plus its children's, its included totals count only what the
// ignore rules keep (`counted`: the folder and all above it are included), and it is complete
// when it and all its children are. Sums stop at 2^64 - 1.
//
// Files linked more than once count here as if met first. Which link of a file is met first
// depends on the order of the whole walk, so they are noted, and settle_hard_links() takes the
// blocks of every later link back once the walk is over.
void add_up(Context& ctx, const MutableNode& folder, const PathLink& link, bool counted) {
    const MutableChildren children = folder.mutable_children();
    std::uint64_t bytes = folder.own_bytes();
    std::uint64_t blocks = folder.own_blocks();
    std::uint64_t included_bytes = counted ? bytes : 0;
    std::uint64_t included_blocks = counted ? blocks : 0;
    bool complete = folder.complete();
    std::vector<std::pair<std::uint32_t, bool>> links;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const MutableNode child = children[i];
        const bool child_counted = counted && child.included();
        if (!child_counted && child.children().empty()) {
            child.set_totals(child.total_bytes(), child.total_blocks(), 0, 0);
        }
        bytes = saturating_add(bytes, child.total_bytes());
        blocks = saturating_add(blocks, child.total_blocks());
        included_bytes = saturating_add(included_bytes, child.included_bytes());
        included_blocks = saturating_add(included_blocks, child.included_blocks());
        complete = complete && child.complete();
        if (detail::linked_more_than_once(child)) {
            links.emplace_back(static_cast<std::uint32_t>(i), child_counted);
        }
    }
    folder.set_totals(bytes, blocks, included_bytes, included_blocks);
    folder.set_complete(complete);
    if (!links.empty()) {
        ctx.note_hard_links(link, links);
    }
}

// One folder of walk_deep()'s stack.
struct DeepFrame {
    MutableNode node;
    OpenFolder folder;  // folder.fd is released while a child is walked (not the start's)
    PathLink link;
    const char* c_name = nullptr;  // the folder's name in its parent's listing; none for the start
    bool counted = true;           // it and every folder above it are included
    std::size_t next = 0;
    bool lost = false;  // could not be opened again: its unvisited entries are unavailable
};

// Opens folder stack[k] again once its child stack[k + 1] is done. Through the child's ".."
// first; when that leads elsewhere (the child was moved meanwhile) the folder is found again by
// its names from the nearest ancestor still open (the start always is), each step checked to
// be the folder measured. Returns 0, or the error that keeps the folder from being found.
int reopen_parent(std::deque<DeepFrame>& stack, std::size_t k) {
    DeepFrame& folder = stack[k];
    if (const int child_fd = stack[k + 1].folder.fd.get(); child_fd >= 0) {
        UniqueFd up(::openat(child_fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (up.valid() && is_same_folder(up.get(), folder.node)) {
            folder.folder.fd = std::move(up);
            return 0;
        }
    }
    stack[k + 1].folder.fd.reset();  // done with: the walk below holds no more than three
    std::size_t held = k;
    while (!stack[held].folder.fd.valid()) {
        --held;
    }
    UniqueFd at;
    int base = stack[held].folder.fd.get();
    for (std::size_t i = held + 1; i <= k; ++i) {
        UniqueFd next(
            ::openat(base, stack[i].c_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
        if (!next.valid()) {
            return errno;
        }
        if (!is_same_folder(next.get(), stack[i].node)) {
            return ENOENT;  // something else now has that name
        }
        at = std::move(next);
        base = at.get();
    }
    folder.folder.fd = std::move(at);
    return 0;
}

// Walks the subtree below an opened folder on this thread with an explicit stack. Only the
// start folder and the folder being read keep a descriptor (plus, briefly, its child): a
// parent is opened again once a child is done (reopen_parent). A parent that cannot be found
// again is one issue; only its entries not yet visited are lost, and the walk goes on above it.
void walk_deep(Context& ctx, const MutableNode& start, const PathLink& start_link, OpenFolder start_folder,
               bool counted) {
    // Every folder from the root down to the one being read, for the loop check: the stack can
    // be thousands of folders deep, so they are looked up rather than walked.
    IdentitySet ancestors;
    const auto key_of = [](Node node) {
        const auto id = node.identity();
        return id ? std::optional<IdentityKey>(IdentityKey{id->device, id->inode}) : std::nullopt;
    };
    for (const PathLink* above = &start_link; above; above = above->parent) {
        if (const auto key = above->node ? key_of(*above->node) : std::nullopt) {
            ancestors.insert(*key);
        }
    }
    EntryTally tally(ctx);
    std::deque<DeepFrame> stack;
    stack.push_back(DeepFrame{start, std::move(start_folder), start_link, nullptr, counted});
    while (!stack.empty()) {
        if (ctx.cancelled()) {
            return;
        }
        DeepFrame& frame = stack.back();
        const MutableChildren& children = frame.folder.children;
        if (frame.next == children.size()) {
            add_up(ctx, frame.node, frame.link, frame.counted);
            if (stack.size() > 1) {
                const std::size_t k = stack.size() - 2;
                DeepFrame& parent = stack[k];
                if (!parent.folder.fd.valid() && !parent.lost) {
                    if (const int error = reopen_parent(stack, k); error != 0) {
                        parent.lost = true;
                        parent.node.set_complete(false);
                        ctx.os_issue(&parent.link, error);
                    }
                }
            }
            if (const auto key = key_of(frame.node)) {
                ancestors.erase(*key);
            }
            stack.pop_back();
            continue;
        }
        const std::size_t i = frame.next++;
        const MutableNode child = children[i];
        const PathLink child_link{&frame.link, frame.folder.listing.name(i), child,
                                  static_cast<std::uint32_t>(i)};
        if (frame.lost) {
            tally.count(child_link);
            mark_unavailable(child);
            apply_included(ctx, frame.folder.listing, i, child);
            continue;
        }
        const char* name = frame.folder.listing.c_name(i);
        const bool descend = measure_entry(ctx, tally, frame.folder.fd.get(), name,
                                           frame.folder.listing.listed_folder(i), child_link, child);
        apply_included(ctx, frame.folder.listing, i, child);
        if (!descend) {
            continue;
        }
        const auto key = key_of(child);
        if (key && ancestors.contains(*key)) {
            mark_loop(ctx, child_link, child);
            continue;
        }
        if (ctx.cancelled()) {
            child.set_partial(true);
            return;
        }
        OpenFolder sub;
        if (!open_folder(ctx, frame.folder.fd.get(), name, child_link, child, &frame.folder.scope,
                         child_link.name, sub)) {
            return;
        }
        if (!sub.fd.valid() || sub.children.empty()) {
            continue;
        }
        if (&frame != &stack.front()) {
            frame.folder.fd.reset();
        }
        if (key) {
            ancestors.insert(*key);
        }
        const bool child_counted = frame.counted && child.included();
        stack.push_back(DeepFrame{child, std::move(sub), child_link, name, child_counted});
    }
}

// `visit` for an entry below the root, its first half: measure it. Returns whether it is a
// folder to descend into (not one of its own ancestors).
bool measure_child(Context& ctx, EntryTally& tally, int dir_fd, const char* name, bool listed_folder,
                   const PathLink& link, const MutableNode& node) {
    if (ctx.cancelled()) {
        return false;
    }
    if (!measure_entry(ctx, tally, dir_fd, name, listed_folder, link, node)) {
        return false;
    }
    if (is_own_ancestor(link)) {
        mark_loop(ctx, link, node);
        return false;
    }
    return true;
}

// Lists folder `name` of `parent_fd` and visits its entries in two rounds: every entry is
// measured first, then the subfolders are descended, both in parallel. Both rounds follow the
// order the kernel listed the entries (FolderListing::in_listing_order), except a large folder's
// measuring round, whose tasks take runs of neighbouring names. Large subfolders are descended
// first, the largest first (a folder's own size grows with the number of entries it lists): one
// starts while the others still keep every worker busy, instead of last with its long serial
// listing, and the walk does not end with one worker alone in it. Putting every subfolder in
// order of size cost more than it saved: the kernel takes longer to look entries up in an order
// other than the one it cached them in.
void visit_folder(Context& ctx, int parent_fd, const char* name, const PathLink& link,
                  const MutableNode& node, int depth, bool counted, const IgnoreScope* parent_scope,
                  std::string_view scope_name) {
    OpenFolder folder;
    if (!open_folder(ctx, parent_fd, name, link, node, parent_scope, scope_name, folder) ||
        !folder.fd.valid()) {
        return;
    }
    const std::size_t count = folder.listing.size();
    if (count == 0) {
        return;
    }
    if (depth >= kParallelDepth || !ctx.claim_descriptor()) {
        walk_deep(ctx, node, link, std::move(folder), counted);
        return;
    }
    struct Claim {
        Context& ctx;
        ~Claim() { ctx.release_descriptor(); }
    } claim{ctx};
    const MutableChildren& children = folder.children;
    const auto child_link = [&](std::size_t i) {
        return PathLink{&link, folder.listing.name(i), children[i], static_cast<std::uint32_t>(i)};
    };

    std::vector<std::uint8_t> descend(count, 0);
    const auto measure_at = [&](EntryTally& tally, std::size_t i) {
        descend[i] = measure_child(ctx, tally, folder.fd.get(), folder.listing.c_name(i),
                                   folder.listing.listed_folder(i), child_link(i), children[i]);
        apply_included(ctx, folder.listing, i, children[i]);
    };
    // Tasks of at least kMeasureGrain entries (some 40 microseconds of system calls): smaller
    // tasks cost more to make and steal than they save. A task is split off only for a worker that
    // would otherwise wait, so a folder is mostly measured by one worker, in the order the kernel
    // listed its entries. A large folder's tasks take runs of neighbouring names instead: in
    // listing order, two workers would write all over the same large child block at once, and in
    // the 50,000-file scan its records' first writes then took eight times as long.
    const bool by_listing = count <= kListingOrderMeasure;
    const auto measure_range = [&](std::size_t begin, std::size_t end) {
        EntryTally tally(ctx);
        for (std::size_t k = begin; k != end; ++k) {
            measure_at(tally, by_listing ? folder.listing.in_listing_order(k) : k);
        }
    };
    if (count <= kMeasureGrain) {
        measure_range(0, count);
    } else {
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, count, kMeasureGrain),
            [&](const tbb::blocked_range<std::size_t>& range) { measure_range(range.begin(), range.end()); });
    }

    std::vector<std::uint32_t> subfolders;
    for (std::size_t r = 0; r < count; ++r) {
        if (const std::size_t i = folder.listing.in_listing_order(r); descend[i]) {
            subfolders.push_back(static_cast<std::uint32_t>(i));
        }
    }
    const auto is_large = [&](std::uint32_t i) { return children[i].own_bytes() >= kLargeFolderBytes; };
    if (std::any_of(subfolders.begin(), subfolders.end(), is_large)) {
        const auto large_end = std::stable_partition(subfolders.begin(), subfolders.end(), is_large);
        std::stable_sort(subfolders.begin(), large_end, [&](std::uint32_t a, std::uint32_t b) {
            return children[a].own_bytes() > children[b].own_bytes();
        });
    }
    const auto descend_into = [&](std::uint32_t i) {
        if (ctx.cancelled()) {
            children[i].set_partial(true);
            return;
        }
        const PathLink sub = child_link(i);
        visit_folder(ctx, folder.fd.get(), folder.listing.c_name(i), sub, children[i], depth + 1,
                     counted && children[i].included(), &folder.scope, sub.name);
    };
    if (subfolders.size() == 1) {
        descend_into(subfolders.front());
    } else if (!subfolders.empty()) {
        // One task per subfolder: each is worth far more than a task costs, and the largest
        // must not wait behind others grouped with it.
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, subfolders.size()),
            [&](const tbb::blocked_range<std::size_t>& range) {
                for (std::size_t k = range.begin(); k != range.end(); ++k) {
                    descend_into(subfolders[k]);
                }
            },
            tbb::simple_partitioner());
    }
    add_up(ctx, node, link, counted);
}

// Ignore files of the folders above the scan root, outermost first. Read only when a filter
// is on; the root's own files come from its listing. `root_name` receives the root folder's
// own name, which paths relative to those folders go through.
std::deque<IgnoreScope> ancestor_scopes(Context& ctx, const std::string& root, std::string& root_name) {
    std::deque<IgnoreScope> scopes;
    char* resolved = ::realpath(root.c_str(), nullptr);
    if (!resolved) {
        return scopes;
    }
    const std::string absolute(resolved);
    std::free(resolved);
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < absolute.size();) {
        std::size_t j = absolute.find('/', i);
        if (j == std::string::npos)
            j = absolute.size();
        if (j > i)
            parts.push_back(absolute.substr(i, j - i));
        i = j + 1;
    }
    if (parts.empty()) {
        return scopes;  // the root is "/": nothing above it
    }
    root_name = parts.back();
    // Folder k of the chain is "/" followed by parts[0..k); the last one is the root's parent.
    UniqueFd dir(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t k = 0; k < parts.size() && dir.valid(); ++k) {
        IgnoreScope& scope = scopes.emplace_back();
        scope.name = k == 0 ? std::string() : parts[k - 1];
        struct stat st;
        scope.has_git = ::fstatat(dir.get(), ".git", &st, AT_SYMLINK_NOFOLLOW) == 0;
        for (const char* file : {".ignore", ".gitignore"}) {
            std::optional<IgnoreRules>& rules = file[1] == 'i' ? scope.dot_ignore : scope.git_ignore;
            ListingError error;
            if (!read_ignore_file(dir.get(), file, rules, error)) {
                ctx.issue(root, error.message, error.error ? classify_errno(error.error) : IoKind::Other);
            }
        }
        scope.attach(scopes.size() > 1 ? &scopes[scopes.size() - 2] : nullptr);
        dir.reset(::openat(dir.get(), parts[k].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    return scopes;
}

// The rest of `reduce`, once the walk is over: in walk order (parent before children, children
// in path order) the first link met of each file linked more than once keeps its blocks, and
// every later link gives them back, from its own totals and from every folder above it. The
// included totals do the same among the links that count in them.
bool settle_hard_links(Context& ctx, const MutableNode& root, const ScanControl& control) {
    std::vector<std::uint32_t> trails;
    const std::vector<Context::HardLink> links = ctx.take_hard_links(trails);
    IdentitySet counted_total, counted_included;
    // What a sum gives back; a sum that reached 2^64 - 1 stays there.
    const auto minus = [](std::uint64_t sum, std::uint64_t part) {
        return sum == std::numeric_limits<std::uint64_t>::max() ? sum : sum - part;
    };
    std::vector<MutableNode> chain;
    for (const Context::HardLink& link : links) {
        if (control.is_cancelled()) {
            return false;
        }
        chain.assign(1, root);
        for (std::uint32_t k = 0; k < link.trail_length; ++k) {
            chain.push_back(chain.back().mutable_children()[trails[link.trail_at + k]]);
        }
        const MutableNode file = chain.back();
        const FileIdentity id = *file.identity();
        const IdentityKey key{id.device, id.inode};
        const bool later = !counted_total.insert(key).second;
        const bool later_included = link.counted && !counted_included.insert(key).second;
        if (!later && !later_included) {
            continue;
        }
        const std::uint64_t blocks = file.own_blocks();
        file.set_duplicate_link(later);
        file.set_totals(file.own_bytes(), later ? 0 : blocks, link.counted ? file.own_bytes() : 0,
                        link.counted && !later_included ? blocks : 0);
        chain.pop_back();
        for (const MutableNode& folder : chain) {
            folder.set_totals(
                folder.total_bytes(), later ? minus(folder.total_blocks(), blocks) : folder.total_blocks(),
                folder.included_bytes(),
                later_included ? minus(folder.included_blocks(), blocks) : folder.included_blocks());
        }
    }
    return true;
}

void sort_issues(std::vector<ScanIssue>& issues) {
    std::stable_sort(issues.begin(), issues.end(), [](const ScanIssue& a, const ScanIssue& b) {
        const int order = compare_path_order(a.path, b.path);
        return order != 0 ? order < 0 : a.message < b.message;
    });
}

ScanError cancelled_error() {
    return ScanError{ScanError::Case::Cancelled, {}, {}};
}

}  // namespace

namespace detail {

ScanResult scan_tree_observed(const std::string& root, const ScanOptions& options, const ScanControl& control,
                              const EntryObserver& observer) {
    if (control.is_cancelled() && !control.is_stopped()) {
        return cancelled_error();
    }
    struct stat st;
    if (::fstatat(AT_FDCWD, root.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        return ScanError{ScanError::Case::Io, root, os_error_text(error)};
    }
    TreeBuilder builder;
    const MutableNode tree = builder.add_root(root);
    Context ctx(options, control, static_cast<std::uint64_t>(st.st_dev), observer, builder);
    const std::optional<ScanError> pool_error = run_in_pool(options.threads.value_or(0), control, [&] {
        std::string root_scope_name;
        std::deque<IgnoreScope> above;
        if (ctx.filter() != IgnoreFilter::Off) {
            above = ancestor_scopes(ctx, root, root_scope_name);
        }
        const PathLink link{nullptr, root, tree};
        ctx.count_entry(&link);
        if (measure(ctx, st, tree)) {
            visit_folder(ctx, AT_FDCWD, root.c_str(), link, tree, 0, true,
                         above.empty() ? nullptr : &above.back(), root_scope_name);
        }
    });
    if (pool_error) {
        return *pool_error;
    }
    if (control.is_cancelled() && !control.is_stopped()) {
        return cancelled_error();
    }
    ScanReport report;
    if (!control.is_cancelled() && !settle_hard_links(ctx, tree, control) && !control.is_stopped()) {
        return cancelled_error();
    }
    report.tree = std::move(builder).finish();
    if (control.is_stopped()) {
        // Stopped during the walk or while its hard links were settled: what was measured is
        // added up again on its own, so nothing the walk had summed counts twice.
        // A stop that came after the walk leaves a whole tree, which is no partial map.
        report.tree = keep_measured(report.tree);
        report.stopped = report.tree.root().partial();
    }
    report.issues = ctx.take_issues();
    sort_issues(report.issues);
    report.entries = control.is_stopped() ? report.tree.entries() : control.entries_scanned();
    return report;
}

}  // namespace detail

ScanResult scan_tree(const std::string& root, const ScanOptions& options, const ScanControl& control) {
    return detail::scan_tree_observed(root, options, control, {});
}

Tree build_tree(const std::string& root, bool skip_ignored, bool mark_ignored) {
    ScanOptions options;
    options.skip_ignored = skip_ignored;
    options.mark_ignored = mark_ignored;
    ScanResult result = scan_tree(root, options, ScanControl());
    if (auto* report = std::get_if<ScanReport>(&result)) {
        return std::move(report->tree);
    }
    return unavailable(root);
}

}  // namespace plotmere::scan
