#pragma once
// Hand-built trees with exact sizes for the layout tests.

#include <cstdint>
#include <string>
#include <vector>

#include "tree_outline.h"

namespace plotmere::map::test {

using plotmere::testing::build_tree;
using plotmere::testing::EntryOutline;

// A file of `bytes` apparent bytes and `blocks` 512-byte blocks.
inline EntryOutline file(std::string name, std::uint64_t bytes, std::uint64_t blocks = 0) {
    return EntryOutline{std::move(name), scan::EntryType::File, bytes, blocks, {}};
}

// A folder whose totals are the sums of its children's (its own size counted as 0).
inline EntryOutline dir(std::string name, std::vector<EntryOutline> children) {
    return EntryOutline{std::move(name), scan::EntryType::Dir, 0, 0, std::move(children)};
}

// A folder of files named "f0", "f1", … with the given apparent sizes.
inline EntryOutline flat(const std::vector<std::uint64_t>& sizes) {
    std::vector<EntryOutline> files;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        files.push_back(file("f" + std::to_string(i), sizes[i]));
    }
    return dir("/root", std::move(files));
}

}  // namespace plotmere::map::test

#include <ostream>

#include "plotmere/map/layout.h"

namespace plotmere::map {

// Readable failure messages: rectangles with every digit a float can carry.
inline void PrintTo(const Rect& r, std::ostream* os) {
    const auto old = os->precision(9);
    *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
    os->precision(old);
}

}  // namespace plotmere::map
