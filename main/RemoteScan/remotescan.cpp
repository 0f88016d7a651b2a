#include "RemoteScan/remotescan.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QProcess>
#include <QSocketNotifier>

#include "RemoteScan/sshcommand.h"

namespace {

// Enough of standard error for its last lines; ssh's own messages are short.
constexpr qsizetype errorTailBytes = 4096;
// ssh's status when ssh itself failed (no connection, refused key).
constexpr int sshFailedStatus = 255;

int bytesWaiting(int fd) {
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

}  // namespace

RemoteScan::RemoteScan(QObject* parent) : QObject(parent) {}

RemoteScan::~RemoteScan() {
    stopProcess();
    closePipe();
}

void RemoteScan::setSsh(const QString& program, const QStringList& options) {
    program_ = program;
    options_ = options;
}

bool RemoteScan::running() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

std::optional<QString> RemoteScan::start(const QString& host, const QString& path) {
    if (running()) {
        return QStringLiteral("A scan over SSH is already running.");
    }
    if (const auto refused = SshCommand::refusal(host, path)) {
        return refused;
    }
    host_ = host;
    path_ = path;
    name_ = host + QLatin1Char(':') + path;
    fallback_ = false;
    handedOver_ = false;
    return launch(SshCommand::scannerCommand(path.toUtf8()));
}

std::optional<QString> RemoteScan::launch(const QByteArray& remoteCommand) {
    stopProcess();
    closePipe();
    ended_ = false;
    exitCode_ = 0;
    crashed_ = false;
    startError_.clear();
    errorTail_.clear();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return QStringLiteral("Could not create a pipe for ssh.");
    }
    readFd_ = fds[0];
    const int writeFd = fds[1];

    process_ = std::make_unique<QProcess>();
    process_->setProgram(program_);
    process_->setArguments(SshCommand::arguments(options_, host_, remoteCommand));
    // Standard input stays an open pipe that nothing is written to: the remote command ends
    // when it closes (SshCommand::endsWithConnection).
    process_->setStandardOutputFile(QProcess::nullDevice());
    // In the child, after the toolkit has set up its channels: standard output becomes the pipe
    // (dup2 clears close-on-exec on the copy; both originals close at exec).
    process_->setChildProcessModifier([writeFd] { ::dup2(writeFd, STDOUT_FILENO); });
    connect(process_.get(), &QProcess::readyReadStandardError, this, [this] {
        errorTail_ += process_->readAllStandardError();
        if (errorTail_.size() > errorTailBytes) {
            errorTail_ = errorTail_.right(errorTailBytes);
        }
    });
    connect(process_.get(), &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        exitCode_ = code;
        crashed_ = status == QProcess::CrashExit;
        processEnded();
    });
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            startError_ =
                QStringLiteral("Could not run ") + program_ + QStringLiteral(": ") + process_->errorString();
            // During start() the caller hears of it from launch's answer.
            if (!launching_) {
                processEnded();
            }
        }
    });
    launching_ = true;
    process_->start();
    launching_ = false;
    ::close(writeFd);
    if (!startError_.isEmpty()) {
        ended_ = true;
        closePipe();
        return startError_;
    }
    notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &RemoteScan::pipeReadable);
    return std::nullopt;
}

void RemoteScan::pipeReadable() {
    if (readFd_ < 0) {
        return;
    }
    if (bytesWaiting(readFd_) > 0) {
        handOver();
        return;
    }
    // The end of the stream without a byte: ssh is ending, and its status decides what follows.
    notifier_->setEnabled(false);
}

void RemoteScan::processEnded() {
    if (ended_) {
        return;
    }
    ended_ = true;
    if (handedOver_) {
        Q_EMIT finished();
        return;
    }
    if (!startError_.isEmpty()) {
        closePipe();
        Q_EMIT failed(startError_);
        return;
    }
    // A short export may be written whole before ssh ends: it waits in the pipe.
    if (readFd_ >= 0 && bytesWaiting(readFd_) > 0) {
        handOver();
        Q_EMIT finished();
        return;
    }
    if (!fallback_ && !crashed_ && exitCode_ == SshCommand::notFoundStatus) {
        fallback_ = true;
        if (const auto error = launch(SshCommand::fallbackCommand(path_.toUtf8()))) {
            Q_EMIT failed(*error);
        }
        return;
    }
    closePipe();
    // A tool can end well and still write nothing (ncdu says why on standard error and exits
    // with 0): its own words are the reason.
    if (const auto reason = failure()) {
        Q_EMIT failed(*reason);
    } else if (const auto words = lastErrorLine()) {
        Q_EMIT failed(toolNamed(*words));
    } else {
        Q_EMIT failed(
            QString::fromLatin1(fallback_ ? SshCommand::fallbackProgram : SshCommand::scannerProgram) +
            QStringLiteral(" wrote no scan file."));
    }
}

std::optional<QString> RemoteScan::lastErrorLine() const {
    const QList<QByteArray> lines = errorTail_.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString text = QString::fromUtf8(line->trimmed());
        if (!text.isEmpty()) {
            return text;
        }
    }
    return std::nullopt;
}

QString RemoteScan::toolNamed(const QString& words) const {
    // ncdu's messages do not say whose they are; the scanner's start with its name.
    const QString tool =
        QString::fromLatin1(fallback_ ? SshCommand::fallbackProgram : SshCommand::scannerProgram);
    return words.contains(tool) ? words : QString(tool + QStringLiteral(": ") + words);
}

void RemoteScan::handOver() {
    notifier_.reset();
    const int fd = readFd_;
    readFd_ = -1;
    handedOver_ = true;
    Q_EMIT streamReady(fd);
}

std::optional<QString> RemoteScan::failure() const {
    if (!ended_) {
        return std::nullopt;
    }
    if (!startError_.isEmpty()) {
        return startError_;
    }
    if (!crashed_ && exitCode_ == 0) {
        return std::nullopt;
    }
    if (fallback_ && !crashed_ && exitCode_ == SshCommand::notFoundStatus) {
        // The host has neither program: both are named, with the shell's own words.
        const QString both = QStringLiteral("the host has neither ") +
                             QString::fromLatin1(SshCommand::scannerProgram) + QStringLiteral(" nor ") +
                             QString::fromLatin1(SshCommand::fallbackProgram);
        const auto words = lastErrorLine();
        return words ? QString(both + QStringLiteral(" (") + *words + QLatin1Char(')')) : both;
    }
    if (const auto words = lastErrorLine()) {
        // ssh's own failures (status 255) speak for ssh.
        return fallback_ && exitCode_ != sshFailedStatus ? toolNamed(*words) : *words;
    }
    return crashed_
               ? QStringLiteral("ssh stopped unexpectedly.")
               : QStringLiteral("ssh ended with status ") + QString::number(exitCode_) + QLatin1Char('.');
}

void RemoteScan::cancel() {
    stopProcess();
    closePipe();
}

void RemoteScan::closePipe() {
    notifier_.reset();
    if (readFd_ >= 0) {
        ::close(readFd_);
        readFd_ = -1;
    }
}

void RemoteScan::stopProcess() {
    if (!process_) {
        return;
    }
    // Ending it here is the caller's choice: no signal of it reaches the flow any more.
    process_->disconnect(this);
    if (process_->state() != QProcess::NotRunning) {
        // The end of standard input tells the remote side to stop while the connection still
        // stands; killing ssh then closes the connection, which tells it as well.
        process_->closeWriteChannel();
        process_->kill();
        process_->waitForFinished(1000);
    }
    process_.reset();
}
