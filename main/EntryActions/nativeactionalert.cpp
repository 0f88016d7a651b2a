/*
 * Turns the alert's variant into what the window shows. A confirmation offers its TrashRequest and
 * explanation with Cancel and Move to Trash buttons. A failure shows its text with a single OK
 * button.
 */
#include "EntryActions/nativeactionalert.h"

const TrashRequest* NativeActionAlert::request() const {
    const auto* trash = std::get_if<Trash>(&alert_);
    return trash != nullptr ? &trash->request : nullptr;
}

QString NativeActionAlert::title() const {
    return isTrash() ? QStringLiteral("Move to Trash?") : QStringLiteral("Couldn’t complete the action");
}

QString NativeActionAlert::message() const {
    if (const auto* trash = std::get_if<Trash>(&alert_))
        return trash->request.explanation();
    // Only Failure is left once Trash is ruled out, so std::get cannot throw here.
    return std::get<Failure>(alert_).text;
}

QList<NativeActionAlert::Button> NativeActionAlert::buttons() const {
    if (isTrash()) {
        return {Button{QStringLiteral("Cancel"), Role::cancel, Effect::cancelTrash},
                Button{QStringLiteral("Move to Trash"), Role::destructive, Effect::confirmTrash}};
    }
    return {Button{QStringLiteral("OK"), Role::accept, std::nullopt}};
}
