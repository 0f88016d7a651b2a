#include "scan_worker.h"

#include <charconv>
#include <exception>
#include <optional>
#include <variant>

namespace plotmere::bridge {
namespace {

constexpr char kRetained[] = " \u00B7 previous map retained";

}  // namespace

scan::ScanOptions session_scan_options() {
    scan::ScanOptions options;
    options.threads = std::nullopt;
    options.skip_ignored = false;
    options.mark_ignored = false;
    options.stop_at_mounts = true;
    return options;
}

std::string grouped_count(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string text;
    text.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

std::string stopped_message(std::uint64_t entries) {
    return "Stopped after " + grouped_count(entries) + " entries \u00B7 partial map";
}

std::string success_message(std::uint64_t entries, std::chrono::nanoseconds elapsed, std::size_t issues) {
    const auto count = elapsed.count();
    const double seconds =
        static_cast<double>(count / 1'000'000'000) + static_cast<double>(count % 1'000'000'000) / 1e9;
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 2);
    std::string message = std::to_string(entries);
    message += " entries \u00B7 ";
    message.append(buffer, written.ptr);
    message += 's';
    if (issues > 0) {
        message += " \u00B7 Partial scan: ";
        message += std::to_string(issues);
        message += " issues";
    }
    return message;
}

void run_scan_job(const ScanJob& job) noexcept {
    const auto started = std::chrono::steady_clock::now();
    std::optional<scan::ScanResult> result;
    try {
        result = job.scanner(job.root, session_scan_options(), job.control);
    } catch (...) {
        result.reset();  // an internal failure: an outcome of its own
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;

    // Everything that allocates happens before the lock, so the hand-over cannot fail and the
    // lock is held only for a few moves.
    std::shared_ptr<const scan::ScanReport> report;
    std::shared_ptr<const IndexedReport> index;
    std::string message;
    std::string cancelled;
    try {
        cancelled = std::string("Cancelled") + kRetained;
        if (!result) {
            message = std::string("Scanner failed") + kRetained;
        } else if (auto* error = std::get_if<scan::ScanError>(&*result)) {
            message = error->text() + kRetained;
        } else {
            auto& finished = std::get<scan::ScanReport>(*result);
            message = finished.stopped ? stopped_message(finished.entries)
                                       : success_message(finished.entries, elapsed, finished.issues.size());
            report = std::make_shared<const scan::ScanReport>(std::move(finished));
            // Built here, off the caller's thread; a session builds it itself if this fails.
            index = index_report(report);
        }
    } catch (...) {
        // Out of memory: keep the previous map; the texts stay empty rather than wrong.
        report.reset();
        index.reset();
        message.clear();
    }
    result.reset();

    {
        const std::lock_guard lock(job.state->mutex);
        job.state->running = false;
        // Checked now, whatever the scan returned: a cancellation that arrived after the scan
        // finished still discards the fresh report. A stop keeps whatever the scan returned.
        if (job.control.is_cancelled() && !job.control.is_stopped()) {
            job.state->message.swap(cancelled);
            job.state->outcome = JobOutcome::Cancelled;
        } else {
            job.state->outcome = report ? JobOutcome::Succeeded : JobOutcome::Failed;
            if (report) {
                job.state->report.swap(report);  // the old report is released after the lock
                job.state->source.reset();       // a scan of the disk
                job.state->index.swap(index);
                job.state->revision += 1;
            }
            job.state->message.swap(message);
        }
    }
}

}  // namespace plotmere::bridge
