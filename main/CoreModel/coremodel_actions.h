#pragma once
// The vocabulary of the model's entry actions and Move to Trash, from the entry-actions
// subsystem (main/EntryActions), as coremodel.h uses it.

#include <QUrl>
#include <functional>

#include "EntryActions/actionfailure.h"
#include "EntryActions/actionresult.h"
#include "EntryActions/entryaction.h"
#include "EntryActions/trashrequest.h"

using ActionTargetResult = ActionResult<ActionTarget>;

// Moves the request's entry to the Trash and returns its new location. It must move only what
// the request's target still names, checking and moving in one operation. Runs on a background
// thread with nothing but its argument: it must not touch the model.
using TrashExecutor = std::function<ActionResult<QUrl>(const TrashRequest& request)>;

// The desktop Trash (NativeFileActions::trash).
TrashExecutor defaultTrashExecutor();
