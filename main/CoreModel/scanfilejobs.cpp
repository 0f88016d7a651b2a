// The model's scan file jobs: opening a scan file or a stream and exporting the map. They run on
// the core's worker like a scan and are followed by the same poll, status line and cancel.

#include "CoreModel/coremodel.h"
#include "CoreSession/displaytext.h"
#include "FolderAccess/localpath.h"

namespace {

const QString separator = QStringLiteral(" · ");

}  // namespace

void CoreModel::openScanFile(const QByteArray& path) {
    if (busy() || path.isEmpty()) {
        return;
    }
    trash_->cancelTrash();
    startFileJob(Job::open, session_->openFile(path), QStringLiteral("Could not open the scan file."));
    if (running_) {
        jobSource_ = Source{LocationKind::scanFile, path, LocalPath::display(path), {}, {}};
    }
}

void CoreModel::exportScan(const QByteArray& path) {
    if (busy() || !hasMap() || path.isEmpty()) {
        return;
    }
    startFileJob(Job::exportFile, session_->exportSnapshot(path, path.endsWith(".zst")),
                 QStringLiteral("Could not export the map."));
}

void CoreModel::startFileJob(Job job, bool accepted, const QString& message) {
    if (!accepted) {
        actionFailure(job == Job::open         ? UserAction::open
                      : job == Job::exportFile ? UserAction::exportFile
                                               : UserAction::compare,
                      message);
        return;
    }
    job_ = job;
    jobMadeMap_ = false;
    remoteJob_ = false;
    restoreViewPath_.reset();
    refreshNote_.reset();
    setRunning(true);
    // The first poll shows the worker's own line; until then the job is said by its kind.
    setMessage(job == Job::open      ? QStringLiteral("Opening…")
               : job == Job::compare ? QStringLiteral("Comparing…")
                                     : QStringLiteral("Exporting…"));
    pollTimer_.start();
}

QString CoreModel::progressMessage(const CoreStatus& status) const {
    if (job_ == Job::scan) {
        return scanningMessage(status.entries);
    }
    // "Opening server.json… 12,345 entries", "Exporting… 12,345 entries".
    return status.message + QLatin1Char(' ') + DisplayText::count(status.entries) +
           QStringLiteral(" entries");
}

QString CoreModel::finishedMessage(const QString& line) const {
    // An opened file's line also says when the file was written, so that a map read from a file
    // is never taken for a fresh scan of this machine.
    if (job_ != Job::open || !source_ || source_->kind == SnapshotSource::Kind::scan ||
        !line.startsWith(u"Opened ")) {
        return line;
    }
    const QString written = source_->timestampText();
    return written.isEmpty() ? line : line + separator + QStringLiteral("scan of ") + written;
}

void CoreModel::reloadSource() {
    auto decoded = session_->snapshotSource();
    std::optional<SnapshotSource> source = decoded ? std::move(decoded).value() : std::nullopt;
    if (source == source_) {
        return;
    }
    source_ = std::move(source);
    Q_EMIT sourceChanged();
}
