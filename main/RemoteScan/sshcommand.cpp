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

QByteArray scannerCommand(const QByteArray& path) {
    return "plotmere-scan " + shellQuoted(path) + " -o -";
}

QByteArray fallbackCommand(const QByteArray& path) {
    return "ncdu -o- -x " + shellQuoted(path);
}

QStringList arguments(const QStringList& options, const QString& host, const QByteArray& remoteCommand) {
    QStringList arguments = options;
    arguments << QStringLiteral("-o") << QStringLiteral("BatchMode=yes") << QStringLiteral("--") << host
              << QFile::decodeName(remoteCommand);
    return arguments;
}

}  // namespace SshCommand
