#pragma once
// Hand-built trees with exact sizes and identities for the query tests: written as nested
// outlines, then built with the TreeBuilder as an import would build one.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotmere/scan/node.h"
#include "plotmere/scan/saturating.h"
#include "plotmere/scan/tree_builder.h"

namespace plotmere::query::test {

// One entry of a tree to build, with the values a scan would have given it.
struct Outline {
    std::string name;
    scan::EntryType type = scan::EntryType::File;
    std::uint64_t bytes = 0;   // own bytes
    std::uint64_t blocks = 0;  // own 512-byte blocks
    std::uint64_t totalBytes = 0;
    std::uint64_t totalBlocks = 0;
    std::optional<scan::FileIdentity> identity;
    bool duplicateLink = false;
    bool symlink = false;
    std::vector<Outline> children;

    bool is_dir() const { return type == scan::EntryType::Dir; }
    void set_totals(std::uint64_t total_bytes, std::uint64_t total_blocks) {
        totalBytes = total_bytes;
        totalBlocks = total_blocks;
    }
};

// A built tree that stands for its root wherever a Node is asked for.
class Built {
public:
    explicit Built(const Outline& root) : tree_(build(root)) {}
    scan::Node root() const { return tree_.root(); }
    operator scan::Node() const { return tree_.root(); }  // NOLINT: the tests read it as a node

private:
    static scan::Tree build(const Outline& root) {
        scan::TreeBuilder builder;
        const scan::MutableNode node = builder.add_root(root.name);
        fill(builder, root, node);
        return std::move(builder).finish();
    }

    static void fill(scan::TreeBuilder& builder, const Outline& outline, scan::MutableNode node) {
        node.set_entry_type(outline.type);
        node.set_own_size(outline.bytes, outline.blocks);
        node.set_identity(outline.identity);
        node.set_duplicate_link(outline.duplicateLink);
        node.set_symlink(outline.symlink);
        node.set_totals(outline.totalBytes, outline.totalBlocks, outline.totalBytes, outline.totalBlocks);
        if (outline.children.empty()) {
            return;
        }
        std::vector<std::string_view> names;
        names.reserve(outline.children.size());
        for (const Outline& child : outline.children) {
            names.emplace_back(child.name);
        }
        const scan::MutableChildren children = builder.add_children(node, names);
        for (std::size_t i = 0; i < outline.children.size(); ++i) {
            fill(builder, outline.children[i], children[i]);
        }
    }

    scan::Tree tree_;
};

// A file of `bytes` apparent bytes and `blocks` 512-byte blocks.
inline Outline file(std::string name, std::uint64_t bytes, std::uint64_t blocks = 0) {
    Outline outline;
    outline.name = std::move(name);
    outline.bytes = bytes;
    outline.blocks = blocks;
    outline.set_totals(bytes, blocks);
    return outline;
}

// One link of a hard-linked file; `counted` false marks a link whose blocks the scan counted
// at another link already.
inline Outline link(std::string name, std::uint64_t inode, std::uint64_t bytes, std::uint64_t blocks,
                    bool counted) {
    Outline outline = file(std::move(name), bytes, counted ? blocks : 0);
    outline.blocks = blocks;
    outline.identity = scan::FileIdentity{1, inode, 2};
    outline.duplicateLink = !counted;
    return outline;
}

// A folder with `own_bytes` and `own_blocks` of its own, totals summed from its children.
inline Outline dir(std::string name, std::vector<Outline> children, std::uint64_t own_bytes = 0,
                   std::uint64_t own_blocks = 0) {
    Outline outline;
    outline.name = std::move(name);
    outline.type = scan::EntryType::Dir;
    outline.bytes = own_bytes;
    outline.blocks = own_blocks;
    std::uint64_t bytes = own_bytes, blocks = own_blocks;
    for (const Outline& child : children) {
        bytes = scan::saturating_add(bytes, child.totalBytes);
        blocks = scan::saturating_add(blocks, child.totalBlocks);
    }
    outline.set_totals(bytes, blocks);
    outline.children = std::move(children);
    return outline;
}

}  // namespace plotmere::query::test
