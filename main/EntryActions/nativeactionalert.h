#pragma once
// The one alert of entry actions: the Move to Trash confirmation or a failure. Which one is
// active is decided by the Trash flow (TrashFlow::activeAlert); the main window shows it with
// the title, message and buttons given here and hands the answer back to the flow.

#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "EntryActions/trashrequest.h"

class NativeActionAlert {
public:
    struct Trash {
        TrashRequest request;
        friend bool operator==(const Trash&, const Trash&) = default;
    };
    struct Failure {
        QString text;
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    enum class Role { cancel, destructive, accept };
    // What a button does beyond dismissing the alert.
    enum class Effect {
        cancelTrash,   // drop the pending request
        confirmTrash,  // confirm request()
    };
    struct Button {
        QString label;
        Role role;
        std::optional<Effect> effect;  // none: the button only dismisses
        friend bool operator==(const Button&, const Button&) = default;
    };

    explicit NativeActionAlert(Trash trash) : alert_(std::move(trash)) {}
    explicit NativeActionAlert(Failure failure) : alert_(std::move(failure)) {}

    bool isTrash() const { return std::holds_alternative<Trash>(alert_); }
    // The request of a confirmation; null for a failure.
    const TrashRequest* request() const;

    // "Move to Trash?" or "Couldn’t complete the action".
    QString title() const;
    // The request's explanation, or the failure's text.
    QString message() const;
    // Confirmation: "Cancel" (cancel role), "Move to Trash" (destructive role). Failure: "OK".
    QList<Button> buttons() const;

    friend bool operator==(const NativeActionAlert&, const NativeActionAlert&) = default;

private:
    std::variant<Trash, Failure> alert_;
};
