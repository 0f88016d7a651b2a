#pragma once
// "Show in File Manager": asks the desktop's file manager to open the item's folder with the
// item selected (org.freedesktop.FileManager1.ShowItems on the session bus). The call is
// asynchronous with a short timeout, so a file manager that is slow or never answers cannot
// hold up the interface; when none answers, the item's parent folder is opened instead.
// Fire and forget: call on the main thread; the outcome is only the file manager window.

#include <QDBusConnection>
#include <QUrl>
#include <functional>

namespace FileManagerReveal {

using OpenFolder = std::function<void(const QUrl& folder)>;

inline constexpr int defaultTimeoutMs = 3000;

// Reveals `item` (a local file URL) through the session bus, falling back to opening its parent
// folder with the desktop's default handler.
void reveal(const QUrl& item);

// The same with the bus, the time allowed for an answer and the fallback given (for tests).
void reveal(const QUrl& item, const QDBusConnection& bus, int timeoutMs, OpenFolder openFolder);

// The folder that holds `item`.
QUrl parentFolder(const QUrl& item);

}  // namespace FileManagerReveal
