#pragma once
// The file-system side of entry actions: checking an action target against the disk, and moving
// an item to the Trash. Stateless; every function may run on any thread.

#include <QString>
#include <QUrl>

#include "CoreSession/corerecords.h"
#include "EntryActions/actionresult.h"

namespace NativeFileActions {

// Checks that `target` still names what the scan saw, and returns the entry's file URL.
//
// Fails with `unavailable` when the target's structure is wrong (empty chain, first node not the
// root, last node not the entry, not one node per trail step plus the root), when `forTrash` and
// the target cannot be trashed (ActionTarget::canTrash), or, node by node from the root, when a
// path is not absolute and normalised, a node lacks its identity, or a node's path is not its
// parent node's path plus one name. Fails with `changed` carrying `rootPath` when the root no
// longer resolves (links followed) to `canonicalRoot`, and with `changed` carrying the node's
// path when a node cannot be reached or shows another device, inode or type (folder, symbolic
// link, file). Every folder on the way is opened relative to the one above without following
// links (HeldItem), so a link anywhere in the chain is seen as a link.
ActionResult<QUrl> validate(const ActionTarget& target, const QString& canonicalRoot, bool forTrash);

// The scan root's path with symbolic links resolved, as validate expects it; the path itself
// (cleaned) when it cannot be resolved, so that validation then reports the root as changed.
QString canonicalRootPath(const QString& rootPath);

// Checks `target` as validate does (for the Trash) and moves its entry to the current user's
// Trash in the same operation: the rename acts on the folders that were checked, and the item
// is compared once more right before it. Returns the item's URL in the Trash. Fails with the
// refusals of validate, or with the system's description of a Trash failure; on failure the
// item is where it was.
ActionResult<QUrl> trash(const ActionTarget& target, const QString& canonicalRoot);

}  // namespace NativeFileActions
