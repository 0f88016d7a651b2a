/*
 * Runs the two jobs on scan files, opening one as the snapshot and exporting the snapshot, and
 * records how each ended in the shared session state. run_open_job reads an export either from a
 * path or from the job's own descriptor, then builds the snapshot's source description and its
 * message. run_export_job writes the current snapshot to a file. Both make every text, the
 * cancellation text included, before handing them to store. store marks the job finished under the
 * state's mutex and installs a report, source and index only when a report exists and the job was
 * not cancelled. launch_thread runs a body on a detached, named pthread that owns its ThreadBody.
 */
#include "file_jobs.h"

#include <pthread.h>
#include <unistd.h>

#include <ctime>
#include <optional>
#include <variant>

#include "indexed_report.h"
#include "plotmere/scan/path_text.h"
#include "plotmere/scanfile/export_reader.h"
#include "plotmere/scanfile/export_writer.h"
#include "scan_worker.h"

namespace plotmere::bridge {
namespace {

// Both texts open with a space, a middle dot and a space. kRetained ends each open message that
// leaves the previous map in place.
constexpr char kSeparator[] = " \u00B7 ";
constexpr char kRetained[] = " \u00B7 previous map retained";

// When the path has no last component, the whole path is shown. Either way it is turned into lossy
// UTF-8 for display.
std::string base_name(const std::string& path) {
    const auto last = scan::last_component(path);
    return scan::lossy_utf8(last ? *last : std::string_view(path));
}

// A file by its base name, a stream by the name it was given.
std::string shown_name(const OpenJob& job) {
    return job.path.empty() ? scan::lossy_utf8(job.name) : base_name(job.path);
}

// pthread_create passes one void*, so the thread's name and body travel together in a single heap
// object.
struct ThreadBody {
    std::string name;
    std::function<void()> body;
};

// The unique_ptr takes ownership as the thread starts, so the ThreadBody is deleted once the body
// returns. The name is set before the body runs.
void* thread_main(void* argument) {
    const std::unique_ptr<ThreadBody> thread(static_cast<ThreadBody*>(argument));
    pthread_setname_np(pthread_self(), thread->name.c_str());
    thread->body();
    return nullptr;
}

// Stores a finished job's outcome; the caller made every text and the report before.
void store(SessionState& state, const scan::ScanControl& control, JobOutcome outcome, std::string& message,
           std::string& cancelled, std::shared_ptr<const scan::ScanReport>& report,
           std::shared_ptr<const SnapshotSource>& source) {
    // The query index is built here, off the caller's thread, as after a scan; a session
    // builds it itself if this fails.
    std::shared_ptr<const IndexedReport> index = control.is_cancelled() ? nullptr : index_report(report);
    // The index was built before the lock is taken, so the critical section only swaps values in
    // and out.
    const std::lock_guard lock(state.mutex);
    state.running = false;
    // On a cancellation the prepared message is dropped and the cancellation text shown instead.
    // Report, source, index and revision keep their previous values.
    if (control.is_cancelled()) {
        state.message.swap(cancelled);
        state.outcome = JobOutcome::Cancelled;
        return;
    }
    state.outcome = outcome;
    // An export, or an open that failed, has no report: only the outcome and message change, and
    // the revision stays put.
    if (report) {
        state.report.swap(report);  // the old ones are released after the lock
        state.source.swap(source);
        state.index.swap(index);  // never the previous snapshot's
        state.revision += 1;
    }
    state.message.swap(message);
}

}  // namespace

// run_open_job closes the descriptor as soon as it has been read and sets it to -1. This covers
// only a job that never ran, so the descriptor is not closed twice.
OpenJob::~OpenJob() {
    if (fd >= 0) {
        ::close(fd);
    }
}

std::string opening_message(const OpenJob& job) {
    return "Opening " + shown_name(job) + "\u2026";
}

std::string exporting_message() {
    return "Exporting\u2026";
}

void run_open_job(OpenJob& job) noexcept {
    const auto started = std::chrono::steady_clock::now();
    std::shared_ptr<const scan::ScanReport> report;
    std::shared_ptr<const SnapshotSource> source;
    std::string message;
    std::string cancelled;
    JobOutcome outcome = JobOutcome::Failed;
    try {
        // The cancellation text is made inside the try, so running out of memory here is caught
        // like any other failure.
        cancelled = std::string("Cancelled") + kRetained;
        // An empty path means the stream is read, so the stream's name is what the messages and
        // the source show.
        const std::string& shown = job.path.empty() ? job.name : job.path;
        scanfile::LoadResult result = job.path.empty() ? scanfile::read_export(job.fd, job.control)
                                                       : scanfile::read_export_file(job.path, job.control);
        // The descriptor is released right after the read, not when the job object goes away.
        if (job.fd >= 0) {
            ::close(job.fd);
            job.fd = -1;
        }
        // A load error leaves report null, so store keeps the previous snapshot and only shows the
        // error.
        if (auto* error = std::get_if<scanfile::LoadError>(&result)) {
            message = "Cannot open '" + scan::lossy_utf8(shown) + "': " + error->text() + kRetained;
        } else {
            auto& loaded = std::get<scanfile::LoadedScan>(result);
            auto described = std::make_shared<SnapshotSource>();
            described->kind = job.path.empty() ? SnapshotSource::Kind::Stream : SnapshotSource::Kind::File;
            described->name = shown;
            described->timestamp = loaded.timestamp;
            described->program = loaded.progname;
            // The program becomes "progname progver" with one space between them, and just the
            // progname when no version was recorded.
            if (!loaded.progver.empty()) {
                described->program += ' ';
                described->program += loaded.progver;
            }
            message = "Opened " + shown_name(job) + kSeparator +
                      success_message(loaded.report.entries, std::chrono::steady_clock::now() - started, 0);
            report = std::make_shared<const scan::ScanReport>(std::move(loaded.report));
            source = std::move(described);
            outcome = JobOutcome::Succeeded;
        }
    } catch (...) {
        // Out of memory after the read (the snapshot's own copy, the texts): keep the previous
        // map. What was read is released by now, so the reason can usually still be said.
        report.reset();
        source.reset();
        outcome = JobOutcome::Failed;
        // Building this text can itself fail to allocate. In that case the message is left empty
        // and the outcome still stored.
        try {
            message = "Cannot open '" + scan::lossy_utf8(job.path.empty() ? job.name : job.path) +
                      "': not enough memory" + kRetained;
        } catch (...) {
            message.clear();
        }
    }
    store(*job.state, job.control, outcome, message, cancelled, report, source);
}

// Nothing is passed to store as a report or source, so an export never replaces the snapshot or
// advances the revision.
void run_export_job(const ExportJob& job) noexcept {
    const auto started = std::chrono::steady_clock::now();
    std::shared_ptr<const scan::ScanReport> no_report;
    std::shared_ptr<const SnapshotSource> no_source;
    std::string message;
    std::string cancelled;
    JobOutcome outcome = JobOutcome::Failed;
    try {
        cancelled = "Export cancelled";
        scanfile::ExportOptions options;
        options.zstd = job.zstd;
        options.progver = PLOTMERE_VERSION;
        // The file is stamped with the current wall-clock time in seconds.
        options.timestamp = static_cast<std::int64_t>(std::time(nullptr));
        const std::optional<std::string> error =
            scanfile::write_export_file(job.target, job.snapshot->root(), options, job.control);
        if (error) {
            message = "Cannot export to '" + scan::lossy_utf8(job.target) + "': " + *error;
        } else {
            // "<entries> entries · <seconds>s" after the file's name.
            message =
                "Exported " + base_name(job.target) + kSeparator +
                success_message(job.control.entries_scanned(), std::chrono::steady_clock::now() - started, 0);
            outcome = JobOutcome::Succeeded;
        }
    } catch (...) {
        // The outcome stays Failed and the message empty.
        message.clear();
    }
    store(*job.state, job.control, outcome, message, cancelled, no_report, no_source);
}

// Returns the first non-zero code from pthread_attr_init, pthread_attr_setdetachstate or
// pthread_create. On any failure the unique_ptr frees the ThreadBody.
int launch_thread(const char* name, std::function<void()> body) {
    auto thread = std::make_unique<ThreadBody>(ThreadBody{name, std::move(body)});
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error != 0) {
        return error;
    }
    error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (error == 0) {
        pthread_t handle;
        error = pthread_create(&handle, &attributes, thread_main, thread.get());
        if (error == 0) {
            // Ownership is released only once the thread exists, since thread_main then deletes
            // the ThreadBody.
            thread.release();  // the thread owns it now
        }
    }
    // Reached on every path after the init succeeded.
    pthread_attr_destroy(&attributes);
    return error;
}

}  // namespace plotmere::bridge
