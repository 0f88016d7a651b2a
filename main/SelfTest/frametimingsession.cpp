/*
 * Times each inner frame fetch but stores only the first duration, converted from nanoseconds to
 * milliseconds.
 */
#include "SelfTest/frametimingsession.h"

CoreDecoded<CoreFrame> FrameTimingSession::frame(const FrameRequest& request) {
    QElapsedTimer timer;
    timer.start();
    auto frame = inner_->frame(request);
    if (!firstFrameMs_) {
        firstFrameMs_ = double(timer.nsecsElapsed()) / 1e6;
    }
    return frame;
}
