/*
 * Stands in for the desktop Trash by moving held items into a folder of the run. Every executor
 * made from one SubstituteTrash shares a single State through a shared pointer. The owner changes
 * the mode and reads the count, while the executor's lambda reads the mode and bumps the count
 * from the background task. Each request checks the mode, holds the target, opens the destination
 * folder, renames the item there, counts it, and in one mode then moves the scan root aside.
 */
#include "SelfTest/substitutetrash.h"

#include <fcntl.h>
#include <stdio.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "EntryActions/helditem.h"
#include "EntryActions/systemfailure.h"
#include "EntryActions/uniquefd.h"
#include "SelfTest/fixturefiles.h"

// The destination folder is created at once, so a failure surfaces at construction rather than on
// the first request.
SubstituteTrash::SubstituteTrash(QString folder, QString root, QString hiddenRoot)
    : state_(std::make_shared<State>()) {
    state_->folder = std::move(folder);
    state_->root = std::move(root);
    state_->hiddenRoot = std::move(hiddenRoot);
    FixtureFiles::makeFolder(state_->folder);
}

TrashExecutor SubstituteTrash::executor() const {
    // The lambda captures the shared state, not this, so an executor keeps working after the
    // SubstituteTrash object itself is gone.
    return [state = state_](const TrashRequest& request) -> ActionResult<QUrl> {
        // The mode is read once, so a request behaves by one mode throughout even if setMode runs
        // meanwhile.
        const Mode mode = state->mode.load();
        if (mode == Mode::refuse) {
            return ActionFailure(QStringLiteral("The substitute Trash refused the item."));
        }
        // Checked and moved the way the desktop Trash does it, only into another folder.
        const auto held = HeldItem::hold(request.target, request.canonicalRoot, true);
        if (!held) {
            return held.error();
        }
        const UniqueFd folder(
            ::open(QFile::encodeName(state->folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid()) {
            return systemFailure(errno);
        }
        // The prefix is the count before this move plus one, so the third item moved is named "3
        // <name>". Two items with the same file name therefore never collide.
        const QString name = QString::number(state->moved.load() + 1) + QLatin1Char(' ') +
                             QFileInfo(request.target.entry.path).fileName();
        const auto outcome = held->moveTo(folder.get(), QFile::encodeName(name).toStdString());
        if (outcome.failure) {
            return *outcome.failure;
        }
        // Counted only after a successful move, so refused or failed requests leave moved()
        // unchanged.
        ++state->moved;
        // The root is renamed after the item has moved and been counted, so the action itself
        // succeeds and only the refresh scan that follows finds the root missing.
        if (mode == Mode::moveThenHideRoot) {
            ::rename(QFile::encodeName(state->root).constData(),
                     QFile::encodeName(state->hiddenRoot).constData());
        }
        // The returned URL names the item's new place in the substitute folder.
        return QUrl::fromLocalFile(state->folder + QLatin1Char('/') + name);
    };
}
