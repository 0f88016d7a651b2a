#pragma once
// Moving items to the desktop's Trash, restorable by the file manager and by any tool that
// reads the shared Trash layout (files/ holds the items, info/ one .trashinfo per item with the
// percent-encoded original path and the local deletion time).
//
// An item goes to the user's home Trash when it is on the same mount as that Trash; otherwise
// to the Trash at the top of the item's own mount ($topdir/.Trash/$uid when the administrator
// made a sticky, non-link .Trash there, else $topdir/.Trash-$uid), so an item under a bind
// mount of the home file system goes to the bind mount's own Trash. The item is moved with one
// rename from its held parent folder (HeldItem): nothing is ever copied between devices or
// deleted. Its .trashinfo is created first, exclusively, and removed again when the move fails,
// so a failure leaves the disk as it was.

#include <sys/types.h>

#include <QByteArray>
#include <QString>

#include "EntryActions/actionresult.h"

class HeldItem;

class FreedesktopTrash {
public:
    struct Settings {
        // The absolute data folder whose "Trash" is the home Trash ($XDG_DATA_HOME, or
        // $HOME/.local/share). Created (0700) with the Trash when needed.
        QByteArray dataHome;
        // The user whose top-directory Trash folders are used and must own them.
        uid_t uid = 0;
    };

    // The current user's Trash as the environment names it at the time of the call.
    static FreedesktopTrash forCurrentUser();

    explicit FreedesktopTrash(Settings settings);

    // Moves the held item (a final symbolic link is moved itself, never its destination) into
    // its Trash and returns the item's new path there. Fails with `changed` when the item or a
    // folder above it is no longer what was held, with `unavailable` for a scan root, and with
    // the system's description when the item cannot be trashed: no usable Trash on its mount,
    // a read-only file system, missing permissions. On failure nothing has changed on disk.
    // Callable from any thread.
    ActionResult<QString> moveToTrash(const HeldItem& item) const;
    // The same for the item at `path` (absolute, no trailing slash) as it is now, for items no
    // scan has checked.
    ActionResult<QString> moveToTrash(const QString& path) const;

    const Settings& settings() const { return settings_; }

private:
    Settings settings_;
};
