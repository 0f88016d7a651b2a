// The model's Scan over SSH: ssh runs in the RemoteScan flow until the export begins to arrive,
// then its stream is opened on the core's worker like any scan file. The model is busy from the
// start to the end of the open; cancel kills ssh (and the open, once it runs).

#include "CoreModel/coremodel.h"

namespace {

const QString separator = QStringLiteral(" · ");

}  // namespace

void CoreModel::connectRemoteScan() {
    remote_ = std::make_unique<RemoteScan>();
    connect(remote_.get(), &RemoteScan::streamReady, this, &CoreModel::remoteStreamReady);
    connect(remote_.get(), &RemoteScan::failed, this, &CoreModel::remoteFailed);
    // ssh can end after the core has seen the end of its stream: a failure it explains then
    // replaces the core's account of the truncated file.
    connect(remote_.get(), &RemoteScan::finished, this, [this] {
        if (remoteJob_ && remoteJobFailed_ && !running_) {
            if (const auto reason = remote_->failure()) {
                actionFailure(UserAction::sshScan, remoteFailureMessage(*reason));
            }
        }
    });
}

void CoreModel::scanOverSsh(const QString& host, const QString& path) {
    if (busy()) {
        return;
    }
    if (const auto refused = remote_->start(host, path)) {
        actionFailure(UserAction::sshScan, *refused);
        return;
    }
    trash_->cancelTrash();
    remoteJob_ = true;
    remoteJobFailed_ = false;
    jobMadeMap_ = false;
    jobSource_ = Source{LocationKind::remote, {}, remote_->name(), host, path};
    setRunning(true);
    setMessage(QStringLiteral("Scanning ") + remote_->name() + QStringLiteral(" over SSH…"));
}

void CoreModel::remoteStreamReady(int fd) {
    if (!session_->openStream(fd, remote_->name())) {
        remote_->cancel();
        remoteJob_ = false;
        setRunning(false);
        nameMapSourceAgain();
        actionFailure(UserAction::sshScan, QStringLiteral("Could not open the scan file."));
        return;
    }
    job_ = Job::open;
    setMessage(QStringLiteral("Opening ") + remote_->name() + QStringLiteral("…"));
    pollTimer_.start();
}

void CoreModel::remoteFailed(const QString& reason) {
    remoteJob_ = false;
    setRunning(false);
    nameMapSourceAgain();
    actionFailure(UserAction::sshScan, remoteFailureMessage(reason));
}

QString CoreModel::remoteFailureMessage(const QString& reason) const {
    // setMessage leaves the retained map out when there is none.
    return QStringLiteral("Cannot scan ") + remote_->name() + QStringLiteral(" over SSH: ") + reason +
           separator + QStringLiteral("previous map retained");
}

void CoreModel::remoteJobEnded() {
    if (!remoteJob_) {
        return;
    }
    const auto job = session_->job();
    if (job && job->outcome == CoreJob::Outcome::cancelled) {
        remote_->cancel();
    }
    remoteJobFailed_ = job && job->outcome == CoreJob::Outcome::failed;
    if (remoteJobFailed_) {
        const auto reason = remote_->failure();
        actionFailure(UserAction::sshScan, reason ? remoteFailureMessage(*reason) : message_);
    }
}
