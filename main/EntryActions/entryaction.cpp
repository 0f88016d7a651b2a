/*
 * Gives each entry action its menu text.
 */
#include "EntryActions/entryaction.h"

QString label(EntryAction action) {
    switch (action) {
        case EntryAction::openFolder:
            return QStringLiteral("Open Folder");
        case EntryAction::showInFinder:
            return QStringLiteral("Show in File Manager");
        case EntryAction::copyPath:
            return QStringLiteral("Copy Path");
        case EntryAction::trash:
            return QStringLiteral("Move to Trash…");
    }
    // Reached only for a value outside the four enumerators, such as one cast from an unknown raw
    // value; it gives an empty label.
    return {};
}
