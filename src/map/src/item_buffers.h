#pragma once
// Working buffers for a folder's items, kept per thread between calls.
//
// A frame of a folder with a hundred thousand entries needs megabytes of item buffers. Fresh
// allocations of that size are handed back to the system when freed and cost a page fault
// per page when taken again, which made up most of the layout's time. Reusing the previous
// call's buffers on the same thread avoids that; the buffers are borrowed for the lifetime of
// an ItemBuffers object, so a nested or concurrent use simply starts with empty ones.

#include <vector>

#include "plotmere/map/layout.h"

namespace plotmere::map::detail {

class ItemBuffers {
public:
    ItemBuffers();
    ~ItemBuffers();
    ItemBuffers(const ItemBuffers&) = delete;
    ItemBuffers& operator=(const ItemBuffers&) = delete;

    std::vector<Item> items;
    std::vector<Item> spare;
};

}  // namespace plotmere::map::detail
