#pragma once
// The shell's one door to the core. Every request the shell makes of the core goes through a
// CoreSession: start and cancel a scan, read its status, fetch a laid-out frame, navigate, view a
// folder by its path, look up an entry's action target, search by name, list the largest files
// and show one entry, and compare with an earlier scan. Answers arrive as decoded records; a
// document that cannot be read is a CoreDecodeError, never a partial record.
//
// The application uses the core library's session (makeCoreSession); tests use FakeCoreSession,
// which serves scripted answers and records the calls. A feature that needs more of the core adds
// one typed call here and to both implementations.
//
// Main thread only, like the model that owns it. Every call returns quickly: a scan runs on the
// core's own thread, and its progress is read with status().

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <cstdint>
#include <memory>
#include <optional>

#include "CoreSession/coredecoding.h"
#include "CoreSession/corerecords.h"

// The navigation requests, numbered as the core numbers them.
enum class CoreNavigation : std::uint32_t {
    select = 0,         // select the entry at the trail; the viewed folder stays
    open = 1,           // view the folder at the trail and clear the selection
    up = 2,             // view the parent folder and select the folder left
    top = 3,            // view the scan root and clear the selection
    next = 4,           // select the next entry of the viewed folder
    previous = 5,       // select the previous entry of the viewed folder
    openSelection = 6,  // open the selected entry
};

// Which size the map shows: the space allocated on disk (a hard-linked file counted once) or
// the length of the files (every link counted).
enum class SizeMeasure { allocated, apparent };

// What a frame carries beyond the map, as bits of FrameRequest::options (numbered as the core
// numbers them). Without any, the frame is the plain map.
namespace FrameOption {
inline constexpr std::uint32_t items = 1u << 0;     // CoreEntry::items
inline constexpr std::uint32_t kinds = 1u << 1;     // CoreEntry::kind
inline constexpr std::uint32_t search = 1u << 2;    // CoreEntry::match, containsMatch; CoreFrame::search
inline constexpr std::uint32_t legend = 1u << 3;    // CoreFrame::legend
inline constexpr std::uint32_t revision = 1u << 4;  // CoreFrame::revision
inline constexpr std::uint32_t bytes = 1u << 5;     // CoreEntry::bytes
inline constexpr std::uint32_t change = 1u << 6;    // CoreEntry::change, CoreFrame::change
inline constexpr std::uint32_t links = 1u << 7;     // CoreEntry::links
}  // namespace FrameOption

// What a frame is laid out for: the measure, the map's size in points, the height of the band
// the core keeps free at the top of every folder tile, and what else it carries.
struct FrameRequest {
    SizeMeasure measure = SizeMeasure::allocated;
    QSizeF size;
    double headerHeight = 0;
    std::uint32_t options = 0;  // FrameOption bits

    friend bool operator==(const FrameRequest&, const FrameRequest&) = default;
};

class CoreSession {
public:
    virtual ~CoreSession() = default;

    // Starts scanning the folder at `root` (its path in bytes). False when the core refuses: a
    // scan is already running, or its thread could not start (the status then says why).
    virtual bool start(const QByteArray& root) = 0;
    // Asks the running scan to stop; harmless when none runs.
    virtual void cancel() = 0;
    // Whether a scan runs, the snapshot revision, the entry count and the core's status line.
    virtual CoreDecoded<CoreStatus> status() = 0;
    // The viewed folder of the newest snapshot laid out for `request`; its measure also becomes
    // the measure of later navigation and action targets. Fails (Kind::noDocument) for a size the
    // core does not lay out, leaving the session as it was.
    virtual CoreDecoded<CoreFrame> frame(const FrameRequest& request) = 0;
    // True when the request was carried out, also when nothing moved; false when it was refused,
    // which changes nothing. `trail` is for select and open.
    virtual bool navigate(CoreNavigation request, const std::optional<QList<qint64>>& trail) = 0;
    // Views the folder at `path` (bytes) of the snapshot and clears the selection; false, with
    // nothing changed, when the snapshot has no folder there.
    virtual bool focus(const QByteArray& path) = 0;
    // The entry at `trail` with its chain from the scan root, as the current snapshot knows it;
    // none when the snapshot has no such entry.
    virtual CoreDecoded<std::optional<ActionTarget>> actionTarget(const QList<qint64>& trail) = 0;

