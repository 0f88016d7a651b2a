#include "CoreSession/prefault.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace prefault {
namespace {

constexpr std::uintptr_t pageSize = 4096;
constexpr std::uintptr_t block = 64 * pageSize;

}  // namespace

std::future<void> inBackground(std::vector<Range> ranges) {
    return std::async(std::launch::async, [ranges = std::move(ranges)] {
#ifdef MADV_POPULATE_WRITE
        for (const Range& range : ranges) {
            const auto begin = (reinterpret_cast<std::uintptr_t>(range.data) + pageSize - 1) & ~(pageSize - 1);
            const auto end = (reinterpret_cast<std::uintptr_t>(range.data) + range.size) & ~(pageSize - 1);
            if (end <= begin) {
                continue;
            }
            if (!range.fromTheEnd) {
                ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
                continue;
            }
            for (std::uintptr_t last = end; last > begin;) {
                const std::uintptr_t first = last - std::min(block, last - begin);
                ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
                last = first;
            }
        }
#endif
    });
}

}  // namespace prefault
