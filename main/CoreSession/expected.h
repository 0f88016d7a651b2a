#pragma once
// A value or the reason there is none. The shell's failures are values with a user-visible
// description; this is the small carrier for them until the toolchain offers std::expected.

#include <cassert>
#include <utility>
#include <variant>

template <typename E>
struct Unexpected {
    E error;
};

template <typename E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
    return {std::forward<E>(error)};
}

template <typename T, typename E>
class Expected {
public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <typename G>
    Expected(Unexpected<G> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool hasValue() const { return state_.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    // Only with hasValue().
    const T& value() const& {
        assert(hasValue());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(hasValue());
        return std::get<0>(std::move(state_));
    }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    // Only without hasValue().
    const E& error() const {
        assert(!hasValue());
        return std::get<1>(state_);
    }

private:
    std::variant<T, E> state_;
};
