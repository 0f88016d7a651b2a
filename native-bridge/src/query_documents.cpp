/*
 * Builds the JSON documents for the two questions that cover the whole snapshot. Each writes
 * through one JsonWriter into a fresh OutputBuffer and returns it by move. Both end with
 * write_listed, which turns ranked rows into an array of listed entries looked up in the snapshot
 * index.
 */
#include "query_documents.h"

#include "documents.h"
#include "listed_entry.h"
#include "plotmere/map/layout.h"

namespace plotmere::bridge {
namespace {

// Only each ranked row's id is used, and the row's details are read from the index, so the ranking
// must come from the same snapshot as the index.
void write_listed(JsonWriter& json, const query::SnapshotIndex& index,
                  const std::vector<query::RankedEntry>& ranked, bool apparent) {
    json.begin_array();
    for (const query::RankedEntry& entry : ranked) {
        write_listed_entry(json, index, entry.id, apparent);
    }
    json.end_array();
}

}  // namespace

OutputBuffer largest_files_json(const query::SnapshotIndex& index, query::EntryId folder,
                                const query::LargestFiles& largest, bool apparent, std::uint64_t revision) {
    OutputBuffer out;
    JsonWriter json(out);
    json.begin_object();
    json.key("revision");
    json.unsigned_integer(revision);
    json.key("folder");
    // The folder is written in full, with its trail and path, ahead of the rows below it.
    write_entry(json, index.node(folder), index.trail(folder), index.path(folder), apparent);
    json.key("file_count");
    json.unsigned_integer(largest.file_count);
    json.key("results");
    write_listed(json, index, largest.files, apparent);
    json.end_object();
    return out;
}

OutputBuffer search_json(std::uint64_t revision, std::string_view pattern_text,
                         const query::NamePattern& pattern, const query::SnapshotIndex* index,
                         const query::SearchOutcome* outcome, bool apparent) {
    OutputBuffer out;
    JsonWriter json(out);
    json.begin_object();
    json.key("revision");
    json.unsigned_integer(revision);
    json.key("pattern");
    json.lossy_string(pattern_text);
    json.key("glob");
    json.boolean(pattern.glob());
    json.key("case_sensitive");
    json.boolean(pattern.case_sensitive());
    // Without an outcome the counts and the total are zero, so the size label is the label for
    // zero bytes.
    const std::uint64_t bytes = outcome != nullptr ? outcome->bytes : 0;
    json.key("matches");
    json.unsigned_integer(outcome != nullptr ? outcome->matches : 0);
    json.key("bytes");
    json.unsigned_integer(bytes);
    json.key("size");
    json.string(map::size_label(bytes));
    json.key("results");
    // Rows need both pointers, because the ids in outcome->top are resolved through the index. If
    // either pointer is null, an empty array is written so the document keeps the same keys.
    if (outcome != nullptr && index != nullptr) {
        write_listed(json, *index, outcome->top, apparent);
    } else {
        json.begin_array();
        json.end_array();
    }
    json.end_object();
    return out;
}

}  // namespace plotmere::bridge
