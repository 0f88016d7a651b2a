// Scan over SSH through the model, against a throw-away sshd on the loopback address: the host's
// scanner and the fallback to ncdu, a quoted path that the remote shell must not interpret, a
// failing command with ssh's last words, and cancelling while the host scans and while the scan
// file streams.
#include <gtest/gtest.h>
#include <temp_tree.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "CoreModel/coremodel.h"
#include "CoreSession/coresession.h"
#include "Preferences/preferencestore.h"
#include "loopbacksshd.h"

namespace {

using plotmere::testing::LoopbackSshd;
using plotmere::testing::TempTree;

const QString retained = QStringLiteral(" · previous map retained");

class ScanOverSsh : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto reason = LoopbackSshd::unavailable()) {
            GTEST_SKIP() << reason->toStdString();
        }
        root = QString::fromStdString(tree.mkdir("root"));
        tree.file("root/a.bin", 10000);
        tree.mkdir("root/sub");
        tree.file("root/sub/b.txt", 100);
        fakeBin = QString::fromStdString(tree.mkdir("fake-bin"));
        model = std::make_unique<CoreModel>(
            makeCoreSession(), PreferenceStore::file(prefsDir.filePath(QStringLiteral("prefs.ini"))));
    }

    // Starts sshd with remote commands finding programs in `path` first, and points the model's
    // ssh at it.
    void startSshd(const QString& path) {
        const auto failed = sshd.start(path + QStringLiteral(":/usr/bin:/bin"));
        ASSERT_FALSE(failed) << failed->toStdString();
        model->remoteScan().setSsh(QStringLiteral("ssh"), sshd.sshOptions());
    }

    // A stand-in for the host's scanner: a shell script named plotmere-scan in fakeBin.
    void fakeScanner(const QByteArray& body) {
        QFile script(fakeBin + QStringLiteral("/plotmere-scan"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Scans the tree on this machine, so that a map is there to be retained.
    void scanLocally() {
        model->setPath(root);
        model->scan();
        ASSERT_TRUE(settles());
        ASSERT_EQ(model->snapshotRevision(), 1u);
    }

    // The deadline only keeps a hung ssh from hanging the test.
    bool settles() const {
        return QTest::qWaitFor([this] { return !model->running(); }, 60000);
    }

    QTemporaryDir prefsDir;
    TempTree tree;
    QString root;
    QString fakeBin;
    LoopbackSshd sshd;
    std::unique_ptr<CoreModel> model;
};

TEST_F(ScanOverSsh, theHostsScannerWritesTheMapAndTheQuotedPathStaysOneWord) {
    // A folder name that a shell would split and run if it were not quoted.
    const QString odd = QString::fromStdString(tree.mkdir("root/it's $(touch pwned) & x"));
    tree.file("root/it's $(touch pwned) & x/c.bin", 5000);
    startSshd(QStringLiteral(PLOTMERE_SCAN_DIR));

    model->scanOverSsh(QStringLiteral("testhost"), odd);
    EXPECT_TRUE(model->running());
    EXPECT_EQ(model->message(), QStringLiteral("Scanning testhost:") + odd + QStringLiteral(" over SSH…"));
    ASSERT_TRUE(settles());
    EXPECT_TRUE(model->message().startsWith(QStringLiteral("Opened testhost:") + odd +
                                            QStringLiteral(" · 2 entries")))
        << model->message().toStdString();
    ASSERT_TRUE(model->source());
    EXPECT_EQ(model->source()->kind, SnapshotSource::Kind::stream);
    EXPECT_EQ(model->source()->name, QStringLiteral("testhost:") + odd);
    EXPECT_EQ(model->frame().rootPath, odd);
    ASSERT_EQ(model->frame().entries.size(), 1);
    EXPECT_EQ(model->frame().entries[0].name, QStringLiteral("c.bin"));
    EXPECT_FALSE(QFile::exists(QDir::home().filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(model->remoteScan().running());
    // The location names the map's source, and Scan scans that again over SSH.
    EXPECT_EQ(model->path(), QStringLiteral("testhost:") + odd);
    EXPECT_EQ(model->locationKind(), CoreModel::LocationKind::remote);
    model->scan();
    EXPECT_TRUE(model->remoteScan().running());
    ASSERT_TRUE(settles());
    EXPECT_EQ(model->snapshotRevision(), 2u);
}

TEST_F(ScanOverSsh, aHostWithoutTheScannerIsScannedWithNcdu) {
    if (QStandardPaths::findExecutable(QStringLiteral("ncdu")).isEmpty()) {
        GTEST_SKIP() << "no ncdu (Debian ncdu)";
    }
    startSshd(fakeBin);  // no plotmere-scan there
    model->scanOverSsh(QStringLiteral("testhost"), root);
    ASSERT_TRUE(settles());
    EXPECT_TRUE(model->message().startsWith(QStringLiteral("Opened testhost:") + root +
                                            QStringLiteral(" · 4 entries")))
        << model->message().toStdString();
    EXPECT_EQ(model->frame().rootPath, root);
    EXPECT_EQ(model->frame().entries.size(), 2);
}

// A fake ncdu in the remote PATH that fails the way ncdu does on some hosts: its reason on
// standard error, status 0, no output.
TEST_F(ScanOverSsh, aFallbackThatWritesNothingIsHeardInItsOwnWords) {
    QFile script(fakeBin + QStringLiteral("/ncdu"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"Error obtaining full path of '$3'\" >&2\nexit 0\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    startSshd(fakeBin);
    model->scanOverSsh(QStringLiteral("testhost"), QStringLiteral("/srv"));
    ASSERT_TRUE(settles());
    EXPECT_EQ(model->message(),
              QStringLiteral("Cannot scan testhost:/srv over SSH: ncdu: Error obtaining full path of '/srv'"))
        << "the tool's words, and no previous map to retain";
}

// A host with neither scanner: both are named, with the shell's words.
TEST_F(ScanOverSsh, aHostWithNeitherScannerNamesBoth) {
    const QString bare = QString::fromStdString(tree.mkdir("bare-bin"));
    for (const char* tool : {"sh", "cat"}) {
        ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(QString::fromLatin1(tool)),
                                bare + QLatin1Char('/') + QString::fromLatin1(tool)));
    }
    const auto failed = sshd.start(bare);
    ASSERT_FALSE(failed) << failed->toStdString();
    model->remoteScan().setSsh(QStringLiteral("ssh"), sshd.sshOptions());
    QSignalSpy failures(model.get(), &CoreModel::actionFailed);
    model->scanOverSsh(QStringLiteral("testhost"), QStringLiteral("/srv"));
    ASSERT_TRUE(settles());
    EXPECT_TRUE(model->message().startsWith(
        QStringLiteral("Cannot scan testhost:/srv over SSH: the host has neither plotmere-scan nor ncdu (")))
        << model->message().toStdString();
    EXPECT_TRUE(model->message().contains(QStringLiteral("ncdu")));
    EXPECT_FALSE(model->message().contains(QStringLiteral("retained")));
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.front().at(1).toString(), model->message());
}

TEST_F(ScanOverSsh, aFailingCommandKeepsTheMapAndShowsSshsLastLine) {
    startSshd(fakeBin);
    scanLocally();
    const CoreFrame before = model->frame();
    const struct {
        const char* what;
        QByteArray scanner;  // the fake scanner's script
        QString host;
        QString reason;
    } cases[] = {
        {"fails before writing", "echo 'plotmere-scan: cannot read /srv: Permission denied' >&2\nexit 1",
         QStringLiteral("testhost"), QStringLiteral("plotmere-scan: cannot read /srv: Permission denied")},
        {"fails half-way", "printf '[1,2,{},[{\"name\":\"/srv\"},'\necho 'disk on fire' >&2\nexit 3",
         QStringLiteral("testhost"), QStringLiteral("disk on fire")},
        {"unknown host", "exit 0", QStringLiteral("no-such-host.invalid"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakeScanner(c.scanner);
        model->scanOverSsh(c.host, QStringLiteral("/srv"));
        ASSERT_TRUE(settles());
        const QString prefix = QStringLiteral("Cannot scan ") + c.host + QStringLiteral(":/srv over SSH: ");
        // ssh can end just after the core has read the end of its stream; its reason follows.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->message().startsWith(prefix); }, 10000))
            << model->message().toStdString();
        EXPECT_TRUE(model->message().endsWith(retained));
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(model->message(), prefix + c.reason + retained);
        } else {
            EXPECT_GT(model->message().size(), prefix.size() + retained.size());
        }
        EXPECT_EQ(model->snapshotRevision(), 1u);
        EXPECT_EQ(model->frame(), before);
    }
}

TEST_F(ScanOverSsh, cancelKillsSshWhileTheHostScansAndWhileTheFileStreams) {
    startSshd(fakeBin);
    scanLocally();

    // A scanner that writes nothing for a long time: cancelling ends it on the host too (a
    // session without a terminal gets no hang-up of its own).
    const QString pidFile = fakeBin + QStringLiteral("/scanner.pid");
    fakeScanner("echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 30");
    model->scanOverSsh(QStringLiteral("testhost"), QStringLiteral("/srv"));
    ASSERT_TRUE(model->running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile(pidFile).size() > 0; }, 60000)) << "the scanner never ran";
    QFile pidText(pidFile);
    ASSERT_TRUE(pidText.open(QIODevice::ReadOnly));
    const QString remoteProcess = QStringLiteral("/proc/") + QString::fromLatin1(pidText.readAll().trimmed());
    ASSERT_TRUE(QFile::exists(remoteProcess));
    model->cancel();
    EXPECT_FALSE(model->running());
    EXPECT_FALSE(model->remoteScan().running());
    EXPECT_EQ(model->message(), QStringLiteral("Cancelled") + retained);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(remoteProcess); }, 10000))
        << "the remote scanner still runs";
    EXPECT_EQ(model->path(), root) << "the location names the map on screen again";

    fakeScanner("printf '[1,2,{},[{\"name\":\"/srv\"},'\nexec sleep 20");
    model->scanOverSsh(QStringLiteral("testhost"), QStringLiteral("/srv"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->following(); }, 60000)) << "the stream never arrived";
    model->cancel();
    ASSERT_TRUE(settles());
    EXPECT_EQ(model->message(), QStringLiteral("Cancelled") + retained);
    EXPECT_FALSE(model->remoteScan().running());
    EXPECT_EQ(model->snapshotRevision(), 1u);
}

}  // namespace
