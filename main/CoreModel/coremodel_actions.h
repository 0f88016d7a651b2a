#pragma once
// The vocabulary of the model's entry actions and Move to Trash, from the entry-actions
// subsystem (main/EntryActions), as coremodel.h uses it.

#include <actionfailure.h>
#include <actionresult.h>
#include <entryaction.h>
#include <trashrequest.h>

#include <QUrl>
#include <functional>

using ActionTargetResult = ActionResult<ActionTarget>;

// Moves the item to the Trash and returns its new location. Runs on a background thread with
// nothing but its argument: it must not touch the model.
using TrashExecutor = std::function<ActionResult<QUrl>(const QUrl& item)>;

// The desktop Trash (NativeFileActions::trash).
TrashExecutor defaultTrashExecutor();
