#pragma once
// Faulting in fresh memory ahead of its first write.
//
// A fresh page costs a fault on its first write, one page at a time; the first frame of a large
// folder writes thousands of them. Asked for in one call on a helper thread, the kernel fills
// a range's pages while the decoder does its own work.

#include <cstddef>
#include <future>
#include <vector>

namespace prefault {

struct Range {
    void* data = nullptr;
    std::size_t size = 0;
};

// Faults in the whole pages of `ranges` as writable on a helper thread. The helper only asks the
// kernel for pages; it reads and writes nothing, so the memory may be written meanwhile. The
// future's destructor waits for it. Where no thread can be started or the kernel cannot, the
// pages simply fault on first write.
std::future<void> inBackground(std::vector<Range> ranges);

}  // namespace prefault
