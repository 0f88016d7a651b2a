// The ssh command lines: the path quoted as one word for the remote shell, the options ssh must
// not take from user text, and what is refused before anything runs.
#include "RemoteScan/sshcommand.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <memory>

namespace {

TEST(SshCommand, thePathIsOneSingleQuotedWordWhateverItHolds) {
    const struct {
        const char* path;
        const char* quoted;
    } cases[] = {
        {"/", "'/'"},
        {"/srv/my files", "'/srv/my files'"},
        {"/srv/it's", "'/srv/it'\\''s'"},
        {"/x; rm -rf ~", "'/x; rm -rf ~'"},
        {"/$(reboot)`id`", "'/$(reboot)`id`'"},
        {"/a\\b\"c", "'/a\\b\"c'"},
        {"''", "''\\'''\\'''"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SshCommand::shellQuoted(c.path), QByteArray(c.quoted)) << c.path;
        // A POSIX shell reads the word back as the path itself.
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("printf %s ") + QString::fromUtf8(c.quoted)});
        ASSERT_TRUE(shell.waitForFinished(10000));
        EXPECT_EQ(shell.readAllStandardOutput(), QByteArray(c.path));
    }
}

TEST(SshCommand, hostAndCommandAreSeparateArgumentsAfterTheEndOfOptions) {
    EXPECT_EQ(SshCommand::scannerCommand("/srv/it's"),
              SshCommand::endsWithConnection("plotmere-scan '/srv/it'\\''s' -o -"));
    EXPECT_EQ(SshCommand::fallbackCommand("/srv"), SshCommand::endsWithConnection("ncdu -o- -x '/srv'"));
    EXPECT_EQ(SshCommand::arguments({QStringLiteral("-F"), QStringLiteral("/t/config")},
                                    QStringLiteral("nas"), "plotmere-scan '/v' -o -"),
              (QStringList{QStringLiteral("-F"), QStringLiteral("/t/config"), QStringLiteral("-o"),
                           QStringLiteral("BatchMode=yes"), QStringLiteral("--"), QStringLiteral("nas"),
                           QStringLiteral("plotmere-scan '/v' -o -")}));
}

// The remote command as the remote user's shell reads it: the quoted path still reaches the
// program as one word, the program's status is the command's, and the program ends when the
// session's standard input does (ssh closed it, or the connection went).
TEST(SshCommand, theRemoteCommandKeepsItsWordsAndStatusAndEndsWithTheConnection) {
    const auto run = [](const QByteArray& command) {
        auto shell = std::make_unique<QProcess>();
        shell->start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QString::fromUtf8(SshCommand::endsWithConnection(command))});
        EXPECT_TRUE(shell->waitForStarted(10000));
        return shell;
    };
    for (const char* path : {"/srv/my files", "/srv/it's", "/x; rm -rf ~", "/$(reboot)`id`", "/a\\b\"c"}) {
        const auto shell = run("printf %s " + SshCommand::shellQuoted(path));
        ASSERT_TRUE(shell->waitForFinished(10000)) << path;
        EXPECT_EQ(shell->readAllStandardOutput(), QByteArray(path));
        EXPECT_EQ(shell->exitCode(), 0);
    }
    const auto failing = run("exit 3");
    ASSERT_TRUE(failing->waitForFinished(10000));
    EXPECT_EQ(failing->exitCode(), 3);
    const auto missing = run("no-such-scanner-here /srv");
    ASSERT_TRUE(missing->waitForFinished(10000));
    EXPECT_EQ(missing->exitCode(), SshCommand::notFoundStatus);

    // A program that would write nothing for a long time ends once standard input closes.
    const auto silent = run("sleep 60");
    EXPECT_FALSE(silent->waitForFinished(300)) << "it runs while the connection stands";
    silent->closeWriteChannel();
    EXPECT_TRUE(silent->waitForFinished(10000));
}

TEST(SshCommand, refusesWhatSshOrTheScannerWouldReadAsAnOption) {
    const struct {
        const char* host;
        const char* path;
        bool refused;
    } cases[] = {
        {"nas", "/", false},
        {"ann@nas.example.org", "/srv/my files", false},
        {"backup-box", "relative/folder", false},
        {"", "/", true},
        {"nas", "", true},
        {"-oProxyCommand=touch /tmp/x", "/", true},
        {"nas", "-rf", true},
        {"nas", "--help", true},
        {"nas box", "/", true},
        {"nas\tbox", "/", true},
        {"nas\nbox", "/", true},
        {"nas\x1b", "/", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SshCommand::refusal(QString::fromUtf8(c.host), QString::fromUtf8(c.path)).has_value(),
                  c.refused)
            << c.host << " " << c.path;
    }
}

}  // namespace
