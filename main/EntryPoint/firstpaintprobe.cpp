#include "EntryPoint/firstpaintprobe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <ctime>

FirstPaintProbe::FirstPaintProbe() {
    if (qEnvironmentVariableIsSet("PLOTMERE_FIRST_PAINT_PROBE")) {
        armed_ = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event) {
    if (armed_ && event->type() == QEvent::Paint) {
        armed_ = false;
        QCoreApplication::instance()->removeEventFilter(this);
        // A window's widgets are painted and flushed in one pass; the next turn of the event
        // loop comes after the flush.
        QTimer::singleShot(0, this, [quit = qgetenv("PLOTMERE_FIRST_PAINT_PROBE") == "quit"] {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::fprintf(stderr, "plotmere-first-paint realtime_ns=%lld\n",
                         static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stderr);
            if (quit) {
                QCoreApplication::quit();
            }
        });
    }
    return QObject::eventFilter(watched, event);
}
