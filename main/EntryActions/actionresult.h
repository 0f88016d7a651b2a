#pragma once
// A value or the ActionFailure that prevented it. Failures convert implicitly, so an operation
// can `return FileActionError::changed(path);` where it would return its value.

#include <cassert>
#include <utility>
#include <variant>

#include <expected.h>

#include "actionfailure.h"

template <typename T>
class ActionResult {
public:
    ActionResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}                 // NOLINT
    ActionResult(ActionFailure failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT
    ActionResult(FileActionError error) : state_(std::in_place_index<1>, std::move(error)) {}    // NOLINT
    template <typename E>
    ActionResult(Unexpected<E> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}  // NOLINT

    bool ok() const { return state_.index() == 0; }
    bool hasValue() const { return ok(); }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    const T* operator->() const { return &value(); }

    // Only when !ok().
    const ActionFailure& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }

private:
    std::variant<T, ActionFailure> state_;
};
