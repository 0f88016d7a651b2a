#pragma once
// A throw-away sshd on 127.0.0.1 for tests: its own host key, one client key for the current
// user, and a client configuration naming it "testhost", all in a temporary folder. The remote
// command finds its programs on the PATH given at start. Unavailable (with the reason) where the
// machine has no sshd or ssh-keygen.

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace plotmere::testing {

class LoopbackSshd {
public:
    // Why no sshd can run here, or none.
    static std::optional<QString> unavailable() {
        if (!QFile::exists(sshdProgram())) {
            return QStringLiteral("no sshd at /usr/sbin/sshd (Debian openssh-server)");
        }
        if (QStandardPaths::findExecutable(QStringLiteral("ssh")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("ssh-keygen")).isEmpty()) {
            return QStringLiteral("no ssh or ssh-keygen (Debian openssh-client)");
        }
        return std::nullopt;
    }

    // Starts sshd with `remotePath` as the PATH of remote commands; the reason when it fails.
    std::optional<QString> start(const QString& remotePath) {
        if (!dir_.isValid()) {
            return QStringLiteral("no temporary folder");
        }
        for (const char* key : {"host_key", "client_key"}) {
            QProcess keygen;
            keygen.start(QStringLiteral("ssh-keygen"),
                         {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                          QStringLiteral("-N"), QString(), QStringLiteral("-f"), file(key)});
            if (!keygen.waitForFinished(30000) || keygen.exitCode() != 0) {
                return QStringLiteral("ssh-keygen failed: ") +
                       QString::fromUtf8(keygen.readAllStandardError());
            }
        }
        QFile::copy(file("client_key.pub"), file("authorized_keys"));
        // Privilege separation needs its folder when sshd runs as root.
        if (::geteuid() == 0) {
            ::mkdir("/run/sshd", 0755);
        }
        port_ = freePort();
        write("sshd_config",
              QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nPidFile %3\n"
                             "AuthorizedKeysFile %4\nStrictModes no\nUsePAM no\n"
                             "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                             "PubkeyAuthentication yes\nPermitRootLogin prohibit-password\n"
                             "SetEnv PATH=%5\n")
                  .arg(port_)
                  .arg(file("host_key"), file("sshd.pid"), file("authorized_keys"), remotePath));
        const passwd* user = ::getpwuid(::geteuid());
        write("ssh_config",
              QStringLiteral("Host testhost\n  HostName 127.0.0.1\n  Port %1\n  User %2\n"
                             "  IdentityFile %3\n  IdentitiesOnly yes\n  StrictHostKeyChecking no\n"
                             "  UserKnownHostsFile /dev/null\n  LogLevel ERROR\n")
                  .arg(port_)
                  .arg(QString::fromLocal8Bit(user ? user->pw_name : "root"), file("client_key")));
        sshd_.setProcessChannelMode(QProcess::MergedChannels);
        sshd_.start(sshdProgram(),
                    {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), file("sshd_config")});
        if (!sshd_.waitForStarted(10000)) {
            return QStringLiteral("sshd did not start");
        }
        // sshd says when it listens; that line is the signal to go on.
        QByteArray log;
        while (!log.contains("Server listening")) {
            if (!sshd_.waitForReadyRead(30000)) {
                return QStringLiteral("sshd did not listen: ") + QString::fromUtf8(log);
            }
            log += sshd_.readAll();
        }
        return std::nullopt;
    }

    ~LoopbackSshd() {
        if (sshd_.state() != QProcess::NotRunning) {
            sshd_.terminate();
            sshd_.waitForFinished(10000);
        }
    }

    // The options that make ssh reach this sshd as "testhost".
    QStringList sshOptions() const { return {QStringLiteral("-F"), file("ssh_config")}; }
    QString folder() const { return dir_.path(); }

private:
    static QString sshdProgram() { return QStringLiteral("/usr/sbin/sshd"); }

    QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    void write(const char* name, const QString& text) const {
        QFile out(file(name));
        if (out.open(QIODevice::WriteOnly)) {
            out.write(text.toUtf8());
        }
    }

    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    QTemporaryDir dir_;
    QProcess sshd_;
    int port_ = 0;
};

}  // namespace plotmere::testing
