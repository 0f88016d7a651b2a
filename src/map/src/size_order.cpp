#include "size_order.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace plotmere::map::detail {

void sort_in_size_order(std::span<Item> items, std::vector<Item>& buffer) {
    // Small folders: a comparison sort. The order is total (index breaks ties), so it needs
    // no stability.
    if (items.size() < 256) {
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        return;
    }
    // Large folders (a single folder can hold hundreds of thousands of entries, and a frame
    // sorts the viewed one twice): a stable least-significant-byte radix sort on the
    // complemented size, which yields larger sizes first while equal sizes keep their
    // ascending index order. Bytes on which all sizes agree are skipped, so typical sizes
    // take three or four passes.
    std::uint64_t varying = 0;
    const std::uint64_t first = items.front().second;
    for (const Item& item : items) {
        varying |= item.second ^ first;
    }
    buffer.resize(items.size());
    Item* from = items.data();
    Item* to = buffer.data();
    for (unsigned shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 0xFF) == 0) {
            continue;
        }
        std::array<std::size_t, 256> start{};
        for (std::size_t i = 0; i < items.size(); ++i) {
            ++start[0xFF - ((from[i].second >> shift) & 0xFF)];
        }
        std::size_t position = 0;
        for (std::size_t& slot : start) {
            const std::size_t count = slot;
            slot = position;
            position += count;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            to[start[0xFF - ((from[i].second >> shift) & 0xFF)]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != items.data()) {
        std::copy(from, from + items.size(), items.data());
    }
}

}  // namespace plotmere::map::detail
