#include "indexed_report.h"

#include <utility>

namespace plotmere::bridge {

std::shared_ptr<const IndexedReport> index_report(std::shared_ptr<const scan::ScanReport> report) noexcept {
    if (!report) {
        return nullptr;
    }
    try {
        std::optional<query::SnapshotIndex> index = query::SnapshotIndex::build(report->root());
        if (!index) {
            return nullptr;
        }
        return std::make_shared<const IndexedReport>(IndexedReport{std::move(report), std::move(*index)});
    } catch (...) {
        return nullptr;
    }
}

}  // namespace plotmere::bridge
