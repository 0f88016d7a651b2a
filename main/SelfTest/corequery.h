#pragma once
// Asking the core directly, beside the model, so a check can tell that what the model shows is
// what the core answers.

#include <optional>

#include "CoreModel/coredecoding.h"
#include "CoreModel/coremodel.h"

// The core's frame for the model's session, size, metric and header height; nothing when it
// cannot be read.
inline std::optional<CoreFrame> coreFrame(const CoreModel& model) {
    const QSizeF size = model.mapSize();
    auto decoded = decodeCore<CoreFrame>(pm_frame_json(model.handle(), model.apparent(), float(size.width()),
                                                       float(size.height()), float(model.headerHeight())));
    if (!decoded) {
        return std::nullopt;
    }
    return std::move(decoded).value();
}
