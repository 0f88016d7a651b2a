#pragma once
// Hand-built trees for tests: a tree written as nested values, then built with the TreeBuilder
// as an import would build one.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotmere/scan/saturating.h"
#include "plotmere/scan/tree_builder.h"

namespace plotmere::testing {

struct EntryOutline {
    std::string name;
    scan::EntryType type = scan::EntryType::File;
    std::uint64_t bytes = 0;   // own bytes
    std::uint64_t blocks = 0;  // own 512-byte blocks
    std::vector<EntryOutline> children;
};

// A tree whose totals are what a scan's reduction gives when no file is linked twice: an
// entry's own sizes plus its children's totals. Built without recursion, so chains of any
// depth work.
inline scan::Tree build_tree(const EntryOutline& root) {
    scan::TreeBuilder builder;
    struct Item {
        const EntryOutline* outline;
        scan::MutableNode node;
        scan::MutableChildren children;
        std::size_t next = 0;
        std::uint64_t bytes = 0, blocks = 0;
    };
    const auto enter = [&builder](const EntryOutline& outline, scan::MutableNode node) {
        node.set_entry_type(outline.type);
        node.set_own_size(outline.bytes, outline.blocks);
        std::vector<std::string_view> names;
        names.reserve(outline.children.size());
        for (const EntryOutline& child : outline.children) {
            names.emplace_back(child.name);
        }
        return Item{&outline, node, builder.add_children(node, names), 0, outline.bytes, outline.blocks};
    };
    std::vector<Item> stack;
    stack.push_back(enter(root, builder.add_root(root.name)));
    while (!stack.empty()) {
        Item& top = stack.back();
        if (top.next < top.children.size()) {
            const std::size_t i = top.next++;
            const scan::MutableNode child = top.children[i];
            stack.push_back(enter(top.outline->children[i], child));
            continue;
        }
        const Item done = top;
        stack.pop_back();
        done.node.set_totals(done.bytes, done.blocks, done.bytes, done.blocks);
        if (!stack.empty()) {
            stack.back().bytes = scan::saturating_add(stack.back().bytes, done.bytes);
            stack.back().blocks = scan::saturating_add(stack.back().blocks, done.blocks);
        }
    }
    return std::move(builder).finish();
}

}  // namespace plotmere::testing
