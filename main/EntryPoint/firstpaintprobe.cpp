/*
 * Arms an application-wide event filter when the probe variable is set. On the first paint event
 * of any object, it disarms itself and schedules one timing line for the next event-loop turn.
 */
#include "EntryPoint/firstpaintprobe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

long long nanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace

FirstPaintProbe::FirstPaintProbe() {
    if (qEnvironmentVariableIsSet("PLOTMERE_FIRST_PAINT_PROBE")) {
        armed_ = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event) {
    if (armed_ && event->type() == QEvent::Paint) {
        armed_ = false;
        // Removed at once so later paints cost nothing and the line is written only once.
        QCoreApplication::instance()->removeEventFilter(this);
        // A window's widgets are painted and flushed in one pass; the next turn of the event
        // loop comes after the flush.
        QTimer::singleShot(0, this, [quit = qgetenv("PLOTMERE_FIRST_PAINT_PROBE") == "quit"] {
            std::fprintf(stderr,
                         "plotmere-first-paint realtime_ns=%lld thread_cpu_ns=%lld process_cpu_ns=%lld\n",
                         nanoseconds(CLOCK_REALTIME), nanoseconds(CLOCK_THREAD_CPUTIME_ID),
                         nanoseconds(CLOCK_PROCESS_CPUTIME_ID));
            std::fflush(stderr);
            if (quit) {
                QCoreApplication::quit();
            }
        });
    }
    return QObject::eventFilter(watched, event);
}
