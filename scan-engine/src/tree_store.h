#pragma once
// The storage behind a Tree (node.h): the chunks that hold the child blocks, the folder
// records, the device table and the side table of rare values.

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "plotmere/scan/node.h"

namespace plotmere::scan::detail {

// The children of one folder and, once set, its totals.
struct FolderRecord {
    NodeRecord* first;
    std::uint32_t count;
    std::uint64_t total_bytes;
    std::uint64_t total_blocks;
};
static_assert(sizeof(FolderRecord) == 32);

// Values too wide for an entry's record; which ones apply says the record's bits and fields.
struct WideValues {
    std::uint64_t own_blocks = 0;
    std::uint64_t links = 0;
    std::uint64_t device = 0;
    std::uint64_t total_bytes = 0;
    std::uint64_t total_blocks = 0;
    std::uint64_t included_bytes = 0;
    std::uint64_t included_blocks = 0;
};

class TreeStore {
public:
    TreeStore();
    ~TreeStore();
    TreeStore(const TreeStore&) = delete;
    TreeStore& operator=(const TreeStore&) = delete;

    // `bytes` zero-filled bytes, 8-byte aligned, that live as long as the store.
    std::byte* allocate(std::size_t bytes);

    // A new folder record for `count` children from `first`; returns 1 + its index.
    std::uint32_t add_folder(NodeRecord* first, std::uint32_t count);
    FolderRecord& folder(std::uint32_t id) noexcept {
        const std::uint64_t position = std::uint64_t{id} - 1 + kFirstSegment;
        const unsigned segment = segment_of(id - 1);
        return segments_[segment].load(
            std::memory_order_acquire)[position - (std::uint64_t{kFirstSegment} << segment)];
    }
    const FolderRecord& folder(std::uint32_t id) const noexcept {
        return const_cast<TreeStore*>(this)->folder(id);
    }

    // The device's slot, numbered on first sight; NodeRecord::kDeviceWide once the table is full.
    std::uint16_t device_slot(std::uint64_t device);
    std::uint64_t device(std::uint16_t slot) const noexcept {
        return devices_[slot].load(std::memory_order_acquire);
    }

    // The side values of `record` (all zero when it has none).
    WideValues wide(const NodeRecord* record) const;
    // Changes the side values of `record` under the table's lock.
    template <class Edit>
    void edit_wide(const NodeRecord* record, const Edit& edit) {
        const std::lock_guard lock(wide_mutex_);
        edit(wide_[record]);
    }

    // Folders of a stopped scan whose measuring did not finish: few, and only in such trees,
    // so they are kept aside rather than in a record bit.
    bool partial(const NodeRecord* record) const;
    void set_partial(const NodeRecord* record, bool value);

    NodeRecord* root = nullptr;
    std::atomic<std::uint64_t> entries{0};
    std::uint64_t memory_bytes() const;

private:
    // A fresh mapping of at least `size` bytes (rounded up in place), in the cheaper kind of page.
    std::byte* map_chunk(std::size_t& size);

    // Folder record segment k holds kFirstSegment << k records, so a small tree takes a small
    // segment and 25 segments cover every 32-bit index.
    static constexpr std::uint32_t kFirstSegment = 256;
    static constexpr unsigned kSegments = 25;
    static unsigned segment_of(std::uint32_t index) noexcept {
        return static_cast<unsigned>(std::bit_width(std::uint64_t{index} + kFirstSegment)) -
               static_cast<unsigned>(std::bit_width(std::uint64_t{kFirstSegment}));
    }

    struct Chunk {
        std::byte* data;
        std::size_t size;
    };
    std::mutex mutex_;  // chunks and folder records
    std::vector<Chunk> chunks_;
    std::byte* cursor_ = nullptr;
    std::byte* limit_ = nullptr;
    std::size_t next_chunk_ = 0;
    bool pages_timed_ = false;  // the first chunk's small pages were timed
    bool huge_pages_ = false;   // later chunks take huge pages
    std::uint64_t block_bytes_ = 0;
    std::uint32_t folders_ = 0;
    std::array<std::atomic<FolderRecord*>, kSegments> segments_{};

    std::mutex devices_mutex_;
    std::array<std::atomic<std::uint64_t>, NodeRecord::kDeviceWide> devices_{};
    std::atomic<unsigned> device_count_{0};

    mutable std::mutex wide_mutex_;
    std::unordered_map<const NodeRecord*, WideValues> wide_;

    mutable std::mutex partial_mutex_;
    std::unordered_set<const NodeRecord*> partial_;
    std::atomic<bool> any_partial_{false};  // spares every reader the lock in the usual tree
};

}  // namespace plotmere::scan::detail
