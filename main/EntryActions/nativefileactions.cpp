/*
 * Both functions get their checking from HeldItem::hold, which compares the target with the disk.
 * validate only reports the entry's URL. trash passes the same held item, with its open parent
 * folder, to the current user's Trash, so the move renames from the folder that was checked.
 */
#include "EntryActions/nativefileactions.h"

#include <QDir>
#include <QFile>

#include "EntryActions/freedesktoptrash.h"
#include "EntryActions/helditem.h"
#include "EntryActions/resolvedpath.h"

namespace NativeFileActions {

QString canonicalRootPath(const QString& rootPath) {
    // Resolved without a starting descriptor, so the path is taken as the process sees it now.
    const auto resolved = resolvedPath(-1, QFile::encodeName(rootPath).constData());
    if (!resolved)
        return QDir::cleanPath(rootPath);
    return QFile::decodeName(QByteArray::fromStdString(*resolved));
}

ActionResult<QUrl> validate(const ActionTarget& target, const QString& canonicalRoot, bool forTrash) {
    const auto held = HeldItem::hold(target, canonicalRoot, forTrash);
    if (!held)
        return held.error();
    return QUrl::fromLocalFile(target.entry.path);
}

ActionResult<QUrl> trash(const ActionTarget& target, const QString& canonicalRoot) {
    const auto held = HeldItem::hold(target, canonicalRoot, true);
    if (!held)
        return held.error();
    // The Trash is chosen from the environment on every call.
    const auto moved = FreedesktopTrash::forCurrentUser().moveToTrash(held.value());
    if (!moved)
        return moved.error();
    // The URL is the item's new place under the Trash's files folder, not its original path.
    return QUrl::fromLocalFile(moved.value());
}

}  // namespace NativeFileActions
