/*
 * Callers check trashToolsInstalled first; runTrashTool then starts one tool with HOME and
 * XDG_DATA_HOME replaced, writes any input to its stdin and closes it, and returns its exit code
 * and output as a ToolRun.
 */
#pragma once
// Runs the command-line Trash tools (trash-list, trash-restore) against a throw-away home, to
// check that what the provider writes is what other Trash readers understand.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

struct ToolRun {
    // Stays -1 when the process never started.
    int exitCode = -1;
    // Holds stdout and stderr merged, because the channels are merged.
    QByteArray output;
};

inline bool trashToolsInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("trash-restore")).isEmpty();
}

inline ToolRun runTrashTool(const QString& program, const QStringList& arguments, const QByteArray& home,
                            const QByteArray& dataHome, const QByteArray& input = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromLocal8Bit(home));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromLocal8Bit(dataHome));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // If the tool has not started within 10 seconds, this returns an empty ToolRun: exit code -1
    // and no output.
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    // Waits up to 30 seconds, then reads the result whether or not the tool has finished.
    process.waitForFinished(30000);
    // A crash reports exit code -1, the same as a start failure.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}
