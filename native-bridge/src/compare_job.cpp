/*
 * Runs one comparison on the worker. It reads the baseline export file, builds a Comparison
 * against the snapshot's index, and publishes the result into the shared SessionState under its
 * mutex. Everything that can fail or allocate happens before the lock; under it only assignments
 * and swaps run. A cancel seen at the end wins over any result. Only a built comparison replaces
 * state.comparison, so a failed, cancelled or skipped job leaves the previous one in place.
 */
#include "compare_job.h"

#include <optional>
#include <variant>

#include "plotmere/scan/exit_guard.h"
#include "plotmere/scan/path_text.h"
#include "plotmere/scanfile/export_reader.h"

namespace plotmere::bridge {
namespace {

// Takes the last path component, or the whole path when there is none, converted to lossy UTF-8
// for display.
std::string base_name(const std::string& path) {
    const auto last = scan::last_component(path);
    return scan::lossy_utf8(last ? *last : std::string_view(path));
}

}  // namespace

std::string reading_message(const std::string& path) {
    return "Reading " + base_name(path) + "\u2026";
}

void run_compare_job(const CompareJob& job) noexcept {
    std::shared_ptr<const ComparisonState> made;
    std::string message;
    JobOutcome outcome = JobOutcome::Failed;
    try {
        scanfile::LoadResult result = scanfile::read_export_file(job.path, job.control);
        // A load error sets the message and leaves the outcome Failed. A cancel during reading
        // leaves the message empty, since the cancel branch below replaces it anyway.
        if (auto* error = std::get_if<scanfile::LoadError>(&result)) {
            message = "Cannot compare with '" + scan::lossy_utf8(job.path) + "': " + error->text();
        } else if (!job.control.is_cancelled()) {
            auto& loaded = std::get<scanfile::LoadedScan>(result);
            Baseline baseline;
            baseline.name = job.path;
            baseline.root_path.assign(loaded.report.root().name());
            baseline.timestamp = loaded.timestamp;
            baseline.program = loaded.progname;
            // program becomes "name version" only when a version is present; otherwise it is just
            // the name, which may itself be empty.
            if (!loaded.progver.empty()) {
                baseline.program += ' ';
                baseline.program += loaded.progver;
            }
            // Comparing is parallel: a process that exits meanwhile waits for it, and one
            // already exiting compares nothing.
            std::optional<compare::Comparison> comparison;
            scan::run_unless_exiting(
                [&] { comparison = compare::Comparison::build(job.indexed->index, loaded.report.root()); });
            // comparison stays empty when run_unless_exiting skips the lambda. Then the outcome
            // stays Failed with no message, and the old comparison is kept.
            if (comparison) {
                made = std::make_shared<const ComparisonState>(
                    ComparisonState{job.revision, job.indexed, std::move(baseline), std::move(*comparison)});
                message = "Comparing with " + base_name(job.path);
                outcome = JobOutcome::Succeeded;
            }
        }
    } catch (...) {
        made.reset();
        message
            .clear();  // out of memory: the comparison before stays; the text stays empty rather than wrong
    }
    std::string cancelled = "Cancelled";  // short enough never to allocate
    SessionState& state = *job.state;
    const std::lock_guard lock(state.mutex);
    state.running = false;
    // Cancellation is checked again under the lock, so a cancel that arrives after the comparison
    // was built still discards it. made is then released when the function returns, after the
    // lock.
    if (job.control.is_cancelled()) {
        state.message.swap(cancelled);
        state.outcome = JobOutcome::Cancelled;
        return;
    }
    state.outcome = outcome;
    state.message.swap(message);
    if (made) {
        made.swap(state.comparison);  // the old one is released after the lock
        // Counts replacements only; failures and cancels leave the count unchanged.
        state.comparisons += 1;
    }
}

}  // namespace plotmere::bridge
