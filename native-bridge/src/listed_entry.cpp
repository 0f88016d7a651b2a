/*
 * Builds one bounded row for a found entry. bounded_path walks up the index only until the path
 * would reach PATH_MAX bytes. write_listed_entry writes the row and drops the trail when the path
 * had to be shortened. names_of_file supplies the "links" count from the node's recorded identity.
 */
#include "listed_entry.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

#include "plotmere/map/layout.h"
#include "plotmere/scan/path_text.h"

namespace plotmere::bridge {
namespace {

// What a shortened path starts with, before the separator and the components that fit.
constexpr std::string_view kShortenedMark = "\u2026";

}  // namespace

std::size_t most_listed_path_bytes() {
    return PATH_MAX;
}

BoundedPath bounded_path(const query::SnapshotIndex& index, query::EntryId id) {
    const std::size_t most = most_listed_path_bytes();
    // Names from the entry up while the path they make, "/" before each, stays below the bound.
    std::vector<std::string_view> names;
    std::size_t length = 0;
    bool fits = true;
    // The walk stops at the root (id 0, whose name is not collected) or when the next name would
    // bring the length to the bound. Each step adds at least one byte, so the number of steps
    // stays below the bound. For example, names "bin" then "usr" give length 4, then 8.
    for (query::EntryId at = id; at != 0; at = index.parent(at)) {
        const std::string_view name = index.node(at).name();
        if (length + 1 + name.size() >= most) {
            fits = false;
            break;
        }
        names.push_back(name);
        length += 1 + name.size();
    }
    // The root's name is its whole path, so the full path is the root followed by the collected
    // names, nearest the root first.
    const std::string_view root = index.node(0).name();
    BoundedPath out;
    if (fits && root.size() + length < most) {
        out.bytes.reserve(root.size() + length);
        out.bytes.append(root);
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            // No separator is added after a root that already ends in "/". So root "/" with "usr"
            // and "bin" gives "/usr/bin", not "//usr/bin".
            if (!out.bytes.empty() && out.bytes.back() != '/') {
                out.bytes.push_back('/');
            }
            out.bytes.append(*it);
        }
        return out;
    }
    out.shortened = true;
    // The mark stands in for everything above the kept names. Names are dropped from the vector's
    // back, which is nearest the root, until the mark and the remaining names fit below the bound.
    while (!names.empty() && kShortenedMark.size() + length >= most) {
        length -= 1 + names.back().size();
        names.pop_back();
    }
    if (names.empty()) {
        // The entry's own name (for the root, its path) is too long by itself: its end.
        const std::string_view own = index.node(id).name();
        // The room leaves space for the terminating NUL, the mark and one "/". With a PATH_MAX of
        // 4096 and the three-byte UTF-8 ellipsis, the last 4091 bytes of the name are kept.
        const std::size_t room = most - 1 - kShortenedMark.size() - 1;
        names.push_back(own.substr(own.size() - std::min(own.size(), room)));
        length = 1 + names.back().size();
    }
    out.bytes.reserve(kShortenedMark.size() + length);
    out.bytes.append(kShortenedMark);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        out.bytes.push_back('/');
        out.bytes.append(*it);
    }
    return out;
}

std::uint64_t names_of_file(const scan::Node& node) {
    if (node.is_dir()) {
        return 1;
    }
    const std::optional<scan::FileIdentity> identity = node.identity();
    // A link count of 0 or 1, or a missing identity, counts as one name.
    return identity && identity->links >= 2 ? identity->links : 1;
}

void write_listed_entry(JsonWriter& json, const query::SnapshotIndex& index, query::EntryId id,
                        bool apparent) {
    const scan::Node node = index.node(id);
    const BoundedPath path = bounded_path(index, id);
    json.begin_object();
    json.key("trail");
    // A shortened path covers only part of the chain, while the trail grows with the entry's
    // depth, so the trail is left out.
    if (path.shortened) {
        json.null();
    } else {
        json.begin_array();
        for (const std::uint64_t step : index.trail(id)) {
            json.unsigned_integer(step);
        }
        json.end_array();
    }
    json.key("name");
    // The name is taken from the possibly shortened path, so a name that was cut shows only its
    // kept end. A path without a last component is used whole.
    json.lossy_string(scan::last_component(path.bytes).value_or(path.bytes));
    json.key("path");
    json.lossy_string(path.bytes);
    const std::uint64_t size = node.size(apparent);
    json.key("size");
    json.string(map::size_label(size));
    json.key("folder");
    json.boolean(node.is_dir());
    json.key("complete");
    json.boolean(node.complete());
    json.key("bytes");
    json.unsigned_integer(size);
    json.key("kind");
    if (const std::optional<query::FileKind> kind = index.kind(id)) {
        json.string(query::kind_id(*kind));
    } else {
        json.null();
    }
    json.key("links");
    json.unsigned_integer(names_of_file(node));
    json.key("id");
    json.unsigned_integer(id);
    json.key("shortened");
    json.boolean(path.shortened);
    json.end_object();
}

}  // namespace plotmere::bridge
