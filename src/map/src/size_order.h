#pragma once
// The size order of a folder's children: larger size first, equal sizes in ascending child
// index. Shared by the layout and by ordered_children, which must agree.

#include <span>
#include <vector>

#include "plotmere/map/layout.h"

namespace plotmere::map::detail {

// Sorts items that are in ascending index order into size order. `buffer` is scratch space,
// kept by the caller so that repeated sorts reuse its allocation.
void sort_in_size_order(std::span<Item> items, std::vector<Item>& buffer);

}  // namespace plotmere::map::detail
