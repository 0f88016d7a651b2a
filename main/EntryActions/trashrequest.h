#pragma once
// A Move to Trash awaiting the user's confirmation: the exact target the core answered with,
// the root as it resolved then, and the folder to return to after the refresh. Immutable; a new
// request (with a new id) is made for every request, and only the pending one can be confirmed.

#include <QString>
#include <QUuid>

#include "CoreSession/corerecords.h"

struct TrashRequest {
    QUuid id;
    ActionTarget target;
    QString canonicalRoot;  // the scan root with symbolic links resolved, at request time
    QString viewedPath;     // the folder viewed at request time, to return to after the refresh
    QString sourceNote;     // what the map's sizes are of, when not of a scan of the disk

    // A request with a fresh id.
    static TrashRequest make(ActionTarget target, QString canonicalRoot, QString viewedPath,
                             QString sourceNote = {});

    // size + " – " + path.
    QString label() const;
    // The confirmation's message: the label, a blank line, the source note when there is one
    // and a blank line, what will move (only the link, for a symbolic link; everything inside,
    // otherwise) and how to get it back.
    QString explanation() const;

    friend bool operator==(const TrashRequest&, const TrashRequest&) = default;
};
