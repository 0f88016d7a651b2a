#pragma once
// What one item of an entry's menu does: the action, the entry it was built for and the
// snapshot revision current when the menu was built. Carried by the menu item (QAction data),
// so a menu that outlives its snapshot is refused as expired when chosen.

#include <QMetaType>
#include <cstdint>

#include "CoreSession/corerecords.h"
#include "EntryActions/entryaction.h"

struct EntryMenuCommand {
    EntryAction action = EntryAction::openFolder;
    CoreEntry entry;
    std::uint64_t revision = 0;

    friend bool operator==(const EntryMenuCommand&, const EntryMenuCommand&) = default;
};

Q_DECLARE_METATYPE(EntryMenuCommand)
