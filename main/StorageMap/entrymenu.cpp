/*
 * Builds an entry's context menu and turns a chosen item back into a model call: each item carries
 * an EntryMenuCommand holding its action, a copy of the entry and the snapshot revision.
 * entryMenuCommand reads that command back, and runEntryMenuCommand passes it to the model's
 * perform.
 */
#include "StorageMap/entrymenu.h"

#include <QAction>

std::unique_ptr<QMenu> buildEntryMenu(CoreModel* model, const CoreEntry& entry, QWidget* parent) {
    auto menu = std::make_unique<QMenu>(entry.name, parent);
    // Read once, so every item carries the same revision; with no model it is 0.
    const std::uint64_t revision = model ? model->snapshotRevision() : 0;
    const bool idle = model && !model->busy();
    bool trashable = false;
    if (idle) {
        const auto target = model->actionTarget(entry, revision);
        trashable = target.ok() && target.value().canTrash();
    }
    for (const EntryAction action : allEntryActions) {
        if (action == EntryAction::openFolder && !entry.folder) {
            continue;
        }
        if (action == EntryAction::trash) {
            menu->addSeparator();
        }
        QAction* item = menu->addAction(label(action));
        item->setData(QVariant::fromValue(EntryMenuCommand{action, entry, revision}));
        item->setEnabled(idle && (action != EntryAction::trash || trashable));
    }
    return menu;
}

std::optional<EntryMenuCommand> entryMenuCommand(const QAction& action) {
    const QVariant data = action.data();
    // Requires the exact stored type, so data that merely converts to EntryMenuCommand gives
    // nothing.
    if (!data.canConvert<EntryMenuCommand>() || data.metaType() != QMetaType::fromType<EntryMenuCommand>()) {
        return std::nullopt;
    }
    return data.value<EntryMenuCommand>();
}

bool runEntryMenuCommand(CoreModel* model, const QAction& action) {
    const auto command = entryMenuCommand(action);
    if (!model || !command) {
        return false;
    }
    return model->perform(command->action, command->entry, command->revision);
}
