/*
 * Implements starting jobs and reading the snapshot on the caller's side. Every job start follows
 * one order: build the job, claim the shared state under its mutex, attach the state, then launch
 * a detached thread. A failed launch undoes the claim. The caller never reads worker results
 * directly: synchronize copies the newest report, source, index and comparison out of the shared
 * state when the revision or comparison count has changed, and each method that reads the snapshot
 * calls it first. Status and job documents copy fields under the lock and write JSON after
 * releasing it.
 */
#include "session.h"

#include <unistd.h>

#include <cmath>
#include <utility>

#include "documents.h"
#include "file_jobs.h"
#include "trail_reader.h"

namespace plotmere::bridge {
namespace {

constexpr float kLargestSide = 32768;

// NaN, infinities, negatives and anything above 32768 are refused before any layout; zero is
// accepted.
bool acceptable_side(float value) {
    return std::isfinite(value) && value >= 0 && value <= kLargestSide;
}

}  // namespace

Session::Session() : Session(Scanner(&scan::scan_tree)) {}

Session::Session(Scanner scanner) : state_(std::make_shared<SessionState>()), scanner_(std::move(scanner)) {}

Session::~Session() {
    control_.cancel();
}

bool Session::claim(JobKind kind, std::string message, std::string target, scan::ScanControl& fresh) {
    // Everything that can fail is made before the state is touched, so a refusal or an
    // allocation failure never leaves the state claiming that a job runs.
    const scan::ScanControl made;
    const std::lock_guard lock(state_->mutex);
    if (state_->running) {
        return false;
    }
    state_->running = true;
    state_->message.swap(message);
    state_->job = kind;
    state_->outcome = JobOutcome::Running;
    state_->job_target.swap(target);
    // control_ is replaced only when the claim succeeds, so cancel and stop act on the newest job,
    // and the job receives the same control.
    control_ = made;
    fresh = made;
    return true;
}

bool Session::start(std::string_view root) {
    auto job = std::make_shared<ScanJob>();
    job->root.assign(root);
    job->scanner = scanner_;
    // The claim happens before the state is attached, so a refused job is destroyed without ever
    // holding the shared state.
    if (!claim(JobKind::Scan, "Scanning\u2026", std::string(), job->control)) {
        return false;
    }
    job->state = state_;
    return launch("plotmere-scan", [job] { run_scan_job(*job); });
}

bool Session::open_file(std::string_view path) {
    auto job = std::make_shared<OpenJob>();
    job->path.assign(path);
    if (!claim(JobKind::Open, opening_message(*job), job->path, job->control)) {
        return false;
    }
    job->state = state_;
    return launch("plotmere-load", [job] { run_open_job(*job); });
}

bool Session::open_stream(int fd, std::string_view name) {
    std::shared_ptr<OpenJob> job;
    // If the job cannot be allocated, the descriptor is closed here before rethrowing, because the
    // session owns fd from the moment of the call.
    try {
        job = std::make_shared<OpenJob>();
    } catch (...) {
        ::close(fd);
        throw;
    }
    job->fd = fd;  // closed with the job, whatever happens next
    job->name.assign(name);
    if (!claim(JobKind::Open, opening_message(*job), job->name, job->control)) {
        return false;
    }
    job->state = state_;
    return launch("plotmere-load", [job] { run_open_job(*job); });
}

bool Session::export_snapshot(std::string_view target, bool zstd) {
    // Synchronized first so the newest adopted snapshot is exported. The job holds its own
    // reference, so a later snapshot change does not free the tree while it is being written.
    synchronize();
    if (!snapshot_ || target.empty()) {
        return false;
    }
    auto job = std::make_shared<ExportJob>();
    job->target.assign(target);
    job->zstd = zstd;
    job->snapshot = snapshot_;
    if (!claim(JobKind::Export, exporting_message(), job->target, job->control)) {
        return false;
    }
    job->state = state_;
    return launch("plotmere-export", [job] { run_export_job(*job); });
}

OutputBuffer Session::job_json() const {
    JobKind job = JobKind::None;
    JobOutcome outcome = JobOutcome::Running;
    bool running = false;
    std::string target;
    {
        // Fields are copied under the lock and the JSON is built after it is released, which keeps
        // the worker's wait short.
        const std::lock_guard lock(state_->mutex);
        job = state_->job;
        outcome = state_->outcome;
        running = state_->running;
        target = state_->job_target;
    }
    return bridge::job_json(job, running, outcome, target);
}

OutputBuffer Session::source_json() {
    synchronize();
    if (!snapshot_) {
        return null_document();
    }
    return bridge::source_json(snapshot_source_.get(), snapshot_->root().name());
}

bool Session::launch(const char* name, std::function<void()> body) {
    const int error = launch_thread(name, std::move(body));
    if (error == 0) {
        return true;
    }
    std::string message;
    // The text is built before the lock is taken. If building it throws, the message is left
    // empty, but the claim is still undone.
    try {
        message = "Could not start scan: " + scan::os_error_text(error);
    } catch (...) {
        message.clear();
    }
    const std::lock_guard lock(state_->mutex);
    state_->running = false;
    state_->outcome = JobOutcome::Failed;
    state_->message.swap(message);
    return false;
}

void Session::cancel() noexcept {
    control_.cancel();
}

bool Session::stop() noexcept {
    const std::lock_guard lock(state_->mutex);
    // Only a running scan can be stopped. For open, export and compare jobs this returns false
    // without touching the control.
    return state_->running && state_->job == JobKind::Scan && control_.stop();
}

OutputBuffer Session::status_json() const {
    bool running = false;
    std::uint64_t revision = 0;
    std::uint64_t entries = 0;
    std::string message;
    {
        const std::lock_guard lock(state_->mutex);
        running = state_->running;
        revision = state_->revision;
        message = state_->message;
        entries = control_.entries_scanned();
    }
    return bridge::status_json(running, revision, entries, message);
}

void Session::synchronize() {
    // These are declared before the lock guard, so they are destroyed after it: the previous
    // report and comparison are freed outside the mutex.
    std::shared_ptr<const scan::ScanReport> released;
    std::shared_ptr<const ComparisonState> released_comparison;
    const std::lock_guard lock(state_->mutex);
    if (snapshot_revision_ != state_->revision) {
        snapshot_revision_ = state_->revision;
        released = std::exchange(snapshot_, state_->report);
        snapshot_source_ = state_->source;
        indexed_ = state_->index;
        view_.clear();
        selection_.reset();
        search_.reset();
        legend_.reset();
        comparison_.reset();  // a new snapshot ends the comparison
        comparisons_seen_ = state_->comparisons;
        if (state_->comparison && state_->comparison->revision != snapshot_revision_) {
            // Holds the previous snapshot's tree: released with the old report below.
            released_comparison = std::move(state_->comparison);
        }
    } else if (comparisons_seen_ != state_->comparisons) {
        // The count is recorded even when the comparison belongs to an older revision, so it is
        // checked once, and a compare_stop is not undone by the next call.
        comparisons_seen_ = state_->comparisons;
        if (state_->comparison && state_->comparison->revision == snapshot_revision_) {
            comparison_ = state_->comparison;
        }
    }
}

std::optional<OutputBuffer> Session::frame_json(bool apparent, float width, float height, float header_height,
                                                std::uint32_t options) {
    if (!acceptable_side(width) || !acceptable_side(height) || !acceptable_side(header_height) ||
        (options & ~kKnownFrameOptions) != 0) {
        return std::nullopt;
    }
    synchronize();
    const std::optional<scan::Node> root =
        snapshot_ ? std::optional<scan::Node>(snapshot_->root()) : std::nullopt;
    // With no options the frame needs no index, so this path still works when the index cannot be
    // built.
    if (options == 0) {
        apparent_ = apparent;
        return bridge::frame_json(root, view_, selection_, apparent, width, height, header_height);
    }
    FrameExtras extras;
    extras.options = options;
    extras.revision = snapshot_revision_;
    extras.apparent = apparent;
    if (comparison_) {
        extras.comparison = &comparison_->comparison;
    }
    if (search_) {
        extras.marks = &search_->marks;
        extras.pattern = search_->pattern;
    }
    if (root) {
        // Every option reads the index, so when it cannot be built the whole frame is refused
        // rather than drawn without it.
        const IndexedReport* snapshot_index = indexed();
        if (snapshot_index == nullptr) {
            return std::nullopt;
        }
        extras.index = &snapshot_index->index;
        // view_ may not resolve; folder is then empty and no legend is computed.
        const std::optional<query::EntryId> folder = extras.index->find(view_);
        extras.folder = folder;
        if ((options & kFrameLegend) != 0 && folder) {
            extras.legend = legend(*folder, apparent);
        }
    }
    // apparent_ is recorded only when a frame is produced; action_target_json reuses it.
    apparent_ = apparent;
    return bridge::frame_json(root, view_, selection_, apparent, width, height, header_height, &extras);
}

OutputBuffer Session::action_target_json(std::string_view trail_text) {
    synchronize();
    // No revision is checked here: the trail is resolved against whatever snapshot is current.
    const std::optional<map::Trail> trail = read_trail(trail_text);
    if (!trail || !snapshot_) {
        return null_document();
    }
    return bridge::action_target_json(snapshot_->root(), *trail, snapshot_revision_, apparent_);
}

}  // namespace plotmere::bridge
