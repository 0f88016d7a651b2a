#pragma once
// A snapshot's index together with the report it indexes, so the index can never outlive the
// nodes it points to.

#include <memory>

#include "plotmere/query/snapshot_index.h"
#include "plotmere/scan/scan.h"

namespace plotmere::bridge {

struct IndexedReport {
    std::shared_ptr<const scan::ScanReport> report;
    query::SnapshotIndex index;
};

// The index of `report`, or null when it cannot be built (a tree too large to number, or
// memory exhausted). Never throws.
std::shared_ptr<const IndexedReport> index_report(std::shared_ptr<const scan::ScanReport> report) noexcept;

}  // namespace plotmere::bridge
