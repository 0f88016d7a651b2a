/*
 * Turns comparison results into JSON documents for the C interface. comparison_json describes the
 * baseline and two totals, one for allocated and one for apparent sizes. changes_json lists the
 * ranked change rows below a folder. write_change_object writes one entry's change for other
 * documents to embed. Each builds an OutputBuffer through a JsonWriter, opening and closing
 * objects and arrays in strict pairs. A row for a gone entry is looked up in the comparison's gone
 * list and a live row in the snapshot index, because a gone entry has no place in the current
 * tree.
 */
#include "compare_documents.h"

#include "documents.h"
#include "plotmere/map/layout.h"
#include "plotmere/scan/path_text.h"

namespace plotmere::bridge {
namespace {

// Writes null when a side has no size, such as "then" for a new entry, so that absent stays
// distinct from 0 bytes in the JSON.
void optional_size(JsonWriter& json, const std::optional<std::uint64_t>& size) {
    if (size) {
        json.unsigned_integer(*size);
    } else {
        json.null();
    }
}

// Uses the same null rule for the readable label, so a missing size is never labelled as if it
// were 0.
void optional_label(JsonWriter& json, const std::optional<std::uint64_t>& size) {
    if (size) {
        json.string(map::size_label(*size));
    } else {
        json.null();
    }
}

void write_summary(JsonWriter& json, const compare::Summary& summary) {
    // A Change is filled in only to reuse its sign and text logic. Subtracting in the right order
    // keeps the unsigned difference from wrapping. For example, then 500 and now 200 sets negative
    // and gives magnitude 300.
    compare::Change change;
    change.negative = summary.now < summary.then;
    change.magnitude = change.negative ? summary.then - summary.now : summary.now - summary.then;
    json.begin_object();
    json.key("then");
    json.unsigned_integer(summary.then);
    json.key("now");
    json.unsigned_integer(summary.now);
    json.key("change");
    json.signed_integer(change.signed_change());
    json.key("text");
    json.string(compare::difference_text(change.magnitude, change.negative));
    json.key("changed");
    json.unsigned_integer(summary.changed);
    json.key("new");
    json.unsigned_integer(summary.added);
    json.key("gone");
    json.unsigned_integer(summary.gone);
    json.end_object();
}

// The last component of a row's path, or the whole path when it has none (a root).
std::string_view name_of(std::string_view path) {
    const std::optional<std::string_view> last = scan::last_component(path);
    return last ? *last : path;
}

}  // namespace

// Unlike the rows of changes_json, "now" is never null here: a Change with no now size writes 0.
void write_change_object(JsonWriter& json, const compare::Change& change) {
    json.begin_object();
    json.key("status");
    json.string(compare::status_name(change.status));
    json.key("then");
    optional_size(json, change.then);
    json.key("now");
    json.unsigned_integer(change.now.value_or(0));
    json.key("change");
    json.signed_integer(change.signed_change());
    json.key("text");
    json.string(compare::change_text(change));
    json.end_object();
}

OutputBuffer comparison_json(const ComparisonState& state) {
    OutputBuffer out;
    JsonWriter json(out);
    json.begin_object();
    json.key("revision");
    json.unsigned_integer(state.revision);
    json.key("baseline");
    json.begin_object();
    json.key("name");
    json.lossy_string(state.baseline.name);
    json.key("root_path");
    json.lossy_string(state.baseline.root_path);
    json.key("timestamp");
    // A baseline file that records no timestamp gives null rather than 0.
    if (state.baseline.timestamp) {
        json.signed_integer(*state.baseline.timestamp);
    } else {
        json.null();
    }
    json.key("program");
    json.lossy_string(state.baseline.program);
    json.end_object();
    json.key("allocated");
    // summary(false) is written under "allocated" and summary(true) under "apparent", the same
    // meaning the apparent flag has in changes_json.
    write_summary(json, state.comparison.summary(false));
    json.key("apparent");
    write_summary(json, state.comparison.summary(true));
    json.end_object();
    return out;
}

OutputBuffer changes_json(const ComparisonState& state, query::EntryId folder,
                          const compare::ChangeList& changes, bool apparent) {
    // The index is the snapshot the comparison was built against, so the rows' refs, trails and
    // ids all resolve in it.
    const query::SnapshotIndex& index = state.indexed->index;
    OutputBuffer out;
    JsonWriter json(out);
    json.begin_object();
    json.key("revision");
    json.unsigned_integer(state.revision);
    json.key("folder");
    write_entry(json, index.node(folder), index.trail(folder), index.path(folder), apparent);
    json.key("changed");
    json.unsigned_integer(changes.changed);
    json.key("results");
    json.begin_array();
    for (const compare::RankedChange& row : changes.rows) {
        // row.ref points into different tables depending on is_gone: the comparison's gone list
        // for a gone row, the snapshot index otherwise. Every lookup below branches the same way.
        const std::string path = compare::row_path(state.comparison, index, row);
        const compare::Change change = row.is_gone ? state.comparison.gone_change(row.ref, apparent)
                                                   : state.comparison.change(index, row.ref, apparent);
        json.begin_object();
        json.key("status");
        json.string(compare::status_name(change.status));
        json.key("trail");
        // A gone entry is not in the snapshot, so it has no trail to navigate by and gets null.
        if (row.is_gone) {
            json.null();
        } else {
            json.begin_array();
            for (const std::size_t step : index.trail(row.ref)) {
                json.unsigned_integer(step);
            }
            json.end_array();
        }
        json.key("name");
        json.lossy_string(name_of(path));
        json.key("path");
        json.lossy_string(path);
        json.key("folder");
        // The folder flag of a gone row comes from its gone record, and that of a live row from
        // its node in the index.
        json.boolean(row.is_gone ? state.comparison.gone()[row.ref].folder : index.node(row.ref).is_dir());
        json.key("then");
        optional_size(json, change.then);
        json.key("now");
        optional_size(json, change.now);
        json.key("change");
        json.signed_integer(change.signed_change());
        json.key("text");
        json.string(compare::change_text(change));
        json.key("then_size");
        optional_label(json, change.then);
        json.key("now_size");
        optional_label(json, change.now);
        json.end_object();
    }
    json.end_array();
    json.end_object();
    return out;
}

}  // namespace plotmere::bridge
