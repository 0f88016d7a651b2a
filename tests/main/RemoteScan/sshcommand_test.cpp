// The ssh command lines: the path quoted as one word for the remote shell, the options ssh must
// not take from user text, and what is refused before anything runs.
#include "RemoteScan/sshcommand.h"

#include <gtest/gtest.h>

#include <QProcess>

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
    EXPECT_EQ(SshCommand::scannerCommand("/srv/it's"), QByteArray("plotmere-scan '/srv/it'\\''s' -o -"));
    EXPECT_EQ(SshCommand::fallbackCommand("/srv"), QByteArray("ncdu -o- -x '/srv'"));
    EXPECT_EQ(SshCommand::arguments({QStringLiteral("-F"), QStringLiteral("/t/config")},
                                    QStringLiteral("nas"), SshCommand::scannerCommand("/v")),
              (QStringList{QStringLiteral("-F"), QStringLiteral("/t/config"), QStringLiteral("-o"),
                           QStringLiteral("BatchMode=yes"), QStringLiteral("--"), QStringLiteral("nas"),
                           QStringLiteral("plotmere-scan '/v' -o -")}));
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
