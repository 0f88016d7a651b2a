#pragma once
// A bounded heap that keeps the highest-ranked entries offered to it.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "plotmere/query/ranked_entry.h"

namespace plotmere::query::detail {

class TopEntries {
public:
    explicit TopEntries(std::size_t capacity) : capacity_(capacity) {}

    void offer(RankedEntry entry) {
        if (heap_.size() < capacity_) {
            heap_.push_back(entry);
            std::push_heap(heap_.begin(), heap_.end(), ranks_before);
        } else if (capacity_ > 0 && ranks_before(entry, heap_.front())) {
            // Most offers end at the comparison above: the front is the lowest kept.
            std::pop_heap(heap_.begin(), heap_.end(), ranks_before);
            heap_.back() = entry;
            std::push_heap(heap_.begin(), heap_.end(), ranks_before);
        }
    }

    void merge(const TopEntries& other) {
        for (const RankedEntry& entry : other.heap_) {
            offer(entry);
        }
    }

    // The kept entries, highest first.
    std::vector<RankedEntry> sorted() const {
        std::vector<RankedEntry> out = heap_;
        std::sort(out.begin(), out.end(), ranks_before);
        return out;
    }

private:
    std::size_t capacity_;
    std::vector<RankedEntry> heap_;  // a heap whose front ranks lowest
};

}  // namespace plotmere::query::detail
