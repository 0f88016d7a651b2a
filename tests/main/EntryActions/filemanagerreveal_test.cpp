// Show in File Manager and Copy Path against a private session bus and the application's
// clipboard: the file manager gets the item's URI, a missing or silent file manager leads to
// the parent folder being opened, and the interface never waits for the bus.

#include "EntryActions/filemanagerreveal.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <functional>
#include <memory>

#include "EntryActions/pathclipboard.h"

// Stands in for the desktop's file manager on the private bus: records ShowItems calls, and
// when `silent` never answers them.
class FileManagerStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    bool silent = false;
    QList<QStringList> shown;

public Q_SLOTS:
    // Exported as a D-Bus method through ExportAllSlots in startFileManager. When `silent` is set,
    // the call is still recorded, but the automatic reply is suppressed and no reply is ever sent,
    // so the caller can only give up through its own timeout.
    void ShowItems(const QStringList& uris, const QString& /*startupId*/) {
        shown.append(uris);
        if (silent)
            setDelayedReply(true);
    }
};

namespace {

// Runs the Qt event loop in slices of at most 20 ms until done() holds or `ms` milliseconds pass.
// It then calls done() once more, so a condition met on the last slice still counts. Tests also
// pass a predicate that is always false, just to let a fixed stretch of events run.
bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A dbus-daemon of our own for the length of one test, so nothing reaches the user's desktop.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // Skipping instead of failing keeps the suite usable where no D-Bus daemon exists.
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // --print-address=1 writes the bus address as one line on standard output, which is read
        // back below. --nofork keeps the daemon as this QProcess's own child, so TearDown can kill
        // it.
        busProcess.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                  QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(busProcess.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return busProcess.canReadLine(); }));
        address = QString::fromUtf8(busProcess.readLine().trimmed());
        // Both connections are named, so TearDown can drop them by name; the name "caller" also
        // keeps this connection apart from the "service" side on the same bus.
        caller = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("caller")));
        ASSERT_TRUE(caller->isConnected());
    }
    void TearDown() override {
        // The service side exists only if startFileManager ran. It is unregistered and
        // disconnected before the caller is dropped and the daemon killed, and waitForFinished
        // keeps one test's daemon from outliving it.
        if (service) {
            service->unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
            QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        }
        caller.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
        busProcess.kill();
        busProcess.waitForFinished(5000);
    }

    // Tests that skip this leave org.freedesktop.FileManager1 unowned on the private bus, which is
    // the case where reveal must fall back to opening the folder.
    void startFileManager() {
        service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("service")));
        ASSERT_TRUE(service->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service->registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }

    // The callback only records each folder that reveal asks to open, so tests can compare
    // `opened` with the expected parent folder.
    void reveal(const QUrl& item, int timeoutMs = 3000) {
        FileManagerReveal::reveal(item, *caller, timeoutMs,
                                  [this](const QUrl& folder) { opened.append(folder); });
    }

    QProcess busProcess;
    QString address;
    std::unique_ptr<QDBusConnection> caller;
    std::unique_ptr<QDBusConnection> service;
    FileManagerStandIn fileManager;
    QList<QUrl> opened;
};

// The name makes the URI escape several characters. Percent-encoding turns "%" into %25, " " into
// %20, "#" into %23, and "ö" into its UTF-8 bytes %C3%B6, as the first test checks.
const QUrl item = QUrl::fromLocalFile(QStringLiteral("/data/100%41 a#b/Größe.txt"));
const QUrl itemFolder = QUrl::fromLocalFile(QStringLiteral("/data/100%41 a#b"));

TEST_F(PrivateBus, fileManagerShowsTheItemByItsUri) {
    startFileManager();
    reveal(item);
    ASSERT_TRUE(waitUntil([&] { return !fileManager.shown.isEmpty(); }));
    EXPECT_EQ(fileManager.shown.first(),
              QStringList{QStringLiteral("file:///data/100%2541%20a%23b/Gr%C3%B6%C3%9Fe.txt")});
    // Gives a late fallback 200 ms to appear before asserting that none happened.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PrivateBus, withoutFileManagerTheParentFolderOpens) {
    reveal(item);
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{itemFolder});
}

TEST_F(PrivateBus, silentFileManagerNeverHoldsUpTheInterface) {
    fileManager.silent = true;
    startFileManager();
    QElapsedTimer clock;
    clock.start();
    reveal(item, 400);
    // The 400 ms timeout is passed to reveal, yet it returns in under 200 ms, which shows it did
    // not block waiting for the reply.
    EXPECT_LT(clock.elapsed(), 200) << "the call must not wait for an answer";
    EXPECT_TRUE(opened.isEmpty());
    // After the 400 ms timeout runs out with no answer, the parent folder opens, even though the
    // file manager did receive exactly one call.
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(fileManager.shown.size(), 1);
    EXPECT_EQ(opened, QList<QUrl>{itemFolder});
}

TEST(FileManagerRevealOffline, noSessionBusOpensTheParentFolder) {
    QList<QUrl> opened;
    // A connection under a name that was never connected is not connected, and the assertion right
    // after the call shows that reveal opens the folder before returning.
    const QDBusConnection none(QStringLiteral("plotmere-no-bus"));
    FileManagerReveal::reveal(item, none, 1000, [&](const QUrl& folder) { opened.append(folder); });
    EXPECT_EQ(opened, QList<QUrl>{itemFolder});
    // The parent of a top-level path is the root folder itself.
    EXPECT_EQ(FileManagerReveal::parentFolder(QUrl::fromLocalFile(QStringLiteral("/top"))),
              QUrl::fromLocalFile(QStringLiteral("/")));
}

TEST(PathClipboard, holdsExactlyThePath) {
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    // Holds "%", "#", a newline and non-ASCII characters; the clipboard must hold this text
    // unchanged, with no encoding or escaping.
    const QString path = QStringLiteral("/data/100%41 a#b/line\nbreak – Größe.txt");
    EXPECT_TRUE(copyPathToClipboard(path));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), path);
}

}  // namespace

#include "filemanagerreveal_test.moc"
