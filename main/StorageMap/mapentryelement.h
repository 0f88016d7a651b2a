#pragma once
// What an assistive tool may do with one entry of the map, tied to the snapshot the entry was
// listed in. The element holds the model weakly and remembers the revision it was made for: once
// a newer scan completes, or while a scan or file operation runs, it refuses everything, so an
// element a screen reader kept from an earlier map can never act on the current one.
//
// Every operation runs on the main thread; called from another thread it waits for the main
// thread to run it.

#include <QList>
#include <QPointer>
#include <cstdint>

#include "CoreModel/coremodel.h"
#include "EntryActions/entryaction.h"

class MapEntryElement {
public:
    // `model` may be null: such an element is disabled for good.
    MapEntryElement(CoreModel* model, CoreEntry entry, std::uint64_t revision);

    const CoreEntry& entry() const { return entry_; }
    std::uint64_t revision() const { return revision_; }

    // The model still exists, is idle, and its snapshot is the one this element was made for.
    bool available() const;
    // Sends `request` with the entry's trail when available; false (nothing sent) otherwise.
    bool navigate(CoreNavigation request) const;
    // The entry actions offered: Open folder (folders only), Show in File Manager, Copy Path,
    // Move to Trash…, in that order.
    QList<EntryAction> actions() const;
    // Runs an action through the model with this element's revision while the element is
    // available (the model applies its own checks, including the Trash confirmation). False,
    // with nothing asked of the model, otherwise.
    bool perform(EntryAction action) const;

    // "Open folder" for openFolder, the action's label for the others.
    static QString actionName(EntryAction action);

private:
    QPointer<CoreModel> model_;
    bool hadModel_ = false;
    std::uint64_t revision_ = 0;
    CoreEntry entry_;
};
