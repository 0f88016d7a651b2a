/*
 * Turns the history library's listing, usage and forget results into JSON documents, each built in
 * a fresh OutputBuffer by one JsonWriter and returned whole. Each entry point calls its history
 * function once and writes that result's own fields. It then appends the shared "issues" array and
 * "refused" value through the two helpers below, so all three documents report problems in the
 * same shape.
 */
#include "history_documents.h"

#include "json_writer.h"
#include "plotmere/history/history.h"

namespace plotmere::bridge {
namespace {

// Every issue goes through lossy_string, so a message that carries a non-UTF-8 path still yields
// valid JSON, with the bad bytes written as U+FFFD.
void write_issues(JsonWriter& json, const std::vector<std::string>& issues) {
    json.key("issues");
    json.begin_array();
    for (const std::string& issue : issues) {
        json.lossy_string(issue);
    }
    json.end_array();
}

// A refusal that holds a value is written as a string even when that string is empty; only an
// absent one becomes null.
void write_refused(JsonWriter& json, const std::optional<std::string>& refused) {
    json.key("refused");
    if (refused) {
        json.lossy_string(*refused);
    } else {
        json.null();
    }
}

}  // namespace

OutputBuffer history_list_json(const std::string& dir, const std::string& root) {
    const history::Listing listing = history::list_records(dir, root);
    OutputBuffer out;
    JsonWriter json(out);
    json.begin_object();
    json.key("records");
    json.begin_array();
    for (const history::Record& record : listing.records) {
        json.begin_object();
        json.key("path");
        json.lossy_string(record.path);
        json.key("timestamp");
        json.signed_integer(record.timestamp);
        json.key("root_path");
        json.lossy_string(record.root_path);
        json.key("bytes");
        json.unsigned_integer(record.bytes);
        json.end_object();
    }
    json.end_array();
    write_issues(json, listing.issues);
    write_refused(json, listing.refused);
    json.end_object();
    return out;
}

OutputBuffer history_usage_json(const std::string& dir) {
    const history::Usage usage = history::usage(dir);
    OutputBuffer out;
    JsonWriter json(out);
    json.begin_object();
    json.key("bytes");
    json.unsigned_integer(usage.bytes);
    json.key("records");
    json.unsigned_integer(usage.records);
    json.key("roots");
    json.unsigned_integer(usage.roots);
    write_issues(json, usage.issues);
    write_refused(json, usage.refused);
    json.end_object();
    return out;
}

OutputBuffer history_forget_json(const std::string& dir) {
    const history::Forgotten forgotten = history::forget(dir);
    OutputBuffer out;
    JsonWriter json(out);
    json.begin_object();
    json.key("removed");
    json.unsigned_integer(forgotten.removed);
    write_issues(json, forgotten.issues);
    write_refused(json, forgotten.refused);
    // Here the removed paths come after "issues" and "refused", unlike the other two documents,
    // where those keys close the object.
    json.key("removed_files");
    json.begin_array();
    for (const std::string& path : forgotten.removed_files) {
        json.lossy_string(path);
    }
    json.end_array();
    json.end_object();
    return out;
}

}  // namespace plotmere::bridge
