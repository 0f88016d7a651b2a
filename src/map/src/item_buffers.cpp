/*
 * Lends each ItemBuffers object the calling thread's cached item vectors, emptied, and takes them
 * back when it is destroyed. An object made while another lives on the same thread gets only empty
 * leftovers.
 */
#include "item_buffers.h"

#include <utility>

namespace plotmere::map::detail {
namespace {

// Buffers larger than this (16 MiB of items) are released rather than kept.
constexpr std::size_t kLargestKept = std::size_t{1} << 20;

struct Cache {
    std::vector<Item> items;
    std::vector<Item> spare;
};

thread_local Cache cache;

void give_back(std::vector<Item>& from, std::vector<Item>& to) {
    from.clear();
    // Keeps the buffer with more capacity, so a nested object's smaller buffer never replaces the
    // outer one's.
    if (from.capacity() <= kLargestKept && from.capacity() > to.capacity()) {
        to = std::move(from);
    }
}

}  // namespace

ItemBuffers::ItemBuffers() : items(std::move(cache.items)), spare(std::move(cache.spare)) {
    // A moved-from vector is valid but not surely empty, so clearing it makes a nested borrower
    // start empty.
    cache.items.clear();
    cache.spare.clear();
    items.clear();
    spare.clear();
}

ItemBuffers::~ItemBuffers() {
    give_back(items, cache.items);
    give_back(spare, cache.spare);
}

}  // namespace plotmere::map::detail
