/*
 * Runs a Move to Trash from request to rescan. requestTrash checks the target on disk under folder
 * access and stores a pending request whose confirmation is presented; answerAlert passes the
 * user's choice to cancelTrash or confirmTrash. confirmTrash rechecks the id, the idle state and
 * the snapshot revision, then validates and moves on a pool thread. finishMove, queued back to the
 * main thread, releases the running flag and the folder access, then reports the failure or asks
 * for a refresh. Every change to the alert state signals alertChanged.
 */
#include "EntryActions/trashflow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "EntryActions/fileactionerror.h"
#include "EntryActions/nativefileactions.h"
#include "FolderAccess/folderaccess.h"

namespace {

const QString movingText = QStringLiteral("Moving to Trash…");
const QString failedMoveText = QStringLiteral("Could not move to Trash · map retained");
const QString movedNote = QStringLiteral("Moved to Trash");

}  // namespace

TrashExecutor defaultTrashExecutor() {
    return [](const TrashRequest& request) {
        return NativeFileActions::trash(request.target, request.canonicalRoot);
    };
}

TrashFlow::TrashFlow(FolderAccess& folderAccess, std::function<ScanState()> scanState, TrashExecutor executor,
                     QObject* parent)
    : QObject(parent),
      folderAccess_(folderAccess),
      scanState_(std::move(scanState)),
      executor_(executor ? std::move(executor) : defaultTrashExecutor()) {}

std::optional<NativeActionAlert> TrashFlow::activeAlert() const {
    // A failure outranks the confirmation: while both are set only the failure shows, and the
    // request stays pending underneath.
    if (actionError_) {
        return NativeActionAlert(NativeActionAlert::Failure{*actionError_});
    }
    if (trashPresented_ && pendingTrash_) {
        return NativeActionAlert(NativeActionAlert::Trash{*pendingTrash_});
    }
    return std::nullopt;
}

void TrashFlow::setActionError(const std::optional<QString>& error) {
    if (actionError_ == error) {
        return;
    }
    actionError_ = error;
    Q_EMIT alertChanged();
}

void TrashFlow::setExecutor(TrashExecutor executor) {
    executor_ = executor ? std::move(executor) : defaultTrashExecutor();
}

void TrashFlow::setPending(std::optional<TrashRequest> request, bool presented) {
    // The request and the presented flag change together and signal once, so observers never see
    // one without the other.
    if (pendingTrash_ == request && trashPresented_ == presented) {
        return;
    }
    pendingTrash_ = std::move(request);
    trashPresented_ = presented;
    Q_EMIT alertChanged();
}

void TrashFlow::setMutationRunning(bool running) {
    if (mutationRunning_ == running) {
        return;
    }
    mutationRunning_ = running;
    Q_EMIT mutationRunningChanged();
}

std::optional<ActionFailure> TrashFlow::requestTrash(const ActionTarget& target, const QString& viewedPath,
                                                     const QString& sourceNote) {
    // Busy is checked before any disk access, so a request during a scan or a move touches
    // nothing.
    if (mutationRunning_ || scanState_().running) {
        return FileActionError::busy();
    }
    const auto request =
        folderAccess_.withAccess(QUrl::fromLocalFile(target.rootPath), [&]() -> ActionResult<TrashRequest> {
            const QString canonicalRoot = NativeFileActions::canonicalRootPath(target.rootPath);
            const auto item = NativeFileActions::validate(target, canonicalRoot, true);
            if (!item) {
                return item.error();
            }
            return TrashRequest::make(target, canonicalRoot, viewedPath, sourceNote);
        });
    if (!request) {
        return request.error();
    }
    // A new request replaces any earlier pending one; its fresh id makes a confirmation shown for
    // the older one do nothing.
    setPending(request.value(), true);
    return std::nullopt;
}

void TrashFlow::cancelTrash() {
    setPending(std::nullopt, false);
}

void TrashFlow::answerAlert(const NativeActionAlert& shown, std::optional<NativeActionAlert::Effect> chosen) {
    // Both at once, so no other alert flashes up between them.
    if (trashPresented_ || actionError_) {
        // Only the alert's visibility and failure go here; the pending request survives until the
        // chosen effect cancels or consumes it.
        trashPresented_ = false;
        actionError_.reset();
        Q_EMIT alertChanged();
    }
    if (!chosen) {
        return;
    }
    switch (*chosen) {
        case NativeActionAlert::Effect::cancelTrash:
            cancelTrash();
            break;
        case NativeActionAlert::Effect::confirmTrash:
            // The request comes from the alert that was shown, not from pendingTrash_, so
            // confirmTrash can tell whether it is still the pending one.
            if (const TrashRequest* request = shown.request()) {
                confirmTrash(*request);
            }
            break;
    }
}

void TrashFlow::confirmTrash(const TrashRequest& request) {
    // Only the request the confirmation was shown for can act, and only once.
    if (!pendingTrash_ || pendingTrash_->id != request.id) {
        return;
    }
    const ScanState scan = scanState_();
    if (mutationRunning_ || scan.running) {
        return;
    }
    // The pending request is dropped before the revision check, so an expired confirmation cannot
    // be tried again.
    setPending(std::nullopt, false);
    // Example: requested at revision 4 and a rescan since made it 5; the revisions differ, so
    // nothing moves and the expired failure shows.
    if (request.target.revision != scan.revision) {
        setActionError(FileActionError::expired().description());
        return;
    }

    setMutationRunning(true);
    folderAccess_.begin(QUrl::fromLocalFile(request.target.rootPath));
    Q_EMIT statusMessage(movingText);

    // The check and the move run off the main thread on immutable copies; the outcome comes
    // back by a queued call and is dropped if the flow is gone by then.
    QPointer<TrashFlow> flow(this);
    // The request and executor are captured as copies, so a setExecutor call during the move does
    // not change it.
    QThreadPool::globalInstance()->start([flow, request, executor = executor_] {
        const auto item = NativeFileActions::validate(request.target, request.canonicalRoot, true);
        // The target is checked on disk again just before moving; a refusal skips the executor and
        // becomes the outcome.
        ActionResult<QUrl> outcome = item ? executor(request) : ActionResult<QUrl>(item.error());
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) {
            return;
        }
        // Posted to the application object, which lives on the main thread, so finishMove runs
        // there; a destroyed flow leaves the QPointer null.
        QMetaObject::invokeMethod(
            application,
            [flow, request, outcome = std::move(outcome)] {
                if (flow) {
                    flow->finishMove(request, outcome);
                }
            },
            Qt::QueuedConnection);
    });
}

void TrashFlow::finishMove(const TrashRequest& request, const ActionResult<QUrl>& outcome) {
    setMutationRunning(false);
    folderAccess_.end();
    // On failure the map stays as it was; only the status line and the failure alert report it.
    if (!outcome) {
        Q_EMIT statusMessage(failedMoveText);
        setActionError(outcome.error().description());
        return;
    }
    // The root as the scan named it (not the resolved one), back to the viewed folder.
    Q_EMIT refreshRequested(QUrl::fromLocalFile(request.target.rootPath), request.viewedPath, movedNote);
}
