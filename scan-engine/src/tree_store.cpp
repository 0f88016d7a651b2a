#include "tree_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace plotmere::scan::detail {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
// A small tree fits its first chunk, in small pages: a huge page costs as much to clear as
// some sixteen small ones cost to fault in.
constexpr std::size_t kFirstChunk = 64 * 1024;
constexpr std::size_t kLargestChunk = 4 * kHugePage;
// A block larger than this gets a mapping of its own rather than most of a chunk.
constexpr std::size_t kOwnMapping = kHugePage;
// Above this, a small page is dear enough to fault in that huge pages pay (see map_chunk).
constexpr double kDearSmallPageNs = 4000;

// Fresh anonymous memory reads as zero and costs nothing until first written, so a chunk's
// unused tail never counts against the process. From a huge page's size on, chunks are whole
// huge pages, aligned to them, and offered to the kernel as such where huge pages are the
// cheaper kind (TreeStore::map_chunk).
std::byte* map_zeroed(std::size_t& bytes, bool huge_pages) {
    const bool huge = bytes >= kHugePage;
    const std::size_t unit = huge ? kHugePage : kPage;
    bytes = (bytes + unit - 1) & ~(unit - 1);
    const std::size_t slack = huge ? kHugePage : 0;
    void* at = ::mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) {
        throw std::bad_alloc();
    }
    auto* data = static_cast<std::byte*>(at);
    if (huge) {
        const std::size_t head = (kHugePage - reinterpret_cast<std::uintptr_t>(data) % kHugePage) % kHugePage;
        if (head != 0) {
            ::munmap(data, head);
        }
        ::munmap(data + head + bytes, kHugePage - head);
        data += head;
        // Said either way: where the kernel gives huge pages unasked, small ones must be asked.
        ::madvise(data, bytes, huge_pages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    }
    return data;
}

// Writes the first `bytes` at `data`, one write per small page, and returns what faulting
// them in cost, in nanoseconds per small page. The tree fills the same memory next.
double touch(std::byte* data, std::size_t bytes) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < bytes; at += kPage) {
        *static_cast<volatile std::byte*>(data + at) = std::byte{0};
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    return took.count() * kPage / static_cast<double>(bytes);
}

}  // namespace

TreeStore::TreeStore() = default;

TreeStore::~TreeStore() {
    for (const Chunk& chunk : chunks_) {
        ::munmap(chunk.data, chunk.size);
    }
    for (auto& segment : segments_) {
        std::free(segment.load(std::memory_order_relaxed));
    }
}

std::byte* TreeStore::allocate(std::size_t bytes) {
    bytes = (bytes + 7) & ~std::size_t{7};
    const std::lock_guard lock(mutex_);
    block_bytes_ += bytes;
    if (static_cast<std::size_t>(limit_ - cursor_) >= bytes) {
        return std::exchange(cursor_, cursor_ + bytes);
    }
    chunks_.reserve(chunks_.size() + 1);
    if (bytes > kOwnMapping) {
        std::size_t size = bytes;
        std::byte* data = map_chunk(size);
        chunks_.push_back({data, size});
        return data;
    }
    // 64 KiB, then huge pages: 2, 4 and 8 MiB.
    next_chunk_ = next_chunk_ == 0 ? kFirstChunk : std::clamp(next_chunk_ * 2, kHugePage, kLargestChunk);
    std::size_t size = std::max(next_chunk_, bytes);
    std::byte* data = map_chunk(size);
    chunks_.push_back({data, size});
    cursor_ = data + bytes;
    limit_ = data + size;
    return data;
}

// Building a large tree is bounded by first-touch page faults where they are dear, and what
// they cost depends on the machine more than on anything here. Where a small page costs some
// 12 microseconds to fault in, one huge page saves most of the price of its 512 small ones.
// Where a small page costs 1 to 2 microseconds, small pages build the tree faster: the kernel
// clears a huge page all at once, long before the tree writes most of it, so those writes find
// the cache cold, and a huge page the host has never backed took 2 to 4 ms to clear. So the
// first chunk's small pages are timed as they are faulted in, and the rest of the tree takes
// huge pages only where they proved dear.
std::byte* TreeStore::map_chunk(std::size_t& size) {
    std::byte* data = map_zeroed(size, huge_pages_);
    if (!pages_timed_) {
        pages_timed_ = true;
        huge_pages_ = touch(data, std::min(size, kFirstChunk)) > kDearSmallPageNs;
    }
    return data;
}

std::uint32_t TreeStore::add_folder(NodeRecord* first, std::uint32_t count) {
    const std::lock_guard lock(mutex_);
    if (folders_ == std::numeric_limits<std::uint32_t>::max() - 1) {
        throw std::length_error("too many folders in one tree");
    }
    const std::uint32_t index = folders_;
    const unsigned segment = segment_of(index);
    FolderRecord* records = segments_[segment].load(std::memory_order_relaxed);
    if (records == nullptr) {
        records = static_cast<FolderRecord*>(
            std::calloc(std::size_t{kFirstSegment} << segment, sizeof(FolderRecord)));
        if (records == nullptr) {
            throw std::bad_alloc();
        }
        segments_[segment].store(records, std::memory_order_release);
    }
    ++folders_;
    FolderRecord& record = folder(index + 1);
    record.first = first;
    record.count = count;
    return index + 1;
}

std::uint16_t TreeStore::device_slot(std::uint64_t device) {
    // Nearly every entry is on the first device met: the lookup is a short scan without a lock.
    unsigned count = device_count_.load(std::memory_order_acquire);
    for (unsigned slot = 0; slot < count; ++slot) {
        if (devices_[slot].load(std::memory_order_relaxed) == device) {
            return static_cast<std::uint16_t>(slot);
        }
    }
    const std::lock_guard lock(devices_mutex_);
    count = device_count_.load(std::memory_order_relaxed);
    for (unsigned slot = 0; slot < count; ++slot) {
        if (devices_[slot].load(std::memory_order_relaxed) == device) {
            return static_cast<std::uint16_t>(slot);
        }
    }
    if (count == devices_.size()) {
        return NodeRecord::kDeviceWide;
    }
    devices_[count].store(device, std::memory_order_relaxed);
    device_count_.store(count + 1, std::memory_order_release);
    return static_cast<std::uint16_t>(count);
}

WideValues TreeStore::wide(const NodeRecord* record) const {
    const std::lock_guard lock(wide_mutex_);
    const auto found = wide_.find(record);
    return found == wide_.end() ? WideValues{} : found->second;
}

std::uint64_t TreeStore::memory_bytes() const {
    // A map entry costs its value, the key, a next pointer, a cached hash and a bucket slot.
    constexpr std::uint64_t kWideEntry = sizeof(WideValues) + 4 * sizeof(void*);
    const std::lock_guard lock(wide_mutex_);
    return sizeof(TreeStore) + block_bytes_ + std::uint64_t{folders_} * sizeof(FolderRecord) +
           wide_.size() * kWideEntry;
}

bool TreeStore::partial(const NodeRecord* record) const {
    if (!any_partial_.load(std::memory_order_acquire)) {
        return false;
    }
    const std::lock_guard lock(partial_mutex_);
    return partial_.contains(record);
}

void TreeStore::set_partial(const NodeRecord* record, bool value) {
    const std::lock_guard lock(partial_mutex_);
    if (value) {
        partial_.insert(record);
        any_partial_.store(true, std::memory_order_release);
    } else {
        partial_.erase(record);
    }
}

}  // namespace plotmere::scan::detail
