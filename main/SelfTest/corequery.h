#pragma once
// Asking the core directly, beside the model, so a check can tell that what the model shows is
// what the core answers.

#include <optional>

#include "CoreModel/coremodel.h"
#include "CoreSession/coresession.h"

// The core's frame, through the session the model works with, for the model's size, metric and
// header height; nothing when it cannot be read.
inline std::optional<CoreFrame> coreFrame(CoreSession& core, const CoreModel& model) {
    auto decoded = core.frame({model.apparent() ? SizeMeasure::apparent : SizeMeasure::allocated,
                               model.mapSize(), model.headerHeight()});
    if (!decoded) {
        return std::nullopt;
    }
    return std::move(decoded).value();
}
