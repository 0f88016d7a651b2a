#pragma once
// An item held by descriptors, so that what was checked is exactly what is acted on.
//
// For an action target, the scan root is opened without following a final link and must still
// resolve to the canonical root; each folder below it is opened relative to the one above,
// never through a link, and must have the device and inode the scan recorded; the item itself
// is examined with fstatat on its parent's descriptor. A move then renames the item from that
// same parent descriptor, so an ancestor swapped for a link to a look-alike folder elsewhere can
// never redirect it: the swap is seen and refused, or the rename still acts on the folder that
// was checked.

#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

#include "CoreSession/corerecords.h"
#include "EntryActions/actionresult.h"
#include "EntryActions/uniquefd.h"

class HeldItem {
public:
    // Checks `target` against the disk and holds its entry's parent folder open. The refusals
    // are those of NativeFileActions::validate.
    static ActionResult<HeldItem> hold(const ActionTarget& target, const QString& canonicalRoot,
                                       bool forTrash);

    // Holds the item at `path` (absolute, no trailing slash, not "/") as it is now, for a move
    // that no scan preceded: the folders above it are followed as the path names them.
    static ActionResult<HeldItem> atPath(const QByteArray& path);

    // The item's path as the target (or the caller) named it.
    const QByteArray& path() const { return path_; }
    // The folder that holds the item (an O_PATH descriptor); -1 when the item is a scan root.
    int parentFd() const { return parent_.get(); }
    // The item's name in that folder.
    const std::string& name() const { return name_; }
    // What the item was when it was held; a symbolic link is the link itself.
    const struct stat& status() const { return status_; }

    // Checks once more that nothing changed since the item was held: for a target, the whole
    // chain from the root is opened and compared again; then the item in the held folder must
    // still be the held item (device, inode and type). Fails with `changed` naming the first
    // node that differs.
    std::optional<ActionFailure> confirm() const;

    struct MoveOutcome {
        // None when the held item now sits at the destination.
        std::optional<ActionFailure> failure;
        // Set with a failure when something other than the held item reached the destination
        // (swapped in after the last check) and could not be put back where it came from.
        bool strayArrived = false;
    };
    // Renames the item into `toFd` as `to`, never replacing anything there: confirm() first,
    // then one rename from the held parent's descriptor, then a check that what arrived is the
    // held item (anything else is put back, and the move fails as `changed`). Fails with
    // `unavailable` for a scan root and with the system's description when the rename fails;
    // apart from `strayArrived`, a failure leaves both folders as they were.
    MoveOutcome moveTo(int toFd, const std::string& to) const;

private:
    struct Chain {
        ActionTarget target;
        QString canonicalRoot;
        bool forTrash = false;
    };

    HeldItem() = default;

    std::optional<Chain> chain_;
    QByteArray path_;
    UniqueFd parent_;
    std::string name_;
    struct stat status_ {};
};
