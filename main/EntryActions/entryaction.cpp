#include "EntryActions/entryaction.h"

QString label(EntryAction action) {
    switch (action) {
        case EntryAction::openFolder:
            return QStringLiteral("Open Folder");
        case EntryAction::showInFinder:
#ifdef Q_OS_MACOS
            return QStringLiteral("Show in Finder");
#else
            return QStringLiteral("Show in File Manager");
#endif
        case EntryAction::copyPath:
            return QStringLiteral("Copy Path");
        case EntryAction::trash:
            return QStringLiteral("Move to Trash…");
    }
    return {};
}

std::optional<EntryAction> entryActionFromRawValue(long long raw) {
    if (raw < 0 || raw >= static_cast<long long>(allEntryActions.size()))
        return std::nullopt;
    return allEntryActions[static_cast<std::size_t>(raw)];
}
