#pragma once
// A value or the ActionFailure that prevented it. Failures convert implicitly, so an operation
// can `return FileActionError::changed(path);` where it would return its value.

#include <utility>

#include "CoreSession/expected.h"
#include "EntryActions/actionfailure.h"

template <typename T>
class ActionResult : public Expected<T, ActionFailure> {
public:
    using Expected<T, ActionFailure>::Expected;
    ActionResult(ActionFailure failure)  // NOLINT
        : Expected<T, ActionFailure>(Unexpected<ActionFailure>{std::move(failure)}) {}
    ActionResult(FileActionError error) : ActionResult(ActionFailure(std::move(error))) {}  // NOLINT

    bool ok() const { return this->hasValue(); }
};
