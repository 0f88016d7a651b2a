#include "RemoteScan/sshcommand.h"

#include <QFile>

namespace SshCommand {

std::optional<QString> refusal(const QString& host, const QString& path) {
    if (host.isEmpty()) {
        return QStringLiteral("Enter a host.");
    }
    if (host.startsWith(QLatin1Char('-'))) {
        return QStringLiteral("A host cannot start with “-”.");
    }
    for (const QChar c : host) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            return QStringLiteral("A host cannot contain spaces or control characters.");
        }
    }
    if (path.isEmpty()) {
        return QStringLiteral("Enter a folder on the host.");
    }
    if (path.startsWith(QLatin1Char('-'))) {
        return QStringLiteral("A folder cannot start with “-”.");
    }
    if (path.contains(QChar(0))) {
        return QStringLiteral("A folder cannot contain NUL.");
    }
    return std::nullopt;
}

QByteArray shellQuoted(const QByteArray& text) {
    QByteArray quoted("'");
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

QByteArray endsWithConnection(const QByteArray& command) {
    // Background lists read /dev/null unless told otherwise, so the session's standard input is
    // handed to the watcher on descriptor 3. The watcher's output goes nowhere, so it never
    // keeps the session open; once the command ends the watcher is stopped, so it cannot signal
    // a process id used again later.
    const QByteArray script = "exec 3<&0 </dev/null; " + command +
                              " & c=$!; "
                              "(cat <&3 >/dev/null 2>&1; kill $c 2>/dev/null) >/dev/null 2>&1 & w=$!; "
                              "exec 3<&-; wait $c; s=$?; kill $w 2>/dev/null; exit $s";
    return "sh -c " + shellQuoted(script);
}

QByteArray scannerCommand(const QByteArray& path) {
    return endsWithConnection(QByteArray(scannerProgram) + ' ' + shellQuoted(path) + " -o -");
}

QByteArray fallbackCommand(const QByteArray& path) {
    return endsWithConnection(QByteArray(fallbackProgram) + " -o- -x " + shellQuoted(path));
}

QStringList arguments(const QStringList& options, const QString& host, const QByteArray& remoteCommand) {
    QStringList arguments = options;
    arguments << QStringLiteral("-o") << QStringLiteral("BatchMode=yes") << QStringLiteral("--") << host
              << QFile::decodeName(remoteCommand);
    return arguments;
}

}  // namespace SshCommand
