// The model's entry actions and the guarded Move to Trash. Every action re-resolves its entry
// through the core and refuses requests made for an older snapshot; actions that touch the disk
// first compare the whole chain from the scan root to the item with the disk.
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "CoreModel/coremodel.h"
#include "EntryActions/filemanagerreveal.h"
#include "EntryActions/nativefileactions.h"
#include "EntryActions/pathclipboard.h"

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

ActionTargetResult CoreModel::actionTarget(const CoreEntry& entry, std::uint64_t revision) {
    if (revision != revision_)
        return FileActionError::expired();
    auto decoded = session_->actionTarget(entry.trail);
    if (!decoded)
        return ActionFailure(decoded.error().description());
    if (!decoded.value())
        return FileActionError::unavailable();
    ActionTarget target = *std::move(decoded).value();
    if (target.revision != revision || target.entry.path != entry.path)
        return FileActionError::expired();
    return target;
}

bool CoreModel::perform(EntryAction action, const CoreEntry& entry, std::uint64_t revision) {
    const auto fail = [this](const ActionFailure& failure) {
        setActionError(failure.description());
        return false;
    };
    if (busy())
        return fail(FileActionError::busy());
    const auto target = actionTarget(entry, revision);
    if (!target)
        return fail(target.error());

    switch (action) {
        case EntryAction::openFolder:
            return navigate(CoreNavigation::open, entry.trail);
        case EntryAction::showInFinder: {
            const auto item = folderAccess_->withAccess(QUrl::fromLocalFile(target->rootPath), [&] {
                return NativeFileActions::validate(
                    target.value(), NativeFileActions::canonicalRootPath(target->rootPath), false);
            });
            if (!item)
                return fail(item.error());
            FileManagerReveal::reveal(item.value());
            return true;
        }
        case EntryAction::copyPath:
            return copyPathToClipboard(target->entry.path);
        case EntryAction::trash:
            if (const auto failure = requestTrash(entry, revision))
                return fail(*failure);
            return true;
    }
    return false;
}

std::optional<ActionFailure> CoreModel::requestTrash(const CoreEntry& entry, std::uint64_t revision) {
    if (busy())
        return FileActionError::busy();
    const auto target = actionTarget(entry, revision);
    if (!target)
        return target.error();

    const auto request =
        folderAccess_->withAccess(QUrl::fromLocalFile(target->rootPath), [&]() -> ActionResult<TrashRequest> {
            const QString canonicalRoot = NativeFileActions::canonicalRootPath(target->rootPath);
            const auto item = NativeFileActions::validate(target.value(), canonicalRoot, true);
            if (!item)
                return item.error();
            return TrashRequest::make(target.value(), canonicalRoot, frame_.path);
        });
    if (!request)
        return request.error();
    setPendingTrash(request.value());
    setTrashPresented(true);
    return std::nullopt;
}

void CoreModel::cancelTrash() {
    setPendingTrash(std::nullopt);
    setTrashPresented(false);
}

void CoreModel::confirmTrash(const TrashRequest& request) {
    // Only the request the confirmation was shown for can act, and only once.
    if (!pendingTrash_ || pendingTrash_->id != request.id)
        return;
    if (busy())
        return;
    setPendingTrash(std::nullopt);
    setTrashPresented(false);
    if (request.target.revision != revision_) {
        setActionError(FileActionError::expired().description());
        return;
    }

    setMutationRunning(true);
    folderAccess_->begin(QUrl::fromLocalFile(request.target.rootPath));
    setMessage(movingText);

    // The check and the move run off the main thread on immutable copies; the outcome comes
    // back by a queued call and is dropped if the model is gone by then.
    QPointer<CoreModel> model(this);
    QThreadPool::globalInstance()->start([model, request, executor = trashExecutor_] {
        auto item = NativeFileActions::validate(request.target, request.canonicalRoot, true);
        ActionResult<QUrl> outcome = item ? executor(request) : ActionResult<QUrl>(item.error());
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr)
            return;
        QMetaObject::invokeMethod(
            application,
            [model, request, outcome = std::move(outcome)] {
                if (!model)
                    return;
                model->setMutationRunning(false);
                model->folderAccess_->end();
                if (!outcome) {
                    model->setMessage(failedMoveText);
                    model->setActionError(outcome.error().description());
                    return;
                }
                // The root as the scan named it (not the resolved one), back to the viewed folder.
                model->startScan(QUrl::fromLocalFile(request.target.rootPath), request.viewedPath, movedNote);
            },
            Qt::QueuedConnection);
    });
}
