#pragma once
// The command lines of Scan over SSH. The host and the remote command go to the system ssh as
// separate arguments, never through a local shell. The remote command is read by the remote
// user's shell, so the path inside it is quoted for a POSIX shell: one single-quoted word, with
// every ' written as '\''. A host or path that ssh or the remote program could take for an
// option is refused, and so is a host with spaces or control characters.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace SshCommand {

// Why `host` and `path` cannot be used ("Enter a host." and the like), or none when they can.
std::optional<QString> refusal(const QString& host, const QString& path);

// `text` as one word of a POSIX shell command line.
QByteArray shellQuoted(const QByteArray& text);

// The remote command lines: the server scanner first, and the terminal scanner's export when
// the server has no scanner (the shell's "not found", status 127). Each runs under
// endsWithConnection.
QByteArray scannerCommand(const QByteArray& path);
QByteArray fallbackCommand(const QByteArray& path);
constexpr int notFoundStatus = 127;
// The programs those commands run, to name them in messages.
constexpr const char* scannerProgram = "plotmere-scan";
constexpr const char* fallbackProgram = "ncdu";

// `command` (a POSIX shell command line) made to end with the connection: a session without a
// terminal gets no hang-up when ssh goes, and a scanner that writes nothing for a long time
// would run on. So `sh -c` runs the command in the background and a watcher reads the
// session's standard input, which ssh holds open; at its end (ssh closed it, or the
// connection is gone) the watcher stops the command. The command's status is the script's.
// The script is one single-quoted word, so the whole is read the same by any POSIX shell.
QByteArray endsWithConnection(const QByteArray& command);

// The arguments of ssh: `options` (for tests: "-F", a config file), then BatchMode so that ssh
// never asks for a password, the end of options, the host and the remote command.
QStringList arguments(const QStringList& options, const QString& host, const QByteArray& remoteCommand);

}  // namespace SshCommand
