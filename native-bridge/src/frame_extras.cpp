/*
 * Writes the optional JSON keys a frame's options ask for, each one switched on by a bit in
 * options. write_entry_keys adds an entry's keys (items, kind, match flags, bytes, change, links)
 * in a fixed order. write_frame_keys adds the frame's own keys (revision, search, legend, and the
 * folder's change). Entry values need both an id and an index; without them the keys are still
 * written, as null, or as false for the match flags.
 */
#include "frame_extras.h"

#include "compare_documents.h"
#include "listed_entry.h"
#include "plotmere/map/layout.h"
#include "plotmere/query/name_search.h"
#include "plotmere/scan/saturating.h"

namespace plotmere::bridge {

void FrameExtras::write_entry_keys(JsonWriter& json, std::optional<query::EntryId> id) const {
    const bool known = id && index != nullptr;
    // Only folders get a count of the entries below them; any other entry writes null.
    if ((options & kFrameItems) != 0) {
        json.key("items");
        if (known && index->node(*id).is_dir()) {
            json.unsigned_integer(index->entries_below(*id));
        } else {
            json.null();
        }
    }
    if ((options & kFrameKinds) != 0) {
        json.key("kind");
        const std::optional<query::FileKind> kind = known ? index->kind(*id) : std::nullopt;
        if (kind) {
            json.string(query::kind_id(*kind));
        } else {
            json.null();
        }
    }
    if ((options & kFrameSearch) != 0) {
        // marks is read at the entry's id. When there is no id, index or marks, the mark is 0 and
        // both flags come out false.
        const std::uint8_t mark = known && marks != nullptr ? (*marks)[*id] : 0;
        json.key("match");
        json.boolean((mark & query::kMatches) != 0);
        json.key("contains_match");
        json.boolean((mark & query::kHoldsMatches) != 0);
    }
    if ((options & kFrameBytes) != 0) {
        json.key("bytes");
        if (known) {
            // This is the raw byte count in the same apparent or on-disk measure as the frame, as
            // opposed to the label under "size".
            json.unsigned_integer(index->node(*id).size(apparent));
        } else {
            json.null();
        }
    }
    if ((options & kFrameChange) != 0) {
        json.key("change");
        write_change(json, id);
    }
    if ((options & kFrameLinks) != 0) {
        json.key("links");
        if (known) {
            json.unsigned_integer(names_of_file(index->node(*id)));
        } else {
            json.null();
        }
    }
}

void FrameExtras::write_change(JsonWriter& json, std::optional<query::EntryId> id) const {
    // A change needs the id, the index and a comparison; missing any of them, null is written.
    if (id && index != nullptr && comparison != nullptr) {
        write_change_object(json, comparison->change(*index, *id, apparent));
    } else {
        json.null();
    }
}

void FrameExtras::write_frame_keys(JsonWriter& json) const {
    if ((options & kFrameRevision) != 0) {
        json.key("revision");
        json.unsigned_integer(revision);
    }
    if ((options & kFrameSearch) != 0) {
        json.key("search");
        if (pattern) {
            json.lossy_string(*pattern);
        } else {
            json.null();
        }
    }
    if ((options & kFrameLegend) != 0) {
        json.key("legend");
        write_legend(json);
    }
    if ((options & kFrameChange) != 0) {
        json.key("change");
        // The folder's own id is used, so this reports the change of the folder being viewed.
        write_change(json, folder);
    }
}

void FrameExtras::write_legend(JsonWriter& json) const {
    if (!legend) {
        json.null();
        return;
    }
    // The total is the folder's own bytes plus every kind's bytes. Saturating addition caps it at
    // the uint64 maximum instead of wrapping round.
    std::uint64_t total = legend->folder_bytes;
    for (const std::uint64_t bytes : legend->bytes) {
        total = scan::saturating_add(total, bytes);
    }
    json.begin_object();
    json.key("bytes");
    json.unsigned_integer(total);
    json.key("size");
    json.string(map::size_label(total));
    json.key("folder_bytes");
    json.unsigned_integer(legend->folder_bytes);
    json.key("kinds");
    json.begin_array();
    // One object is written per kind in kFileKinds order, kinds with zero bytes included, looked
    // up by the kind's numeric value.
    for (const query::FileKind kind : query::kFileKinds) {
        const std::uint64_t bytes = legend->bytes[static_cast<std::size_t>(kind)];
        json.begin_object();
        json.key("kind");
        json.string(query::kind_id(kind));
        json.key("bytes");
        json.unsigned_integer(bytes);
        json.key("size");
        json.string(map::size_label(bytes));
        json.end_object();
    }
    json.end_array();
    json.end_object();
}

}  // namespace plotmere::bridge
