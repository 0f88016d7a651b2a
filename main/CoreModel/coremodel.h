#pragma once
// The shell's single model object: owns the core session, the folder access and the Move to
// Trash flow, starts and follows scans, fetches map frames, forwards navigation, runs the entry
// actions, keeps the status line and the appearance preferences. Views observe it through the
// change signals and call its operations.
//
// Main thread only: construction, every operation, the poll timer and destruction. Calls into
// the core return quickly; the model never waits on a scan.

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <optional>

#include "Appearance/nativepalette.h"
#include "Appearance/nativevisuals.h"
#include "Comparison/comparisonflow.h"
#include "CoreSession/coresession.h"
#include "CoreSession/scanfilerecords.h"
#include "EntryActions/actionresult.h"
#include "EntryActions/entryaction.h"
#include "EntryActions/trashflow.h"
#include "FolderAccess/folderaccess.h"
#include "History/historyflow.h"
#include "RemoteScan/remotescan.h"

class PreferenceStore;

class CoreModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool mutationRunning READ mutationRunning NOTIFY mutationRunningChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool rememberedFolder READ rememberedFolder NOTIFY rememberedFolderChanged)
    Q_PROPERTY(bool apparent READ apparent WRITE setApparent NOTIFY apparentChanged)
    Q_PROPERTY(double textSize READ textSize WRITE setTextSize NOTIFY textSizeChanged)
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY gapChanged)
    Q_PROPERTY(double headerHeight READ headerHeight NOTIFY headerHeightChanged)

