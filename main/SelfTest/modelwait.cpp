#include "SelfTest/modelwait.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "CoreModel/coremodel.h"
#include "SelfTest/checkfailure.h"

void waitUntil(const std::function<bool()>& done, const QString& timeoutLabel, double seconds) {
    const QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!done()) {
        if (deadline.hasExpired()) {
            throw CheckFailure(timeoutLabel);
        }
        // One 10 ms slice of the run loop: the poll timer, queued results and posted events all
        // get their turn, and the thread sleeps while nothing is due.
        QEventLoop slice;
        QTimer::singleShot(10, &slice, &QEventLoop::quit);
        slice.exec();
    }
}

void wait(CoreModel& model) {
    waitUntil([&model] { return !model.running(); }, QStringLiteral("scan timeout"));
}

void waitUntilIdle(CoreModel& model) {
    waitUntil([&model] { return !model.busy(); }, QStringLiteral("cleanup/refresh timeout"));
}
