#pragma once
// The map session behind the C interface: one scan at a time on its own worker thread, the
// last successful scan as an immutable snapshot, and the view and selection over it.
//
// Not thread-safe: one caller thread at a time. Only the shared state is touched by the worker.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "history_save.h"
#include "indexed_report.h"
#include "output_buffer.h"
#include "plotmere/map/layout.h"
#include "plotmere/query/kind_totals.h"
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
    // Ends the running scan keeping what it measured; false when no scan runs (or it was
    // already cancelled or stopped).
    bool stop() noexcept;
    OutputBuffer status_json() const;

    // Nothing when a size is not a finite number in [0, 32768] or `options` holds a bit that is
    // not a frame option (kFrame…); the session is then untouched. Nothing too when options need the
    // snapshot's index and it cannot be built.
    std::optional<OutputBuffer> frame_json(bool apparent, float width, float height, float header_height,
                                           std::uint32_t options = 0);
    // `trail` is absent when none was given or it did not parse.
    bool navigate(std::int32_t command, const std::optional<map::Trail>& trail);
    bool focus_path(std::string_view path);
    // The action target, or the text null.
    OutputBuffer action_target_json(std::string_view trail_text);

    // Questions about the whole snapshot (session_queries.cpp). Those that take a trail also
    // take the revision it was made under and refuse it when the snapshot has moved on since.
    static constexpr std::uint32_t kMostListed = 10000;
    // Nothing when `limit` exceeds kMostListed, the revision is not the snapshot's, or the trail
    // does not parse or resolve.
    std::optional<OutputBuffer> largest_files_json(std::uint64_t revision, std::string_view trail_text,
                                                   bool apparent, std::uint32_t limit);
    // Searches the snapshot and keeps the search for frames until an empty pattern or a new
    // snapshot ends it. Nothing when `limit` exceeds kMostListed, or for a pattern before the
    // first snapshot.
    std::optional<OutputBuffer> search_json(std::string_view pattern, bool apparent, std::uint32_t limit);
    // Views the folder holding the entry `trail` reaches and selects the entry (the root: views
    // it and selects nothing). False, with nothing changed, for a stale revision or a trail that
    // is missing or does not resolve.
    bool show_entry(std::uint64_t revision, const std::optional<map::Trail>& trail);
    // The same for the entry numbered `id` in the snapshot's index (a listed entry's "id").
    bool show_entry_id(std::uint64_t revision, std::uint64_t id);

    // Comparison with a baseline scan file (session_compare.cpp). Reading the file and comparing
    // is a job of the worker like an open; refused while any job runs or without a snapshot.
    bool compare_start(std::string_view path);
    // Ends the comparison in force.
    void compare_stop();
    // The comparison in force, or the text null.
    OutputBuffer comparison_json();
    // The largest changes below the entry at the trail. Nothing without a comparison, when
    // `limit` exceeds kMostListed, the revision is not the snapshot's, or the trail does not
    // parse or resolve.
    std::optional<OutputBuffer> changes_json(std::uint64_t revision, std::string_view trail_text,
                                             bool apparent, std::uint32_t limit);

    // Remembers the snapshot, when it is a scan of the disk made under `revision`, in the
    // history folder `dir` on a thread of its own. False when it is not, or a save still runs.
    bool history_save_start(std::string_view dir, std::uint64_t revision, std::uint32_t keep_per_root,
                            std::uint64_t max_bytes);
    OutputBuffer history_save_json() const { return saver_.status_json(); }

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
    // Starts a claimed job's `body` on a detached thread named `name`; when the thread cannot
    // start, undoes the claim (the status says why) and returns false.
    bool launch(const char* name, std::function<void()> body);
    bool step(bool forward);
    // The snapshot's index, built now if the worker could not; null without a snapshot or when
    // it cannot be built.
    const IndexedReport* indexed();
    const query::KindTotals& legend(query::EntryId folder, bool apparent);

    map::Trail view_;
    std::optional<map::Trail> selection_;
    std::shared_ptr<SessionState> state_;
    scan::ScanControl control_;
    std::uint64_t snapshot_revision_ = 0;
    std::shared_ptr<const scan::ScanReport> snapshot_;
    std::shared_ptr<const SnapshotSource> snapshot_source_;
    bool apparent_ = false;
    Scanner scanner_;

    // State of the questions about the snapshot; a new snapshot clears all three.
    struct ActiveSearch {
        std::string pattern;
        std::vector<std::uint8_t> marks;  // query::SearchMark bits per EntryId
    };
    struct CachedLegend {
        query::EntryId folder;
        bool apparent;
        query::KindTotals totals;
    };
    std::shared_ptr<const IndexedReport> indexed_;
    std::optional<ActiveSearch> search_;
    // Frames of one folder come in runs (resizing, moving the selection): its legend is kept.
    std::optional<CachedLegend> legend_;

    // The comparison in force (null without one) and how many the worker had made when it was
    // taken, so a comparison is adopted once: stopping one is not undone by the next call.
    std::shared_ptr<const ComparisonState> comparison_;
    std::uint64_t comparisons_seen_ = 0;
    HistorySaver saver_;
};

}  // namespace plotmere::bridge
