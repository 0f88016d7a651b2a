#include "indexed_report.h"

#include <utility>

#include "plotmere/scan/exit_guard.h"

namespace plotmere::bridge {

std::shared_ptr<const IndexedReport> index_report(std::shared_ptr<const scan::ScanReport> report) noexcept {
    if (!report) {
        return nullptr;
    }
    try {
        // Indexing is parallel: a process that exits meanwhile waits for it, and one already
        // exiting gets no index.
        std::optional<query::SnapshotIndex> index;
        scan::run_unless_exiting([&] { index = query::SnapshotIndex::build(report->root()); });
        if (!index) {
            return nullptr;
        }
        return std::make_shared<const IndexedReport>(IndexedReport{std::move(report), std::move(*index)});
    } catch (...) {
        return nullptr;
    }
}

}  // namespace plotmere::bridge
