#pragma once
// Scan over SSH, up to the point where the scan file arrives: runs the system ssh on the host
// with the server scanner (or, when the host has none, the terminal scanner's export) writing to
// a pipe, and hands the pipe's read end over as soon as the first bytes arrive, so the core reads
// the stream on its worker. Until then nothing reaches the core, so a host without the scanner
// costs no failed open. Standard error is kept for the message when ssh fails.
//
// Main thread only; nothing here waits: the pipe and the process are watched by the event loop.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QProcess;
class QSocketNotifier;

class RemoteScan : public QObject {
    Q_OBJECT
public:
    explicit RemoteScan(QObject* parent = nullptr);
    // Kills a running ssh.
    ~RemoteScan() override;

    // The program run instead of "ssh" and options put before the others (tests: a config file).
    void setSsh(const QString& program, const QStringList& options);

    // Starts ssh for `path` on `host`; the reason when the two cannot be used or ssh cannot start.
    std::optional<QString> start(const QString& host, const QString& path);
    // Kills ssh and closes the pipe if it is still held here.
    void cancel();

    // "host:path", naming the stream in messages and in the window.
    const QString& name() const { return name_; }
    // ssh runs.
    bool running() const;
    // The stream has been handed over (streamReady).
    bool handedOver() const { return handedOver_; }
    // Why ssh failed once it has ended unsuccessfully: the last line it wrote to standard error
    // (naming ncdu when the fallback wrote it; naming both programs when the host has neither),
    // or its exit status; none while it runs or when it succeeded.
    std::optional<QString> failure() const;

Q_SIGNALS:
    // The export begins to arrive; the receiver owns `fd` from now on.
    void streamReady(int fd);
    // ssh ended before any export arrived, for `reason`.
    void failed(const QString& reason);
    // ssh ended after the stream was handed over.
    void finished();

private:
    std::optional<QString> launch(const QByteArray& remoteCommand);
    void pipeReadable();
    void processEnded();
    void handOver();
    void closePipe();
    void stopProcess();
    // The last line the remote side wrote to standard error, if any.
    std::optional<QString> lastErrorLine() const;
    // `words` of the program that ran, with its name before them unless they hold it.
    QString toolNamed(const QString& words) const;

    QString program_ = QStringLiteral("ssh");
    QStringList options_;
    QString host_;
    QString path_;
    QString name_;
    bool fallback_ = false;
    bool handedOver_ = false;
    bool ended_ = false;
    bool launching_ = false;
    int exitCode_ = 0;
    bool crashed_ = false;
    QString startError_;
    QByteArray errorTail_;  // the end of ssh's standard error
    int readFd_ = -1;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
