// The model's comparison with an earlier scan: the compare job runs on the core's worker like
// the scan file jobs (poll, status line, cancel); the flow keeps what is compared with, and the
// model fetches frames with every entry's change while a comparison is in force.

#include <QFile>

#include "CoreModel/coremodel.h"

void CoreModel::compareWith(const QByteArray& path) {
    if (busy() || !hasMap() || path.isEmpty()) {
        return;
    }
    recompareWith_.reset();
    startCompare(path);
}

void CoreModel::startCompare(const QByteArray& path) {
    if (!comparing()) {
        messageBeforeCompare_ = lineToComeBack();
    }
    startFileJob(Job::compare, comparison_->start(path, source_ ? source_->rootPath : frame_.rootPath),
                 QStringLiteral("Could not compare with the scan file."));
}

void CoreModel::compareJobEnded(const QString& line) {
    const auto job = session_->job();
    const bool succeeded =
        job && job->kind == CoreJob::Kind::compare && job->outcome == CoreJob::Outcome::succeeded;
    const bool read = comparison_->jobEnded();
    if (!read) {
        setMessage(QStringLiteral("Could not read the comparison."));
    } else if (succeeded && comparing()) {
        comparisonLine_ = comparison_->statusLine(apparent_ ? SizeMeasure::apparent : SizeMeasure::allocated,
                                                  frame_.rootPath);
        setMessage(comparisonLine_);
    } else if (job && job->kind == CoreJob::Kind::compare && job->outcome == CoreJob::Outcome::failed) {
        // The core's own line says why ("Cannot compare with '…': …"); a comparison in force
        // before stays.
        actionFailure(UserAction::compare, line);
    } else {
        setMessage(line);  // "Cancelled"
    }
    reloadFrame();
}

void CoreModel::stopComparing() {
    if (running_ && job_ == Job::compare) {
        session_->cancel();
        return;
    }
    recompareWith_.reset();
    if (!comparing()) {
        return;
    }
    comparison_->stop();
    if (message_ == comparisonLine_) {
        setMessage(messageBeforeCompare_);
    }
    comparisonLine_.clear();
    reloadFrame();
}

void CoreModel::listRememberedScans() {
    if (!hasMap() || !source_) {
        return;
    }
    const QByteArray root = QFile::encodeName(source_->rootPath);
    // The map's own record: the file it was opened from, or the record saved after its scan.
    const QByteArray ownFile = source_->kind == SnapshotSource::Kind::file ? QFile::encodeName(source_->name)
                                                                           : history_->recordOf(revision_);
    comparison_->listRemembered(root, scanStartedAt_, ownFile);
}

std::optional<CoreChanges> CoreModel::biggestChanges() {
    if (!comparing()) {
        return std::nullopt;
    }
    const auto folder = viewedFolderTrail();
    if (!folder) {
        return std::nullopt;
    }
    auto answer = session_->changes(
        revision_, *folder, apparent_ ? SizeMeasure::apparent : SizeMeasure::allocated, changesListed);
    if (!answer) {
        return std::nullopt;
    }
    return std::move(answer).value();
}