    // The most entries one search or largest-files answer lists.
    static constexpr std::uint32_t mostListed = 10000;

    // Searches every entry of the snapshot by name (a substring, or a glob with *, ? or [; case
    // counts only when the pattern has a capital) and keeps the search for frames asked with
    // FrameOption::search, until an empty pattern ends it or a new snapshot replaces it. Lists
    // the `limit` largest matches. Fails (noDocument) before the first scan or for a `limit`
    // above mostListed; the earlier search then stays.
    virtual CoreDecoded<CoreSearch> search(const QString& pattern, SizeMeasure measure,
                                           std::uint32_t limit) = 0;
    // The `limit` largest files below the entry at `trail` of snapshot `revision`. Fails
    // (noDocument) when that snapshot is no longer the core's or the trail does not resolve.
    virtual CoreDecoded<CoreLargestFiles> largestFiles(std::uint64_t revision, const QList<qint64>& trail,
                                                       SizeMeasure measure, std::uint32_t limit) = 0;
    // Views the folder holding the entry at `trail` of snapshot `revision` and selects the
    // entry; false, with nothing changed, for another snapshot or a trail that does not resolve.
    virtual bool showEntry(std::uint64_t revision, const QList<qint64>& trail) = 0;
    // The same for the entry numbered `id` (a found entry's CoreEntry::id): how a shortened entry,
    // which carries no trail, is shown.
    virtual bool showEntryNumbered(std::uint64_t revision, std::uint64_t id) = 0;
    // --- scan files: jobs on the scan's worker, with the scan's status and cancel ---
    // Opens the export file at `path` (bytes) as the next snapshot. False when a job runs.
    virtual bool openFile(const QByteArray& path) = 0;
    // Reads an export from the descriptor `fd` until its end, `name` naming it in messages. The
    // session owns `fd` from the call on, also when it refuses (false: a job runs).
    virtual bool openStream(int fd, const QString& name) = 0;
    // Writes the snapshot to `path` (bytes), zstd-compressed when `zstd` or when the path ends
    // in ".zst". False when a job runs or there is no snapshot.
    virtual bool exportSnapshot(const QByteArray& path, bool zstd) = 0;
    // The current or last job and how it ended.
    virtual CoreDecoded<CoreJob> job() = 0;
    // Where the newest snapshot came from; none before the first.
    virtual CoreDecoded<std::optional<SnapshotSource>> snapshotSource() = 0;

    // --- past scans: a save runs on a thread of the core's own, beside any job ---
    // Saves the snapshot of `revision` as a record in the history folder `folder` (bytes), then
    // keeps the newest `keepPerRoot` records of its root and at most `maxBytes` in all. False,
    // with nothing started, when the snapshot is another or was not scanned from the disk, or a
    // save is still running.
    virtual bool startHistorySave(const QByteArray& folder, std::uint64_t revision, std::uint32_t keepPerRoot,
                                  std::uint64_t maxBytes) = 0;
    // The current or last save; none before the first.
    virtual CoreDecoded<std::optional<CoreHistorySave>> historySave() = 0;

    // --- comparison with an earlier scan ---
    // Reads the export file at `path` (bytes) on the worker as a job and, once read, compares
    // the snapshot with it; a comparison that fails or is cancelled leaves the one in force. A
    // new snapshot ends the comparison. False when a job runs or there is no snapshot.
    virtual bool compareStart(const QByteArray& path) = 0;
    // Ends the comparison in force; harmless without one.
    virtual void compareStop() = 0;
    // The comparison in force; none without one.
    virtual CoreDecoded<std::optional<CoreComparison>> comparison() = 0;
    // The `limit` largest changes below the entry at `trail` of snapshot `revision`. Fails
    // (noDocument) without a comparison, for another snapshot or a trail that does not resolve.
    virtual CoreDecoded<CoreChanges> changes(std::uint64_t revision, const QList<qint64>& trail,
                                             SizeMeasure measure, std::uint32_t limit) = 0;
};

// A new session of the core library, owning it until destroyed (which cancels a running scan).
// Stops the process with "Could not create scanner session" when the core cannot make one.
std::unique_ptr<CoreSession> makeCoreSession();
