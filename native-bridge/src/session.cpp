#include "session.h"

#include <cmath>
#include <utility>

#include "documents.h"
#include "trail_reader.h"

namespace plotmere::bridge {
namespace {

constexpr float kLargestSide = 32768;

bool acceptable_side(float value) {
    return std::isfinite(value) && value >= 0 && value <= kLargestSide;
}

}  // namespace

Session::Session() : Session(Scanner(&scan::scan_tree)) {}

Session::Session(Scanner scanner) : state_(std::make_shared<SessionState>()), scanner_(std::move(scanner)) {}

Session::~Session() {
    control_.cancel();
}

bool Session::start(std::string_view root) {
    // Everything that can fail is made before the state is touched, so a refusal or an
    // allocation failure never leaves the state claiming that a scan runs.
    auto job = std::make_unique<ScanJob>();
    job->root.assign(root);
    job->scanner = scanner_;
    std::string scanning = "Scanning\u2026";
    const scan::ScanControl fresh;
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->running) {
            return false;
        }
        state_->running = true;
        state_->message.swap(scanning);
        control_ = fresh;
        job->control = fresh;
        job->state = state_;
    }
    const int error = launch_scan_thread(std::move(job));
    if (error == 0) {
        return true;
    }
    std::string message;
    try {
        message = "Could not start scan: " + scan::os_error_text(error);
    } catch (...) {
        message.clear();
    }
    const std::lock_guard lock(state_->mutex);
    state_->running = false;
    state_->message.swap(message);
    return false;
}

void Session::cancel() noexcept {
    control_.cancel();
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
    std::shared_ptr<const scan::ScanReport> released;
    const std::lock_guard lock(state_->mutex);
    if (snapshot_revision_ != state_->revision) {
        snapshot_revision_ = state_->revision;
        released = std::exchange(snapshot_, state_->report);
        indexed_ = state_->index;
        view_.clear();
        selection_.reset();
        search_.reset();
        legend_.reset();
    }
}

std::optional<OutputBuffer> Session::frame_json(bool apparent, float width, float height, float header_height,
                                                std::uint32_t options) {
    if (!acceptable_side(width) || !acceptable_side(height) || !acceptable_side(header_height) ||
        (options & ~kKnownFrameOptions) != 0) {
        return std::nullopt;
    }
    synchronize();
    const scan::Node* root = snapshot_ ? &snapshot_->root : nullptr;
    if (options == 0) {
        apparent_ = apparent;
        return bridge::frame_json(root, view_, selection_, apparent, width, height, header_height);
    }
    FrameExtras extras;
    extras.options = options;
    extras.revision = snapshot_revision_;
    extras.apparent = apparent;
    if (search_) {
        extras.marks = &search_->marks;
        extras.pattern = search_->pattern;
    }
    if (root != nullptr) {
        const IndexedReport* snapshot_index = indexed();
        if (snapshot_index == nullptr) {
            return std::nullopt;
        }
        extras.index = &snapshot_index->index;
        const std::optional<query::EntryId> folder = extras.index->find(view_);
        if ((options & kFrameLegend) != 0 && folder) {
            extras.legend = legend(*folder, apparent);
        }
    }
    apparent_ = apparent;
    return bridge::frame_json(root, view_, selection_, apparent, width, height, header_height, &extras);
}

OutputBuffer Session::action_target_json(std::string_view trail_text) {
    synchronize();
    const std::optional<map::Trail> trail = read_trail(trail_text);
    if (!trail || !snapshot_) {
        return null_document();
    }
    return bridge::action_target_json(snapshot_->root, *trail, snapshot_revision_, apparent_);
}

}  // namespace plotmere::bridge
