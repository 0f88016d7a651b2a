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
    bool step(bool forward);

    map::Trail view_;
    std::optional<map::Trail> selection_;
    std::shared_ptr<SessionState> state_;
    scan::ScanControl control_;
    std::uint64_t snapshot_revision_ = 0;
    std::shared_ptr<const scan::ScanReport> snapshot_;
    bool apparent_ = false;
    Scanner scanner_;
};

}  // namespace plotmere::bridge
