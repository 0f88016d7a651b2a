/*
 * Recycles the malloc blocks that hold outgoing documents. A document's block is taken either from
 * a kept block or from a fresh malloc. It is registered with lend once handed to the caller.
 * pm_string_free returns it through give_back, which keeps it for reuse or frees it. One mutex
 * guards both lists, and the pool itself is never destroyed. populate_in_background can pre-fault
 * a block's pages on another thread.
 */
#include "document_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

namespace plotmere::bridge::document_pool {
namespace {

// Kept blocks: enough for the document being decoded and the next one.
constexpr std::size_t kKeptBlocks = 2;
// Blocks above 64 MiB are freed on return rather than kept, so the kept list holds at most two
// blocks of 64 MiB each, 128 MiB in all.
constexpr std::size_t kLargestKept = 64 * 1024 * 1024;

struct Block {
    char* data;
    std::size_t capacity;
};

class Pool {
public:
    // granted can exceed capacity when a larger kept block is reused: asking for 3 MiB with kept
    // blocks of 8 and 4 MiB returns the 4 MiB one. fresh tells the caller that the block's pages
    // were just allocated.
    char* take(std::size_t capacity, std::size_t& granted, bool& fresh) {
        fresh = false;
        {
            const std::lock_guard lock(mutex_);
            // The smallest kept block that is large enough.
            auto best = kept_.end();
            for (auto it = kept_.begin(); it != kept_.end(); ++it) {
                if (it->capacity >= capacity && (best == kept_.end() || it->capacity < best->capacity)) {
                    best = it;
                }
            }
            if (best != kept_.end()) {
                const Block block = *best;
                kept_.erase(best);
                granted = block.capacity;
                return block.data;
            }
        }
        // malloc runs after the lock is dropped, so other threads are not held up by it. A failure
        // throws bad_alloc, which the C interface turns into NULL.
        void* data = std::malloc(capacity);
        if (data == nullptr) {
            throw std::bad_alloc();
        }
        fresh = true;
        granted = capacity;
        return static_cast<char*>(data);
    }

    void lend(char* data, std::size_t capacity) {
        const std::lock_guard lock(mutex_);
        // Keeps at most one record per address by replacing any older record for the same pointer.
        // Blocks under kSmallest are not recorded, so give_back returns false for them and
        // pm_string_free frees them directly.
        std::erase_if(lent_, [data](const Block& block) { return block.data == data; });
        if (capacity >= kSmallest) {
            lent_.push_back({data, capacity});
        }
    }

    bool give_back(char* data) {
        Block freed{nullptr, 0};
        {
            const std::lock_guard lock(mutex_);
            const auto found = std::find_if(lent_.begin(), lent_.end(),
                                            [data](const Block& block) { return block.data == data; });
            if (found == lent_.end()) {
                return false;
            }
            const Block block = *found;
            lent_.erase(found);
            if (block.capacity <= kLargestKept) {
                kept_.push_back(block);
                // When a third block arrives, the smallest of the three is evicted, possibly the
                // one just returned. With 4 and 8 MiB kept, a returning 2 MiB block is freed at
                // once.
                if (kept_.size() <= kKeptBlocks) {
                    return true;
                }
                // Keep the largest ones: a large folder's frames are the ones worth keeping.
                const auto smallest =
                    std::min_element(kept_.begin(), kept_.end(),
                                     [](const Block& a, const Block& b) { return a.capacity < b.capacity; });
                freed = *smallest;
                kept_.erase(smallest);
            } else {
                freed = block;
            }
        }
        // free runs after the lock is released.
        std::free(freed.data);
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<Block> lent_;  // handed to callers, not yet given back
    std::vector<Block> kept_;  // given back, ready for the next document
};

// Never destroyed: pm_string_free may run while the process's exit handlers do.
Pool& pool() {
    static Pool* const instance = new Pool;
    return *instance;
}

}  // namespace

char* take(std::size_t capacity, std::size_t& granted, bool& fresh) {
    return pool().take(capacity, granted, fresh);
}

std::future<void> populate_in_background(char* block, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    // begin rounds up and end rounds down to 4096-byte pages, so only pages wholly inside the
    // block are touched. A block at 0x1010 of size 0x3000 gives 0x2000 to 0x4000.
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + 4095) & ~std::uintptr_t(4095);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~std::uintptr_t(4095);
    if (end > begin) {
        try {
            // A std::async future blocks in its destructor until the thread ends, so whoever holds
            // it decides when populating must be finished. The empty future returned below has
            // nothing to wait for.
            return std::async(std::launch::async, [begin, end] {
                ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
            });
        } catch (const std::system_error&) {
            // No thread to spare: the pages fault on first write.
        }
    }
#else
    (void)block;
    (void)size;
#endif
    return {};
}

void lend(char* block, std::size_t capacity) {
    pool().lend(block, capacity);
}

bool give_back(char* block) {
    return pool().give_back(block);
}

}  // namespace plotmere::bridge::document_pool
