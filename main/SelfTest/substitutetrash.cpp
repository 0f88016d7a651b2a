#include "substitutetrash.h"

#include <stdio.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "fixturefiles.h"

SubstituteTrash::SubstituteTrash(QString folder, QString root, QString hiddenRoot)
    : state_(std::make_shared<State>()) {
    state_->folder = std::move(folder);
    state_->root = std::move(root);
    state_->hiddenRoot = std::move(hiddenRoot);
    FixtureFiles::makeFolder(state_->folder);
}

TrashExecutor SubstituteTrash::executor() const {
    return [state = state_](const QUrl& item) -> ActionResult<QUrl> {
        const Mode mode = state->mode.load();
        if (mode == Mode::refuse) {
            return ActionFailure(QStringLiteral("The substitute Trash refused the item."));
        }
        const QString from = item.toLocalFile();
        const QString to = state->folder + QLatin1Char('/') + QString::number(state->moved.load() + 1) +
                           QLatin1Char(' ') + QFileInfo(from).fileName();
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
            return ActionFailure(QString::fromLocal8Bit(std::strerror(errno)));
        }
        ++state->moved;
        if (mode == Mode::moveThenHideRoot) {
            ::rename(QFile::encodeName(state->root).constData(),
                     QFile::encodeName(state->hiddenRoot).constData());
        }
        return QUrl::fromLocalFile(to);
    };
}
