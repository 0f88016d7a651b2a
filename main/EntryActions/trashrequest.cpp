/*
 * Builds trash requests with a fresh random id and composes the confirmation text from the
 * target's size, path, link status and source note.
 */
#include "EntryActions/trashrequest.h"

TrashRequest TrashRequest::make(ActionTarget target, QString canonicalRoot, QString viewedPath,
                                QString sourceNote) {
    return TrashRequest{QUuid::createUuid(), std::move(target), std::move(canonicalRoot),
                        std::move(viewedPath), std::move(sourceNote)};
}

QString TrashRequest::label() const {
    return target.entry.size + QStringLiteral(" – ") + target.entry.path;
}

QString TrashRequest::explanation() const {
    // Only the chain's last element decides whether just a link moves; an empty chain counts as no
    // link.
    const bool link = !target.chain.isEmpty() && target.chain.last().symlink;
    const QString note =
        link ? QStringLiteral("Only the link will move; its destination stays where it is.")
             : QStringLiteral("Includes all contents, including anything the scan could not read.");
    // The note and its blank line are added together, so an empty note leaves no empty paragraph.
    const QString source = sourceNote.isEmpty() ? QString() : sourceNote + QStringLiteral("\n\n");
    return label() + QStringLiteral("\n\n") + source + note +
           QStringLiteral(
               " You can recover the item from Trash. The map will refresh afterward; shared storage and "
               "snapshots can affect space freed.");
}
