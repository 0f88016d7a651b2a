#pragma once
// The map session behind the C interface: one scan at a time on its own worker thread, the
// last successful scan as an immutable snapshot, and the view and selection over it.
//
// Not thread-safe: one caller thread at a time. Only the shared state is touched by the worker.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "output_buffer.h"
#include "plotmere/map/layout.h"
#include "plotmere/scan/scan.h"
#include "scan_worker.h"
#include "session_state.h"

namespace plotmere::bridge {

enum class NavigationCommand : std::int32_t {
    Select = 0,
    Open = 1,
    Up = 2,
    Top = 3,
    Next = 4,
    Previous = 5,
    OpenSelection = 6,
};

class Session {
public:
    Session();
    // Tests substitute the scan to reach outcomes a real tree cannot produce on demand.
    explicit Session(Scanner scanner);
    // Cancels the current scan; its worker finishes on its own.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False when a scan is already running or the worker thread cannot be started.
    bool start(std::string_view root);

    // Scan files: the same worker, status and cancel as a scan. Each is refused (false) while
    // any job runs, and when its thread cannot be started (the status then says why).
    // Opens an export file as the next snapshot.
    bool open_file(std::string_view path);
    // The same from an open descriptor, which the session owns from the call on (closed when
    // the job ends, or at once when refused). `name` names the stream in texts.
    bool open_stream(int fd, std::string_view name);
    // Writes the snapshot (synchronized first) to `target`; refused without a snapshot.
    bool export_snapshot(std::string_view target, bool zstd);
    // {"job":…,"running":…,"outcome":…,"target":…}
    OutputBuffer job_json() const;
    // Where the snapshot came from (synchronized first), or the text null without one.
    OutputBuffer source_json();
    void cancel() noexcept;
    OutputBuffer status_json() const;

    // Nothing when a size is not a finite number in [0, 32768]; the session is then untouched.
    std::optional<OutputBuffer> frame_json(bool apparent, float width, float height, float header_height);
    // `trail` is absent when none was given or it did not parse.
    bool navigate(std::int32_t command, const std::optional<map::Trail>& trail);
    bool focus_path(std::string_view path);
    // The action target, or the text null.
    OutputBuffer action_target_json(std::string_view trail_text);

    // Adopts the state's newest report as the snapshot (clearing view and selection) when the
    // revision moved on since the last call.
    void synchronize();

    // For tests: the state the worker shares.
    std::weak_ptr<SessionState> shared_state() const { return state_; }

private:
    bool open(const map::Trail& trail);
    // Marks a job of `kind` as running with `message`, under a fresh control; false (nothing
    // changed) when a job runs already.
    bool claim(JobKind kind, std::string message, std::string target, scan::ScanControl& fresh);
    // Undoes claim() when the job's thread could not start.
    void launch_failed(int error);
    bool step(bool forward);

    map::Trail view_;
    std::optional<map::Trail> selection_;
    std::shared_ptr<SessionState> state_;
    scan::ScanControl control_;
    std::uint64_t snapshot_revision_ = 0;
    std::shared_ptr<const scan::ScanReport> snapshot_;
    std::shared_ptr<const SnapshotSource> snapshot_source_;
    bool apparent_ = false;
    Scanner scanner_;
};

}  // namespace plotmere::bridge
