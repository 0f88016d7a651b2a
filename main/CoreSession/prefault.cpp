/*
 * Asks the kernel on one helper thread, through madvise with MADV_POPULATE_WRITE, to fault in each
 * range's whole pages; without that flag the thread does nothing.
 */
#include "CoreSession/prefault.h"

#include <sys/mman.h>

#include <cstdint>
#include <system_error>

namespace prefault {

std::future<void> inBackground(std::vector<Range> ranges) try {
    return std::async(std::launch::async, [ranges = std::move(ranges)] {
#ifdef MADV_POPULATE_WRITE
        for (const Range& range : ranges) {
            // Rounds the start up and the end down to 4096-byte boundaries, so a partial page is
            // skipped: data 0x1010, size 0x3000 gives 0x2000 to 0x4000.
            const auto begin = (reinterpret_cast<std::uintptr_t>(range.data) + 4095) & ~std::uintptr_t(4095);
            const auto end =
                (reinterpret_cast<std::uintptr_t>(range.data) + range.size) & ~std::uintptr_t(4095);
            if (end > begin) {
                ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
            }
        }
#endif
    });
} catch (const std::system_error&) {
    return {};  // no thread to spare: the pages fault on first write
}

}  // namespace prefault
