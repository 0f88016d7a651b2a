#pragma once
// The one alert of entry actions: the Move to Trash confirmation or a failure. Which one is
// active is derived from the model's state each time it is asked (`active`); the main window
// shows it with the title, message and buttons given here and carries out each button's
// effect on the model. Dismissing the alert by any means sets the model's trashPresented to
// false and clears its actionError.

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
    enum class Effect {
        cancelTrash,   // model.cancelTrash()
        confirmTrash,  // model.confirmTrash(request())
        clearError,    // model.setActionError(std::nullopt)
    };
    struct Button {
        QString label;
        Role role;
        Effect effect;
        friend bool operator==(const Button&, const Button&) = default;
    };

    explicit NativeActionAlert(Trash trash) : alert_(std::move(trash)) {}
    explicit NativeActionAlert(Failure failure) : alert_(std::move(failure)) {}

    // A failure when `actionError` is set; otherwise the confirmation when it is presented and a
    // request is pending; otherwise none.
    static std::optional<NativeActionAlert> active(const std::optional<QString>& actionError,
                                                   bool trashPresented,
                                                   const std::optional<TrashRequest>& pendingTrash);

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
