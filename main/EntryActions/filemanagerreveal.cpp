/*
 * Reveals an item by sending ShowItems to the file manager asynchronously over D-Bus. When the bus
 * is not connected, or the call fails or times out, it opens the item's parent folder instead. The
 * plain overload binds the session bus, the default timeout and the desktop's URL handler.
 */
#include "EntryActions/filemanagerreveal.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStringList>

namespace FileManagerReveal {

void reveal(const QUrl& item) {
    reveal(item, QDBusConnection::sessionBus(), defaultTimeoutMs,
           [](const QUrl& folder) { QDesktopServices::openUrl(folder); });
}

void reveal(const QUrl& item, const QDBusConnection& bus, int timeoutMs, OpenFolder openFolder) {
    const QUrl folder = parentFolder(item);
    // With no bus, no call can be made, so the fallback runs at once.
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
    // The watcher owns itself: it lives until the answer (or the timeout) and then deletes itself.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, openFolder = std::move(openFolder)] {
                         // An error answer, the timeout included, opens the parent folder; a
                         // success leaves the window to the file manager.
                         if (watcher->isError())
                             openFolder(folder);
                         watcher->deleteLater();
                     });
}

QUrl parentFolder(const QUrl& item) {
    const QString path = item.toLocalFile();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // No slash, or only a leading one, gives "/": "" and "/etc" map to the root, "/a/b" to "/a".
    return QUrl::fromLocalFile(slash <= 0 ? QStringLiteral("/") : path.left(slash));
}

}  // namespace FileManagerReveal
