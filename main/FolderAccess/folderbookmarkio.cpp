/*
 * Implements the Linux bookmark operations as lambdas. create checks that a local file URL names
 * an existing directory, then encodes its raw path bytes with the device and inode into compact
 * JSON. resolve decodes the path and checks again that it is a directory. Failures become
 * user-facing sentences built from the quoted path and the system's error text. Both ignore the
 * scoped flag, and start and stop do nothing, so FolderAccess's begin/end pairing costs nothing
 * here.
 */
#include "FolderAccess/folderbookmarkio.h"

#include <sys/stat.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>

#include "FolderAccess/localpath.h"

namespace {

// For example, ENOENT on /x gives "“/x”: No such file or directory" in an English locale, decoded
// with the local 8-bit codec.
FolderAccessError systemError(const QString& path, int code) {
    return FolderAccessError{QStringLiteral("“") + path + QStringLiteral("”: ") +
                             QString::fromLocal8Bit(std::strerror(code))};
}

// Linux bookmark bytes: a JSON object naming the folder by its absolute path (the raw file-name
// bytes in Base64, so names that are not UTF-8 survive) with the device and inode it had.
QByteArray encodeBookmark(const QByteArray& path, const struct stat& info) {
    QJsonObject object;
    object.insert(QStringLiteral("path"), QString::fromLatin1(path.toBase64()));
    // Device and inode are stored as decimal strings, since a JSON number (a double) cannot hold
    // every 64-bit value exactly. resolve reads neither back.
    object.insert(QStringLiteral("device"), QString::number(quint64(info.st_dev)));
    object.insert(QStringLiteral("inode"), QString::number(quint64(info.st_ino)));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QByteArray> decodeBookmarkPath(const QByteArray& bookmark) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bookmark, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue path = document.object().value(QStringLiteral("path"));
    if (!path.isString()) {
        return std::nullopt;
    }
    auto decoded =
        QByteArray::fromBase64Encoding(path.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Only an absolute path is accepted, so an empty or relative one counts as unreadable instead
    // of being resolved against the working folder.
    if (!decoded || decoded.decoded.isEmpty() || !decoded.decoded.startsWith('/')) {
        return std::nullopt;
    }
    return decoded.decoded;
}

}  // namespace

FolderBookmarkIO FolderBookmarkIO::system() {
    FolderBookmarkIO io;
    io.create = [](const QUrl& folder, bool, FolderAccessError& error) -> std::optional<QByteArray> {
        // The bytes, not the text: a folder whose name is not UTF-8 is remembered as it is.
        const QByteArray path = LocalPath::bytesOf(folder);
        // bytesOf gives empty bytes for a non-local URL, so the leading-slash test refuses that
        // case as well.
        if (!folder.isLocalFile() || !path.startsWith('/')) {
            error = FolderAccessError{QStringLiteral("“") + folder.toString() +
                                      QStringLiteral("” is not a local folder.")};
            return std::nullopt;
        }
        struct stat info {};
        // stat follows symbolic links, so a link to a folder is accepted and remembered under the
        // link's own path.
        if (::stat(path.constData(), &info) != 0) {
            error = systemError(LocalPath::display(path), errno);
            return std::nullopt;
        }
        // An existing non-directory is reported with ENOTDIR's system text.
        if (!S_ISDIR(info.st_mode)) {
            error = systemError(LocalPath::display(path), ENOTDIR);
            return std::nullopt;
        }
        return encodeBookmark(path, info);
    };
    io.resolve = [](const QByteArray& bookmark, bool,
                    FolderAccessError& error) -> std::optional<ResolvedBookmark> {
        const auto path = decodeBookmarkPath(bookmark);
        if (!path) {
            error = FolderAccessError{QStringLiteral("The saved folder could not be read.")};
            return std::nullopt;
        }
        struct stat info {};
        if (::stat(path->constData(), &info) != 0) {
            error = systemError(LocalPath::display(*path), errno);
            return std::nullopt;
        }
        if (!S_ISDIR(info.st_mode)) {
            error = systemError(LocalPath::display(*path), ENOTDIR);
            return std::nullopt;
        }
        // stale is always false: the path alone identifies the folder, so nothing ever needs
        // saving again.
        return ResolvedBookmark{LocalPath::urlOf(*path), false};
    };
    io.start = [](const QUrl&) { return true; };
    io.stop = [](const QUrl&) {};
    return io;
}
