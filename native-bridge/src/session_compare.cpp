// The session's comparison with a baseline scan file, and the saving of its snapshot in the
// history of past scans.

#include "compare_documents.h"
#include "compare_job.h"
#include "documents.h"
#include "file_jobs.h"
#include "session.h"
#include "trail_reader.h"

namespace plotmere::bridge {

bool Session::compare_start(std::string_view path) {
    synchronize();
    if (!snapshot_ || path.empty()) {
        return false;
    }
    // The index is built here if the worker did not build it, because the comparison job is handed
    // indexed_. Without an index the request is refused before any claim.
    const IndexedReport* snapshot_index = indexed();
    if (snapshot_index == nullptr) {
        return false;
    }
    auto job = std::make_shared<CompareJob>();
    job->path.assign(path);
    // The job carries the revision so synchronize can tell whether the finished comparison still
    // matches the snapshot in force.
    job->revision = snapshot_revision_;
    job->indexed = indexed_;
    if (!claim(JobKind::Compare, reading_message(job->path), job->path, job->control)) {
        return false;
    }
    job->state = state_;
    return launch("plotmere-compare", [job] { run_compare_job(*job); });
}

void Session::compare_stop() {
    synchronize();
    // Only the session's reference is dropped. comparisons_seen_ still equals the worker's count,
    // so synchronize will not adopt the same comparison again.
    comparison_.reset();
}

OutputBuffer Session::comparison_json() {
    synchronize();
    if (!comparison_) {
        return null_document();
    }
    return bridge::comparison_json(*comparison_);
}

std::optional<OutputBuffer> Session::changes_json(std::uint64_t revision, std::string_view trail_text,
                                                  bool apparent, std::uint32_t limit) {
    // The limit is checked before synchronizing, so an oversized request leaves the session
    // untouched.
    if (limit > kMostListed) {
        return std::nullopt;
    }
    synchronize();
    const std::optional<map::Trail> trail = read_trail(trail_text);
    if (!comparison_ || revision != snapshot_revision_ || !trail) {
        return std::nullopt;
    }
    // Trails resolve against the index held by the comparison, which is the index it was computed
    // over.
    const query::SnapshotIndex& index = comparison_->indexed->index;
    const std::optional<query::EntryId> folder = index.find(*trail);
    if (!folder) {
        return std::nullopt;
    }
    const compare::ChangeList changes =
        compare::ranked_changes(comparison_->comparison, index, *folder, apparent, std::size_t{limit});
    return bridge::changes_json(*comparison_, *folder, changes, apparent);
}

bool Session::history_save_start(std::string_view dir, std::uint64_t revision, std::uint32_t keep_per_root,
                                 std::uint64_t max_bytes) {
    synchronize();
    // A snapshot with no recorded source counts as a scan of the disk; snapshots from opened files
    // are refused.
    const bool from_disk = !snapshot_source_ || snapshot_source_->kind == SnapshotSource::Kind::Scan;
    if (!snapshot_ || revision != snapshot_revision_ || !from_disk || dir.empty()) {
        return false;
    }
    return saver_.start(snapshot_, std::string(dir), keep_per_root, max_bytes);
}

}  // namespace plotmere::bridge
