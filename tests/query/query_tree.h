#pragma once
// Hand-built trees with exact sizes and identities for the query tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotmere/scan/node.h"
#include "plotmere/scan/saturating.h"

namespace plotmere::query::test {

// A file of `bytes` apparent bytes and `blocks` 512-byte blocks.
inline scan::Node file(std::string name, std::uint64_t bytes, std::uint64_t blocks = 0) {
    scan::Node node;
    node.set_name(name);
    node.set_entry_type(scan::EntryType::File);
    node.set_own_bytes(bytes);
    node.set_own_blocks(blocks);
    node.set_totals(bytes, blocks, bytes, blocks);
    return node;
}

// One link of a hard-linked file; `counted` false marks a link whose blocks the scan counted
// at another link already.
inline scan::Node link(std::string name, std::uint64_t inode, std::uint64_t bytes, std::uint64_t blocks,
                       bool counted) {
    scan::Node node = file(std::move(name), bytes, counted ? blocks : 0);
    node.set_own_blocks(blocks);
    node.set_identity(scan::FileIdentity{1, inode, 2});
    node.set_duplicate_link(!counted);
    return node;
}

// A folder with `own_bytes` and `own_blocks` of its own, totals summed from its children.
inline scan::Node dir(std::string name, std::vector<scan::Node> children, std::uint64_t own_bytes = 0,
                      std::uint64_t own_blocks = 0) {
    scan::Node node;
    node.set_name(name);
    node.set_entry_type(scan::EntryType::Dir);
    node.set_own_bytes(own_bytes);
    node.set_own_blocks(own_blocks);
    std::uint64_t bytes = own_bytes, blocks = own_blocks;
    for (const auto& child : children) {
        bytes = scan::saturating_add(bytes, child.total_bytes());
        blocks = scan::saturating_add(blocks, child.total_blocks());
    }
    node.set_totals(bytes, blocks, bytes, blocks);
    node.set_children(std::move(children));
    return node;
}

}  // namespace plotmere::query::test
