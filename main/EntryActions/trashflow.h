#pragma once
// The Move to Trash from request to refresh, in one object that the model owns: the request made
// from the action target the model looked up, the confirmation it presents, cancelling, the check
// and move on a background task, and the rescan it asks for afterwards. It also holds the one
// alert of entry actions (a failure from any action or folder choice, or the confirmation) and
// decides which of them is active; the window only shows that alert and reports how it was
// answered.
//
// Guards, in order: a request needs an idle model and a target that passes every check on disk;
// only the pending request can be confirmed, once, while nothing runs and its snapshot is still
// the current one; the move checks everything on disk again right before it acts. Every refusal
// leaves the disk, the map and the snapshot as they were.
//
// Main thread only. The move runs on a pool thread with copies of the request and the executor,
// and its outcome comes back by a queued call that is dropped once the flow is gone.

#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

#include "CoreSession/corerecords.h"
#include "EntryActions/actionresult.h"
#include "EntryActions/nativeactionalert.h"
#include "EntryActions/trashrequest.h"

class FolderAccess;

// Moves the request's entry to the Trash and returns its new location. It must move only what
// the request's target still names, checking and moving in one operation. Runs on a background
// thread with nothing but its argument: it must not touch the model.
using TrashExecutor = std::function<ActionResult<QUrl>(const TrashRequest& request)>;

// The desktop Trash (NativeFileActions::trash).
TrashExecutor defaultTrashExecutor();

class TrashFlow : public QObject {
    Q_OBJECT
public:
    // What the flow needs to know of the model that owns it, asked each time it matters.
    struct ScanState {
        bool running = false;        // a scan is in progress
        std::uint64_t revision = 0;  // the current snapshot
    };

    // `folderAccess` must outlive the flow. An empty `executor` means defaultTrashExecutor().
    TrashFlow(FolderAccess& folderAccess, std::function<ScanState()> scanState, TrashExecutor executor,
              QObject* parent = nullptr);

    // --- the alert (alertChanged after any of these changed) ---
    // The request awaiting confirmation.
    const std::optional<TrashRequest>& pendingTrash() const { return pendingTrash_; }
    // Whether the confirmation of the pending request is to be shown.
    bool trashPresented() const { return trashPresented_; }
    // The failure to show.
    const std::optional<QString>& actionError() const { return actionError_; }
    // The failure when one is set; otherwise the confirmation while it is presented and a request
    // is pending; otherwise none.
    std::optional<NativeActionAlert> activeAlert() const;
    // Shows a failure (or clears it with none).
    void setActionError(const std::optional<QString>& error);

    // A confirmed move is running (mutationRunningChanged when that changes).
    bool mutationRunning() const { return mutationRunning_; }

    const TrashExecutor& executor() const { return executor_; }
    void setExecutor(TrashExecutor executor);  // an empty one means defaultTrashExecutor()

    // Records a request for `target` (looked up for the current snapshot) and presents its
    // confirmation. Within the folder access of the target's root it resolves the root and checks
    // the target against the disk for the Trash. Fails with `busy` while a scan or a move runs,
    // or with the check's refusal; a failure changes nothing. `sourceNote`, when not empty, is
    // said in the confirmation (what the sizes are of, for a map read from a file).
    std::optional<ActionFailure> requestTrash(const ActionTarget& target, const QString& viewedPath,
                                              const QString& sourceNote = {});
    // Starts the move when `request` is the pending one, nothing runs and its snapshot is still
    // current (otherwise the older-scan failure is shown and nothing moves). The outcome: on
    // success refreshRequested; on failure the item stays and the failure is shown.
    void confirmTrash(const TrashRequest& request);
    // Drops the pending request and its confirmation.
    void cancelTrash();
    // The window's alert `shown` went away, by one of its buttons (`chosen` its effect) or
    // without: it is no longer presented and its failure is cleared, then the effect is carried
    // out (so a failure that it raises is shown as a new alert).
    void answerAlert(const NativeActionAlert& shown, std::optional<NativeActionAlert::Effect> chosen);

Q_SIGNALS:
    void alertChanged();
    void mutationRunningChanged();
    // A line for the status bar: "Moving to Trash…" or "Could not move to Trash · map retained".
    void statusMessage(const QString& message);
    // The item moved: the scan root, as the scan named it, is to be scanned again and the view
    // returned to `viewedPath`, with `note` before the final status line.
    void refreshRequested(const QUrl& root, const QString& viewedPath, const QString& note);

private:
    void setPending(std::optional<TrashRequest> request, bool presented);
    void setMutationRunning(bool running);
    void finishMove(const TrashRequest& request, const ActionResult<QUrl>& outcome);

    FolderAccess& folderAccess_;
    std::function<ScanState()> scanState_;
    TrashExecutor executor_;
    std::optional<TrashRequest> pendingTrash_;
    bool trashPresented_ = false;
    std::optional<QString> actionError_;
    bool mutationRunning_ = false;
};