public:
    static constexpr const char* textSizeKey = "native.textSize";
    static constexpr const char* gapKey = "native.gap";
    static constexpr const char* showListKey = "native.showList";
    static constexpr const char* tileColoursKey = "native.tileColours";  // "depth" or "kind"
    // How many matches a search lists, and how many files Largest Files lists.
    static constexpr std::uint32_t searchListed = 1000;
    static constexpr std::uint32_t largestListed = 100;
    static constexpr double defaultTextSize = 17;
    static constexpr double defaultGap = 1;

    // Works through `session` (the core library's, or a fake in tests) and owns it. `defaults`
    // null means the application's standard store (and only that store takes the one-time copy
    // of "native.textSize", "native.gap" and "native.visuals.v1" from the earlier build's store).
    // An empty `trashExecutor` means defaultTrashExecutor(). Restores the remembered folder but
    // never starts a scan and never fetches a frame.
    explicit CoreModel(std::unique_ptr<CoreSession> session,
                       std::shared_ptr<PreferenceStore> defaults = nullptr, TrashExecutor trashExecutor = {},
                       QObject* parent = nullptr);
    // Stops the poll timer, ends folder access and destroys the session (cancelling a scan).
    ~CoreModel() override;

    // What the location field names, and so what scan() does: scan a folder, open a scan file
    // again, or scan a folder on a host over SSH.
    enum class LocationKind { folder, scanFile, remote };
    // The user actions whose failures are shown where the user acted (actionFailed).
    enum class UserAction { open, exportFile, compare, sshScan };
    Q_ENUM(UserAction)

    // --- observed state (each has a change signal, emitted after the value changed) ---
    // The location as the window shows it; typing sets it (and the bytes scanned with it). Once
    // a map is on screen the location names its source (the folder scanned, the scan file
    // opened, or "host:folder" scanned over SSH), also after a job that made no new map ended.
    const QString& path() const { return path_; }
    void setPath(const QString& path);
    // What scan() scans: the location's bytes, which keep names that are not UTF-8 (a chosen
    // or remembered folder); `path` is their display. Changes with `path` (pathChanged).
    const QByteArray& location() const { return location_; }
    // What the location names; a typed or chosen location is a folder. Changes with `path`.
    LocationKind locationKind() const { return locationKind_; }
    bool running() const { return running_; }
    const QString& message() const { return message_; }
    const CoreFrame& frame() const { return frame_; }
    // A confirmed Move to Trash is running (the Trash flow's).
    bool mutationRunning() const { return trash_->mutationRunning(); }
    bool rememberedFolder() const { return rememberedFolder_; }
    bool apparent() const { return apparent_; }
    void setApparent(bool apparent);  // fetches a new frame
    double textSize() const { return textSize_; }
    void setTextSize(double textSize);  // saved under "native.textSize"; fetches a new frame
    double gap() const { return gap_; }
    void setGap(double gap);  // saved under "native.gap"; no new frame
    const NativeVisuals& visuals() const { return visuals_; }
    void setVisuals(const NativeVisuals& visuals);  // saved under "native.visuals.v1"
    // The list beside the map; saved under "native.showList" at once. Frames carry item counts,
    // kinds and exact sizes while it is shown.
    bool listShown() const { return listShown_; }
    void setListShown(bool shown);
    // What the map's tile colours tell; saved under "native.tileColours" at once. Frames carry
    // kinds and the legend of the viewed folder while tiles are coloured by kind.
    TileColouring tileColouring() const { return tileColouring_; }
    void setTileColouring(TileColouring colouring);
    // The active search's pattern (empty: none) and its answer, kept across frames.
    const QString& searchPattern() const { return searchPattern_; }
    const std::optional<CoreSearch>& searchResult() const { return searchResult_; }
    // Searches the snapshot by name; an empty pattern ends the search. The status line counts
    // the matches ("1,234 matches · 56.7 GiB"), and frames mark the matching tiles.
    void setSearchPattern(const QString& pattern);
    // What frames are asked to carry for the list, the search and the colours.
    std::uint32_t frameOptions() const;

    // --- derived and unobserved state ---
    bool busy() const { return running_ || mutationRunning(); }
    // The snapshot the current frame belongs to. Menus, accessibility elements and Trash
    // requests record it and are refused once it changes.
    std::uint64_t snapshotRevision() const { return revision_; }
    // Raised by one for every frame fetched and decoded successfully.
    std::uint64_t frameVersion() const { return frameVersion_; }
    // Height of the label band of a folder tile: the two line heights of the map's label fonts
    // (MapLabelFonts) plus 12. Follows the text size and the application font.
    double headerHeight() const { return headerHeight_; }
    QSizeF mapSize() const { return mapSize_; }
    bool following() const { return pollTimer_.isActive(); }  // a scan is being polled
    FolderAccess& folderAccess() { return *folderAccess_; }
    const FolderAccess& folderAccess() const { return *folderAccess_; }
    PreferenceStore& defaults() { return *defaults_; }
    // The Move to Trash and the alert of entry actions, with their own change signals.
    TrashFlow& trashFlow() { return *trash_; }
    const TrashFlow& trashFlow() const { return *trash_; }

    // Remembering past scans: the setting, the saves after scans, and the history folder. Past
    // scans are kept only by a model on the standard settings store; a throw-away store (tests,
    // the self-check and benchmark) keeps none unless one is given to the flow.
    HistoryFlow& history() { return *history_; }
    const HistoryFlow& history() const { return *history_; }

    // --- scan files (scanfilejobs.cpp) ---
    // Where the map's snapshot came from (a scan, a scan file or a stream); none before the
    // first snapshot. Changes with the snapshot (sourceChanged).
    const std::optional<SnapshotSource>& source() const { return source_; }
    // Whether the map shows a snapshot to export.
    bool hasMap() const { return revision_ > 0; }
    // Opens the scan file at `path` (bytes) on the core's worker; it replaces the map when it
    // loads, and a file that cannot be read leaves the map as it was. Does nothing while busy.
    void openScanFile(const QByteArray& path);
    // Writes the map's snapshot to `path` (bytes); zstd for a ".zst" name. Does nothing while
    // busy or without a map.
    void exportScan(const QByteArray& path);

    // --- Scan over SSH (remotescanjob.cpp) ---
    // Scans `path` on `host` with the host's scanner through the system ssh and opens the scan
    // file it writes as a stream. Refused with a status line for a host or path that
    // cannot be used; does nothing while busy. Cancel kills ssh.
    void scanOverSsh(const QString& host, const QString& path);
    RemoteScan& remoteScan() { return *remote_; }

    // --- comparison with an earlier scan (comparejob.cpp) ---
    // The comparison flow: the comparison in force, its baseline and the remembered scans.
    ComparisonFlow& comparison() { return *comparison_; }
    const ComparisonFlow& comparison() const { return *comparison_; }
    bool comparing() const { return comparison_->comparing(); }
    // What the map's tiles are coloured by: their change while comparing, else the choice.
    TileColouring mapColouring() const { return comparing() ? TileColouring::change : tileColouring_; }
    // Compares the map with the export file at `path` (bytes: a remembered scan or any scan
    // file) on the core's worker; once compared, frames carry every entry's change and the
    // status line says what changed since. A file that cannot be read leaves the comparison in
    // force before. Does nothing while busy or without a map.
    void compareWith(const QByteArray& path);
    // Returns to the plain map (cancels a comparison being read).
    void stopComparing();
    // Lists the remembered scans of the map's root, leaving out the map's own record;
    // comparison().rememberedListed answers. Nothing without a map.
    void listRememberedScans();
    // The largest changes below the viewed folder in the current measure; none when the core
    // refused (no comparison, or the frame is older than the snapshot).
    std::optional<CoreChanges> biggestChanges();
    // How many changes Biggest Changes lists.
    static constexpr std::uint32_t changesListed = 200;

    // "Scanning… " + the entry count with its digits grouped (DisplayText::count) + " entries".
    static QString scanningMessage(std::uint64_t entries);
    // "1,234 matches · 56.7 GiB" ("1 match · …", "No matches").
    static QString searchMessage(const CoreSearch& search);
    // Computes headerHeight for a text size with the current application font.
    static double headerHeightFor(double textSize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public Q_SLOTS:
    // Makes `folder` the location and remembers it. Does nothing while busy; never scans.
    void chooseFolder(const QUrl& folder);
    // Forgets the remembered folder. Does nothing while busy.
    void forgetFolder();
    // Scans what the location names (locationKind): the folder, the scan file (opened again) or
    // the folder on the host. Does nothing while busy or with an empty path.
    void scan();
    // An explicit request to scan `folder` (an absolute path as bytes, such as a folder named on
    // the command line): makes it the location for this session without remembering it, then
    // scans as scan() does. Does nothing while busy or with an empty path.
    void scanFolder(const QByteArray& folder);
    // Puts `line` on the status line until the next status replaces it.
    void showStatus(const QString& line);
    // Asks the running scan to stop; later polls show the core's message.
    void cancel();
    // Reads the core's status; the timer calls it every 100 ms while a scan is followed.
    void poll();
    // Fetches and decodes the frame for the current view, map size, metric and header height.
    // On failure the status line says so and the frame stays.
    void reloadFrame();
    // Text size 17, gap 1 and the default appearance record, all saved.
    void restoreAppearance();

public:
    // A navigation request with an optional trail; true (and a new frame) when the core carried
    // it out. Refused while a file operation runs.
    bool navigate(CoreNavigation request, const std::optional<QList<qint64>>& trail = std::nullopt);
    // A new positive size different from mapSize fetches a new frame; anything else is ignored.
    void resizeMap(const QSizeF& size);
    // Views the folder holding `entry` (a search result or a largest file listed under snapshot
    // `revision`) and selects it; false, with nothing changed, once that snapshot is gone.
    bool showEntry(const CoreEntry& entry, std::uint64_t revision);
    // The largest files below the viewed folder in the current measure; none when the core
    // refused (no snapshot, or the frame is older than the snapshot).
    std::optional<CoreLargestFiles> largestFiles();

    // --- entry actions ---
    // The entry as the current snapshot knows it, with its chain; fails with `expired` for an
    // older revision, `unavailable` when the core no longer has it.
    ActionResult<ActionTarget> actionTarget(const CoreEntry& entry, std::uint64_t revision);
    // Runs an action on the entry as the snapshot of `revision` listed it: refused while busy,
    // then the entry is looked up once; Open Folder zooms, Show in File Manager checks the item
    // on disk and reveals it, Copy Path copies, Move to Trash asks the Trash flow for its
    // confirmation. A failure is shown in the alert (the Trash flow's actionError) and gives false.
    bool perform(EntryAction action, const CoreEntry& entry, std::uint64_t revision);

Q_SIGNALS:
    void pathChanged();
    void runningChanged();
    void messageChanged();
    void frameChanged();  // after every successful frame fetch (frameVersion raised)
    void mutationRunningChanged();
    void busyChanged();
    void rememberedFolderChanged();
    void apparentChanged();
    void textSizeChanged();
    void headerHeightChanged();  // with the text size or the application font; a new frame follows
    void gapChanged();
    void visualsChanged();
    void listShownChanged();
    void tileColouringChanged();
    void searchChanged();  // the pattern or its answer changed
    void sourceChanged();
    void comparisonChanged();  // a comparison started or ended
    // An action the user started failed for `reason` (also on the status line); the window
    // shows it where the user acted. The Scan over SSH's failures come from ssh, the remote
    // program or the core reading its stream.
    void actionFailed(CoreModel::UserAction action, const QString& reason);

private:
    friend struct CoreModelTestAccess;  // the tests reach startScan through it

    // Starts a scan of `folder`; after the new snapshot arrives the view returns to
    // `restorePath` when it still exists; the final status line is prefixed with `note`.
    void startScan(const QUrl& folder, const std::optional<QString>& restorePath = std::nullopt,
                   const std::optional<QString>& note = std::nullopt);

    void setLocation(const QByteArray& location, const QString& shown,
                     LocationKind kind = LocationKind::folder);
    // What a location names, kept to name the map's source again once a job made no new map.
    struct Source {
        LocationKind kind = LocationKind::folder;
        QByteArray location;  // a folder or a file, as bytes; empty for a remote one
        QString shown;
        QString host;        // a remote one's host
        QString remotePath;  // and its folder there
    };
    void nameSource(const Source& source);
    // The job that ended made no new map: the location names the map's source again.
    void nameMapSourceAgain();
    // A user action failed: the status line says so, and actionFailed tells the window.
    void actionFailure(UserAction action, const QString& reason);
    // The note a Move to Trash confirmation adds for a map read from a file or a stream.
    QString trashSourceNote() const;
    void setRunning(bool running);
    void setMessage(const QString& message);
    void setRememberedFolder(bool remembered);
    void stopFollowing();
    void migrateEarlierPreferences();
    // Asks the core again for the active search (after a new snapshot or measure).
    void refreshSearch();

    // Scan files: the job the worker runs for the model, the line shown while it runs, and the
    // source read again with every new snapshot.
    enum class Job { scan, open, exportFile, compare };
    QString progressMessage(const CoreStatus& status) const;
    QString finishedMessage(const QString& line) const;
    void startFileJob(Job job, bool accepted, const QString& message);
    void reloadSource();
    void connectRemoteScan();
    void remoteStreamReady(int fd);
    void remoteFailed(const QString& reason);
    QString remoteFailureMessage(const QString& reason) const;
    void remoteJobEnded();
    // Comparison: the compare job ended; a new snapshot replaced the compared one.
    void compareJobEnded(const QString& line);
    void startCompare(const QByteArray& path);
    // The trail of the viewed folder; none when the frame cannot tell (a folder without entries).
    std::optional<QList<qint64>> viewedFolderTrail() const;

    std::unique_ptr<CoreSession> session_;
    std::shared_ptr<PreferenceStore> defaults_;
    QString path_;
    QByteArray location_;
    LocationKind locationKind_ = LocationKind::folder;
    QString remoteHost_;  // a remote location's host and folder
    QString remotePath_;
    std::optional<Source> mapSource_;  // where the map on screen came from
    Source jobSource_;                 // where the running scan or open reads from
    bool jobMadeMap_ = false;          // the running scan or open made a new snapshot
    QString failureLine_;              // the last failure of a user action on the status line
    QString settledLine_;              // the line the last job that did not fail ended with
    // The status line to show again when a search or a comparison ends: never a failure that
    // a later success has made stale.
    QString lineToComeBack() const;
    bool running_ = false;
    QString message_;
    CoreFrame frame_;
    bool rememberedFolder_ = false;
    bool apparent_ = false;
    double textSize_ = defaultTextSize;
    double gap_ = defaultGap;
    double headerHeight_ = 0;
    NativeVisuals visuals_;
    bool listShown_ = false;
    TileColouring tileColouring_ = TileColouring::depth;
    QString searchPattern_;
    std::optional<CoreSearch> searchResult_;
    QString messageBeforeSearch_;  // the status line a search replaced, shown again when it ends
    QTimer pollTimer_;
    std::uint64_t revision_ = 0;
    std::uint64_t frameVersion_ = 0;
    QSizeF mapSize_{900, 600};
    std::unique_ptr<FolderAccess> folderAccess_;
    std::optional<QString> restoreViewPath_;
    std::optional<QString> refreshNote_;
    Job job_ = Job::scan;
    std::optional<SnapshotSource> source_;
    std::unique_ptr<RemoteScan> remote_;
    // The snapshot the running scan produced, handed to the history when the scan ends.
    std::optional<std::uint64_t> scannedRevision_;
    // Declared after the session it saves through, so it goes first.
    std::unique_ptr<HistoryFlow> history_;
    bool remoteJob_ = false;        // the running or last open reads ssh's stream
    bool remoteJobFailed_ = false;  // and it failed
    std::unique_ptr<ComparisonFlow> comparison_;
    QString messageBeforeCompare_;               // the status line a comparison replaced
    QString comparisonLine_;                     // the comparison's status line last shown
    std::optional<QByteArray> recompareWith_;    // the baseline to compare a new scan with
    std::optional<std::int64_t> scanStartedAt_;  // when the scan on the map started
    // Declared after the folder access it works in, so it goes first.
    std::unique_ptr<TrashFlow> trash_;
};
