#pragma once
// Walking a snapshot along a trail. Nodes keep only their names, so every walk rebuilds the
// full path of the node it reaches on the way down.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plotmere/map/layout.h"
#include "plotmere/scan/node.h"

namespace plotmere::bridge {

// Appends one entry name to a path in place, with the joining rules of scan::join_path: a
// separator unless the path is empty or already ends with one.
void append_child_path(std::string& path, std::string_view name);

// The node a trail reaches from `root`; nothing when an index is out of range.
std::optional<scan::Node> resolve_node(scan::Node root, const map::Trail& trail);

struct Resolved {
    scan::Node node;
    std::string path;
};

// The node a trail reaches from `root` and its path; nothing when an index is out of range.
std::optional<Resolved> resolve(scan::Node root, const map::Trail& trail);

// Resolves a stream of trails that mostly share prefixes (the tiles of one layout, in their
// depth-first order) without re-walking the shared part, and keeps the reached node's path
// already escaped for a JSON string (append_escaped_lossy), so the common prefix
// is escaped once rather than once per tile.
class TrailCursor {
public:
    explicit TrailCursor(scan::Node root);

    // The node `trail` reaches, or nothing when it does not resolve. path_json() is then its path.
    std::optional<scan::Node> seek(const map::Trail& trail);
    const std::string& path_json() const { return path_json_; }

private:
    std::vector<scan::Node> nodes_;          // nodes_[k]: the node after k indices
    std::vector<std::size_t> path_lengths_;  // length of path_json_ at nodes_[k]
    map::Trail trail_;                       // the indices leading to nodes_.back()
    std::string path_json_;
};

}  // namespace plotmere::bridge
