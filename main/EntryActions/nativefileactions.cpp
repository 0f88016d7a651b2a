#include "nativefileactions.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "freedesktoptrash.h"

namespace {

std::optional<QString> resolvedPath(const QString& path) {
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (resolved == nullptr)
        return std::nullopt;
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

// Absolute, with no ".", "..", empty component or trailing slash: the form every node path of
// the core has, and the only form in which "parent path + name" identifies one item.
bool isStandardPath(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && QDir::cleanPath(path) == path;
}

QString parentPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool structureHolds(const ActionTarget& target, bool forTrash) {
    const auto& chain = target.chain;
    return !chain.isEmpty() && chain.first().path == target.rootPath &&
           chain.last().path == target.entry.path && chain.size() == target.entry.trail.size() + 1 &&
           (!forTrash || target.canTrash());
}

}  // namespace

namespace NativeFileActions {

QString canonicalRootPath(const QString& rootPath) {
    return resolvedPath(rootPath).value_or(QDir::cleanPath(rootPath));
}

ActionResult<QUrl> validate(const ActionTarget& target, const QString& canonicalRoot, bool forTrash) {
    if (!structureHolds(target, forTrash))
        return FileActionError::unavailable();

    // A root that was replaced, or a link above it that now points elsewhere, resolves to
    // another place than it did when the request was made.
    const auto root = resolvedPath(target.rootPath);
    if (!root || *root != canonicalRoot)
        return FileActionError::changed(target.rootPath);

    for (qsizetype index = 0; index < target.chain.size(); ++index) {
        const ActionNode& node = target.chain[index];
        const QString& path = node.path;
        if (!isStandardPath(path))
            return FileActionError::unavailable();
        if (!node.identity)
            return FileActionError::unavailable();
        if (index > 0 && (path == QLatin1String("/") || parentPath(path) != target.chain[index - 1].path)) {
            return FileActionError::unavailable();
        }

        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return FileActionError::changed(path);
        // Linux reports the device as an unsigned 64-bit number, exactly as the scan recorded it.
        if (static_cast<std::uint64_t>(st.st_ino) != node.identity->inode ||
            static_cast<std::uint64_t>(st.st_dev) != node.identity->device) {
            return FileActionError::changed(path);
        }
        const bool isFolder = S_ISDIR(st.st_mode);
        const bool isLink = S_ISLNK(st.st_mode);
        const bool isFileKind = S_ISREG(st.st_mode) || isLink;
        if (isFolder != node.folder || isLink != node.symlink || isFileKind != node.regular) {
            return FileActionError::changed(path);
        }
    }
    return QUrl::fromLocalFile(target.entry.path);
}

ActionResult<QUrl> trash(const QUrl& item) {
    if (!item.isLocalFile())
        return FileActionError::unavailable();
    auto moved = FreedesktopTrash::forCurrentUser().moveToTrash(item.toLocalFile());
    if (!moved)
        return moved.error();
    return QUrl::fromLocalFile(moved.value());
}

}  // namespace NativeFileActions
