#pragma once
// A comparison of the snapshot with a baseline scan file, as a session keeps it: immutable once
// made, shared between the compare job that made it and the session that shows it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "indexed_report.h"
#include "plotmere/compare/comparison.h"

namespace plotmere::bridge {

struct Baseline {
    std::string name;                       // the file's path
    std::string root_path;                  // the root the file's scan measured
    std::optional<std::int64_t> timestamp;  // when the file says it was written
    std::string program;                    // the writer it names ("ncdu 1.18"), or ""
};

struct ComparisonState {
    std::uint64_t revision = 0;                    // the snapshot compared
    std::shared_ptr<const IndexedReport> indexed;  // that snapshot and its index
    Baseline baseline;
    compare::Comparison comparison;
};

}  // namespace plotmere::bridge
