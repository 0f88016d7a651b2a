#pragma once
// The documents of a comparison: one entry's Change, the comparison in force, and the largest
// changes below a folder.

#include <cstdint>

#include "comparison_state.h"
#include "json_writer.h"
#include "output_buffer.h"
#include "plotmere/compare/comparison.h"

namespace plotmere::bridge {

// {"status","then","now","change","text"}: "then" null for a new entry.
void write_change_object(JsonWriter& json, const compare::Change& change);

// {"revision","baseline":{"name","root_path","timestamp","program"},"allocated":Summary,
//  "apparent":Summary}, Summary {"then","now","change","text","changed","new","gone"}.
OutputBuffer comparison_json(const ComparisonState& state);

// {"revision","folder":Entry,"changed","results":[ChangedEntry…]}, ChangedEntry
// {"status","trail","name","path","folder","then","now","change","text","then_size","now_size"}.
OutputBuffer changes_json(const ComparisonState& state, query::EntryId folder,
                          const compare::ChangeList& changes, bool apparent);

}  // namespace plotmere::bridge
