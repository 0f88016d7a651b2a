#pragma once
// Why an entry action did not happen: one of the fixed refusals (FileActionError) or a failure
// the system reported (the Trash, the core's documents), which keeps the system's own
// description. `description()` is the text of the failure alert.

#include <QString>
#include <optional>
#include <utility>
#include <variant>

#include "EntryActions/fileactionerror.h"

class ActionFailure {
public:
    ActionFailure(FileActionError error) : failure_(std::move(error)) {}  // NOLINT: a refusal is a failure
    // A failure described by the system; the text is shown unchanged.
    explicit ActionFailure(QString description) : failure_(std::move(description)) {}

    QString description() const {
        if (const auto* refusal = std::get_if<FileActionError>(&failure_))
            return refusal->description();
        return std::get<QString>(failure_);
    }
    // The refusal, when the failure is one of the fixed ones.
    std::optional<FileActionError> fileError() const {
        if (const auto* refusal = std::get_if<FileActionError>(&failure_))
            return *refusal;
        return std::nullopt;
    }

    friend bool operator==(const ActionFailure&, const ActionFailure&) = default;

private:
    std::variant<FileActionError, QString> failure_;
};
