/*
 * Walks a scan tree from its root by child indices to reach a node, rebuilding the node's path
 * from the names met on the way. resolve_node() and resolve() walk from the root on every call,
 * and resolve() joins each name into the path as it descends. TrailCursor instead remembers, for
 * each depth of the previous trail, the node and the length of its escaped path. seek() can then
 * cut back to the prefix it shares with the new trail and walk only the rest. An out-of-range
 * index at any step gives nothing.
 */
#include "tree_path.h"

#include "json_writer.h"

namespace plotmere::bridge {

void append_child_path(std::string& path, std::string_view name) {
    // "/" + "a" gives "/a", "r" + "a" gives "r/a", and "" + "a" gives "a"; a path already ending
    // in "/" gets no second one.
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    path.append(name);
}

std::optional<scan::Node> resolve_node(scan::Node root, const map::Trail& trail) {
    scan::Node node = root;
    for (const std::uint64_t index : trail) {
        const auto children = node.children();
        if (index >= children.size()) {
            return std::nullopt;
        }
        node = children[index];
    }
    return node;
}

std::optional<Resolved> resolve(scan::Node root, const map::Trail& trail) {
    // The path starts as the root's name exactly as stored, and each step appends one child name.
    Resolved out{root, std::string(root.name())};
    for (const std::uint64_t index : trail) {
        const auto children = out.node.children();
        if (index >= children.size()) {
            return std::nullopt;
        }
        out.node = children[index];
        append_child_path(out.path, out.node.name());
    }
    return out;
}

TrailCursor::TrailCursor(scan::Node root) : nodes_{root} {
    append_escaped_lossy(path_json_, root.name());
    path_lengths_.push_back(path_json_.size());
}

std::optional<scan::Node> TrailCursor::seek(const map::Trail& trail) {
    std::size_t common = 0;
    // Counts the leading indices shared with the previous trail: cached [2, 0, 5] and new [2, 0,
    // 1] give common = 2.
    while (common < trail.size() && common < trail_.size() && trail[common] == trail_[common]) {
        ++common;
    }
    // Keeps nodes_[0..common] and their path lengths, so path_json_ can be cut back to the escaped
    // path of nodes_[common] without re-escaping it.
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(common + 1), nodes_.end());
    path_lengths_.resize(common + 1);
    trail_.resize(common);
    path_json_.resize(path_lengths_.back());
    for (std::size_t k = common; k < trail.size(); ++k) {
        const auto children = nodes_.back().children();
        if (trail[k] >= children.size()) {
            // State is pushed only after a child resolves, so after a failure the cursor still
            // describes the deepest node reached and the next seek starts from a consistent
            // prefix.
            return std::nullopt;
        }
        const scan::Node child = children[trail[k]];
        // Escaping keeps a trailing "/" and never produces one, so the joining rule can be
        // applied to the escaped text.
        append_child_path(path_json_, {});
        append_escaped_lossy(path_json_, child.name());
        nodes_.push_back(child);
        path_lengths_.push_back(path_json_.size());
        trail_.push_back(trail[k]);
    }
    return nodes_.back();
}

}  // namespace plotmere::bridge
