#pragma once
// The vocabulary of the model's entry actions and Move to Trash, as coremodel.h uses it.
//
// PLACEHOLDER, owned by the entry-actions subsystem (main/EntryActions, library
// plotmere_entry_actions, linked by plotmere_model when present): replace the definitions below
// with includes of that subsystem's headers plus the aliases. coremodel.h relies only on:
//   EntryAction          enum: openFolder, showInFinder, copyPath, trash
//   ActionFailure        a failure with description() (the alert text)
//   ActionTargetResult   ActionTarget or ActionFailure; ok(), value(), error()
//   TrashRequest         with `id`
//   TrashExecutor        callable: item URL -> its URL in the Trash, or a failure
//   defaultTrashExecutor()

#include "corerecords.h"
#include "expected.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>

enum class EntryAction { openFolder = 0, showInFinder = 1, copyPath = 2, trash = 3 };

struct ActionFailure {
    QString text;
    QString description() const { return text; }
};

class ActionTargetResult {
public:
    ActionTargetResult(ActionTarget target) : result_(std::move(target)) {}
    ActionTargetResult(ActionFailure failure) : result_(unexpected(std::move(failure))) {}
    bool ok() const { return result_.hasValue(); }
    explicit operator bool() const { return ok(); }
    const ActionTarget& value() const { return result_.value(); }
    const ActionFailure& error() const { return result_.error(); }

private:
    Expected<ActionTarget, ActionFailure> result_;
};

struct TrashRequest {
    QUuid id;
    ActionTarget target;
    QString canonicalRoot; // the scan root with links resolved, at request time
    QString viewedPath;    // the folder viewed at request time, to return to after the refresh
};

using TrashExecutor = std::function<Expected<QUrl, ActionFailure>(const QUrl& item)>;

// Moves the item to the desktop's Trash and returns its new location.
TrashExecutor defaultTrashExecutor();
