#include "FolderAccess/localpath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <memory>
#include <optional>

namespace {

// U+FFFD in UTF-8: what a byte that is not UTF-8 turns into when the path becomes text.
const QByteArray replacementCharacter("\xEF\xBF\xBD");

bool exists(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// The one name in `folder` that displays as `shown`, or nothing when there is none or more
// than one (two names that differ only in their undecodable bytes cannot be told apart).
std::optional<QByteArray> uniqueNameShownAs(const QByteArray& folder, const QString& shown) {
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.constData()));
    if (!directory) {
        return std::nullopt;
    }
    std::optional<QByteArray> found;
    while (const dirent* entry = ::readdir(directory.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == ".." || LocalPath::display(name) != shown) {
            continue;
        }
        if (found) {
            return std::nullopt;
        }
        found = name;
    }
    return found;
}

}  // namespace

namespace LocalPath {

QUrl urlOf(const QByteArray& path) {
    // Percent-encoding keeps every byte; QUrl leaves sequences that are not UTF-8 encoded.
    return QUrl(QStringLiteral("file://") + QString::fromLatin1(path.toPercentEncoding("/")),
                QUrl::StrictMode);
}

QByteArray bytesOf(const QUrl& url) {
    if (!url.isLocalFile()) {
        return {};
    }
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

QString display(const QByteArray& path) {
    return QFile::decodeName(path);
}

QByteArray standardized(const QByteArray& path) {
    const bool absolute = path.startsWith('/');
    QList<QByteArray> kept;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!kept.isEmpty() && kept.last() != "..") {
                kept.removeLast();
            } else if (!absolute) {
                kept.append(part);
            }
            continue;
        }
        kept.append(part);
    }
    const QByteArray joined = kept.join('/');
    if (absolute) {
        return '/' + joined;
    }
    return joined.isEmpty() ? QByteArray(".") : joined;
}

QByteArray absoluteFolder(const QByteArray& location) {
    QByteArray path = location;
    const QByteArray home = QFile::encodeName(QDir::homePath());
    if (path == "~") {
        path = home;
    } else if (path.startsWith("~/")) {
        path = home + path.mid(1);
    }
    if (!path.startsWith('/')) {
        path = QFile::encodeName(QDir::currentPath()) + '/' + path;
    }
    return standardized(path);
}

QByteArray recoverDisplayed(const QByteArray& path) {
    if (!path.contains(replacementCharacter) || !path.startsWith('/') || exists(path)) {
        return path;
    }
    QByteArray resolved;  // empty: the root
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty()) {
            continue;
        }
        const QByteArray direct = resolved + '/' + part;
        if (!part.contains(replacementCharacter) || exists(direct)) {
            resolved = direct;
            continue;
        }
        const auto name = uniqueNameShownAs(resolved.isEmpty() ? QByteArray("/") : resolved, display(part));
        if (!name) {
            return path;
        }
        resolved += '/' + *name;
    }
    return resolved.isEmpty() ? QByteArray("/") : resolved;
}

}  // namespace LocalPath
