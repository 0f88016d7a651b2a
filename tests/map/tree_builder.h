#pragma once
// Hand-built trees with exact sizes for the layout tests.

#include <cstdint>
#include <string>
#include <vector>

#include "plotmere/scan/node.h"

namespace plotmere::map::test {

// A file of `bytes` apparent bytes and `blocks` 512-byte blocks.
inline scan::Node file(std::string name, std::uint64_t bytes, std::uint64_t blocks = 0) {
    scan::Node node;
    node.set_name(name);
    node.set_entry_type(scan::EntryType::File);
    node.set_own_bytes(bytes);
    node.set_own_blocks(blocks);
    node.set_total_bytes(bytes);
    node.set_total_blocks(blocks);
    return node;
}

// A folder whose totals are the sums of its children's (its own size counted as 0).
inline scan::Node dir(std::string name, std::vector<scan::Node> children) {
    scan::Node node;
    node.set_name(name);
    node.set_entry_type(scan::EntryType::Dir);
    std::uint64_t bytes = 0, blocks = 0;
    for (const auto& child : children) {
        bytes += child.total_bytes();
        blocks += child.total_blocks();
    }
    node.set_total_bytes(bytes);
    node.set_total_blocks(blocks);
    node.set_children(std::move(children));
    return node;
}

// A folder of files named "f0", "f1", … with the given apparent sizes.
inline scan::Node flat(const std::vector<std::uint64_t>& sizes) {
    std::vector<scan::Node> files;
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
