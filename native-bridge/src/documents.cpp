#include "documents.h"

#include <climits>
#include <vector>

#include "plotmere/scan/path_text.h"
#include "tree_path.h"

namespace plotmere::bridge {
namespace {

void write_trail(JsonWriter& json, const map::Trail& trail) {
    json.begin_array();
    for (const std::uint64_t index : trail) {
        json.unsigned_integer(index);
    }
    json.end_array();
}

// Consecutive entries in size order often share a size; their label is made once.
class SizeLabels {
public:
    const std::string& operator()(std::uint64_t size) {
        if (!valid_ || size != size_) {
            label_ = map::size_label(size);
            size_ = size;
            valid_ = true;
        }
        return label_;
    }

private:
    std::uint64_t size_ = 0;
    bool valid_ = false;
    std::string label_;
};

// An Entry whose name and path were already escaped (append_escaped_lossy), with the keys
// the frame's options add when `extras` is given.
void write_escaped_entry(JsonWriter& json, scan::Node node, const map::Trail& trail,
                         std::string_view name_json, std::string_view path_json, std::string_view size_label,
                         const FrameExtras* extras = nullptr,
                         std::optional<query::EntryId> id = std::nullopt) {
    json.begin_object();
    json.key("trail");
    write_trail(json, trail);
    json.key("name");
    json.escaped_string(name_json);
    json.key("path");
    json.escaped_string(path_json);
    json.key("size");
    json.string(size_label);
    json.key("folder");
    json.boolean(node.entry_type() == scan::EntryType::Dir);
    json.key("complete");
    json.boolean(node.complete());
    if (extras != nullptr) {
        extras->write_entry_keys(json, id);
    }
    // Last and only when set: a reader that knows nothing of stopped scans meets it rarely.
    if (node.partial()) {
        json.key("partial");
        json.boolean(true);
    }
    json.end_object();
}

// An aggregate tile stands for several entries, so its entry is made from the tile alone.
void write_aggregate_entry(JsonWriter& json, const map::Tile& tile, const FrameExtras* extras) {
    json.begin_object();
    json.key("trail");
    write_trail(json, tile.trail);
    json.key("name");
    json.string(tile.name);
    json.key("path");
    json.string(tile.name);
    json.key("size");
    json.string(map::size_label(tile.size));
    json.key("folder");
    json.boolean(false);
    json.key("complete");
    json.boolean(true);
    if (extras != nullptr) {
        extras->write_entry_keys(json, std::nullopt);
    }
    json.end_object();
}

void write_identity(JsonWriter& json, const std::optional<scan::FileIdentity>& identity) {
    if (!identity) {
        json.null();
        return;
    }
    json.begin_object();
    json.key("device");
    json.unsigned_integer(identity->device);
    json.key("inode");
    json.unsigned_integer(identity->inode);
    json.key("links");
    json.unsigned_integer(identity->links);
    json.end_object();
}

void write_action_node(JsonWriter& json, scan::Node node, std::string_view path) {
    json.begin_object();
    json.key("path");
    json.string(path);
    json.key("identity");
    write_identity(json, node.identity());
    json.key("folder");
    json.boolean(node.entry_type() == scan::EntryType::Dir);
    json.key("symlink");
    json.boolean(node.symlink());
    json.key("regular");
    json.boolean(node.entry_type() == scan::EntryType::File);
    json.key("skipped_mount");
    json.boolean(node.skipped_mount());
    json.end_object();
}

// The empty frame but its closing brace.
void open_empty_frame(JsonWriter& json) {
    json.begin_object();
    json.key("root_path");
    json.string("");
    json.key("path");
    json.string("");
    json.key("size");
    json.string("");
    json.key("can_up");
    json.boolean(false);
    json.key("selection");
    json.null();
    json.key("entries");
    json.begin_array();
    json.end_array();
    json.key("tiles");
    json.begin_array();
    json.end_array();
}

// An Entry of the frame: its name is the last component of `path`, or the whole path.
void write_frame_entry(JsonWriter& json, const scan::Node& node, const map::Trail& trail,
                       std::string_view path, bool apparent, const FrameExtras* extras,
                       std::optional<query::EntryId> id) {
    std::string name_json;
    append_escaped_lossy(name_json, scan::last_component(path).value_or(path));
    std::string path_json;
    append_escaped_lossy(path_json, path);
    write_escaped_entry(json, node, trail, name_json, path_json, map::size_label(node.size(apparent)), extras,
                        id);
}

}  // namespace

OutputBuffer null_document() {
    OutputBuffer out;
    out.append("null");
    return out;
}

void write_entry(JsonWriter& json, scan::Node node, const map::Trail& trail, std::string_view path,
                 bool apparent) {
    write_frame_entry(json, node, trail, path, apparent, nullptr, std::nullopt);
}

OutputBuffer status_json(bool running, std::uint64_t revision, std::uint64_t entries,
                         std::string_view message) {
    OutputBuffer out;
    out.reserve(64 + message.size());
    JsonWriter json(out);
    json.begin_object();
    json.key("running");
    json.boolean(running);
    json.key("revision");
    json.unsigned_integer(revision);
    json.key("entries");
    json.unsigned_integer(entries);
    json.key("message");
    json.string(message);
    json.end_object();
    return out;
}

OutputBuffer job_json(JobKind job, bool running, JobOutcome outcome, std::string_view target) {
    OutputBuffer out;
    JsonWriter json(out);
    json.begin_object();
    json.key("job");
    switch (job) {
        case JobKind::None:
            json.null();
            break;
        case JobKind::Scan:
            json.string("scan");
            break;
        case JobKind::Open:
            json.string("open");
            break;
        case JobKind::Export:
            json.string("export");
            break;
        case JobKind::Compare:
            json.string("compare");
            break;
    }
    json.key("running");
    json.boolean(running);
    json.key("outcome");
    if (running || job == JobKind::None) {
        json.null();
    } else {
        json.string(outcome == JobOutcome::Succeeded   ? "succeeded"
                    : outcome == JobOutcome::Cancelled ? "cancelled"
                                                       : "failed");
    }
    json.key("target");
    json.lossy_string(target);
    json.end_object();
    return out;
}

OutputBuffer source_json(const SnapshotSource* source, std::string_view root_path) {
    OutputBuffer out;
    JsonWriter json(out);
    json.begin_object();
    json.key("kind");
    json.string(!source ? "scan" : source->kind == SnapshotSource::Kind::Stream ? "stream" : "file");
    json.key("name");
    json.lossy_string(source ? std::string_view(source->name) : std::string_view(""));
    json.key("timestamp");
    if (source && source->timestamp && *source->timestamp >= 0) {
        json.unsigned_integer(static_cast<std::uint64_t>(*source->timestamp));
    } else {
        json.null();
    }
    json.key("program");
    json.lossy_string(source ? std::string_view(source->program) : std::string_view(""));
    json.key("root_path");
    json.lossy_string(root_path);
    json.end_object();
    return out;
}

OutputBuffer frame_json(std::optional<scan::Node> root, const map::Trail& view,
                        const std::optional<map::Trail>& selection, bool apparent, float width, float height,
                        float header_height, const FrameExtras* extras) {
    OutputBuffer out;
    JsonWriter json(out);
    const std::optional<Resolved> folder = root ? resolve(*root, view) : std::nullopt;
    if (!folder) {
        open_empty_frame(json);
        if (extras != nullptr) {
            extras->write_frame_keys(json);
        }
        json.end_object();
        return out;
    }
    // Entries carry their index numbers only when options add keys to them.
    const FrameExtras* entry_extras = extras != nullptr && extras->has_entry_keys() ? extras : nullptr;
    const query::SnapshotIndex* index = entry_extras != nullptr ? entry_extras->index : nullptr;
    // The view's number in the index; a plain pair rather than an optional, which the compiler
    // wrongly suspects of being read uninitialised.
    bool numbered = false;
    query::EntryId view_id = 0;
    if (index != nullptr) {
        const std::optional<query::EntryId> found = index->find(view);
        numbered = found.has_value();
        view_id = found.value_or(0);
    }
    const std::vector<map::Tile> tiles =
        map::layout(*root, view, map::Rect{0, 0, width, height}, apparent, header_height);
    const std::vector<std::size_t> order = map::ordered_children(folder->node, apparent);

    // Roughly what each entry costs, so the text grows in a few steps at most.
    const std::size_t entry_size = 96 + folder->path.size() + 32;
    out.reserve(512 + order.size() * entry_size + tiles.size() * (entry_size + 80));

    json.begin_object();
    json.key("root_path");
    json.lossy_string(root->name());
    json.key("path");
    json.lossy_string(folder->path);
    json.key("size");
    json.string(map::size_label(folder->node.size(apparent)));
    json.key("can_up");
    json.boolean(!view.empty());

    json.key("selection");
    const std::optional<Resolved> selected = selection ? resolve(*root, *selection) : std::nullopt;
    if (selected) {
        write_frame_entry(json, selected->node, *selection, selected->path, apparent, entry_extras,
                          index ? index->find(*selection) : std::nullopt);
    } else {
        json.null();
    }

    // A child's name is a single plain component, so it is also the last component of the
    // child's path; the folder's escaped path is shared by every child.
    SizeLabels labels;
    std::string path_json;
    json.key("entries");
    json.begin_array();
    {
        const auto children = folder->node.children();
        append_escaped_lossy(path_json, folder->path);
        append_child_path(path_json, {});
        const std::size_t name_start = path_json.size();
        map::Trail trail = view;
        trail.push_back(0);
        const query::EntryId first_child = numbered ? index->children(view_id).begin : 0;
        for (const std::size_t child_index : order) {
            const scan::Node child = children[child_index];
            trail.back() = child_index;
            path_json.resize(name_start);
            append_escaped_lossy(path_json, child.name());
            write_escaped_entry(json, child, trail, std::string_view(path_json).substr(name_start), path_json,
                                labels(child.size(apparent)), entry_extras,
                                numbered ? std::optional<query::EntryId>(
                                               first_child + static_cast<query::EntryId>(child_index))
                                         : std::nullopt);
        }
    }
    json.end_array();

    json.key("tiles");
    json.begin_array();
    TrailCursor cursor(*root);
    std::string name_json;
    for (const map::Tile& tile : tiles) {
        json.begin_object();
        json.key("entry");
        const std::optional<scan::Node> node = tile.aggregate ? std::nullopt : cursor.seek(tile.trail);
        // Every tile lies inside the view, so its number is found from the view's.
        const std::optional<query::EntryId> id =
            node && numbered && tile.trail.size() >= view.size()
                ? index->find(std::span(tile.trail).subspan(view.size()), view_id)
                : std::nullopt;
        if (!node) {
            write_aggregate_entry(json, tile, entry_extras);
        } else if (tile.trail.empty()) {
            // The root's name may be its whole path.
            write_frame_entry(json, *node, tile.trail, root->name(), apparent, entry_extras, id);
        } else {
            name_json.clear();
            append_escaped_lossy(name_json, node->name());
            write_escaped_entry(json, *node, tile.trail, name_json, cursor.path_json(),
                                labels(node->size(apparent)), entry_extras, id);
        }
        json.key("x");
        json.number(tile.rect.x);
        json.key("y");
        json.number(tile.rect.y);
        json.key("w");
        json.number(tile.rect.w);
        json.key("h");
        json.number(tile.rect.h);
        json.key("depth");
        json.unsigned_integer(tile.depth);
        json.key("aggregate");
        json.boolean(tile.aggregate);
        json.end_object();
    }
    json.end_array();
    if (extras != nullptr) {
        extras->write_frame_keys(json);
    }
    json.end_object();
    return out;
}

OutputBuffer action_target_json(scan::Node root, const map::Trail& trail, std::uint64_t revision,
                                bool apparent) {
    // The chain is checked completely before anything is written: the shell compares these
    // paths with the disk, so a path it could not name exactly must not reach it. Nor could a
    // path of PATH_MAX bytes or more (with its closing NUL it does not fit) pass those checks,
    // and every chain node carries its whole path, so such a chain is refused while it is still
    // being walked: its cost stays bounded by the trail's length, never the square of its depth.
    std::string path(root.name());
    if (path.size() >= PATH_MAX) {
        return null_document();
    }
    std::vector<scan::Node> chain{root};
    std::vector<std::size_t> path_ends{path.size()};  // chain[k]'s path is path's first path_ends[k] bytes
    for (const std::uint64_t index : trail) {
        const auto children = chain.back().children();
        if (index >= children.size()) {
            return null_document();
        }
        chain.push_back(children[index]);
        append_child_path(path, chain.back().name());
        if (path.size() >= PATH_MAX) {
            return null_document();
        }
        path_ends.push_back(path.size());
    }
    // Each shorter path ends where a name ends, just before a "/" or after one, so when the whole
    // path is valid UTF-8 so is every one of them.
    if (!scan::is_valid_utf8(path)) {
        return null_document();
    }

    OutputBuffer out;
    JsonWriter json(out);
    json.begin_object();
    json.key("revision");
    json.unsigned_integer(revision);
    json.key("root_path");
    json.string(std::string_view(path).substr(0, path_ends.front()));
    json.key("entry");
    write_entry(json, chain.back(), trail, path, apparent);
    json.key("chain");
    json.begin_array();
    for (std::size_t k = 0; k < chain.size(); ++k) {
        write_action_node(json, chain[k], std::string_view(path).substr(0, path_ends[k]));
    }
    json.end_array();
    json.end_object();
    return out;
}

}  // namespace plotmere::bridge
