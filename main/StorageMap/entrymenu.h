#pragma once
// The context menu of one map entry: Open Folder (folders only), Show in File Manager, Copy
// Path, a separator, Move to Trash…. Every item carries an EntryMenuCommand stamped with the
// snapshot revision current when the menu was built, so a menu left open across a scan can never
// act on the new one. Building never shows the menu; the caller pops it up.

#include <QMenu>
#include <memory>
#include <optional>

#include "CoreModel/coremodel.h"
#include "EntryActions/entrymenucommand.h"

class QAction;
class QWidget;

// Items are enabled only while `model` exists and is idle; Move to Trash… also needs the core
// to confirm that the entry may be trashed. Without a model every item is present but disabled
// and the revision is 0.
std::unique_ptr<QMenu> buildEntryMenu(CoreModel* model, const CoreEntry& entry, QWidget* parent = nullptr);

// The command an item of such a menu carries; nothing for any other action.
std::optional<EntryMenuCommand> entryMenuCommand(const QAction& action);

// Runs the item's command through the model with the revision it was built for. False when
// there is no model, the item carries no command, or the model refused (the model reports why).
bool runEntryMenuCommand(CoreModel* model, const QAction& action);
