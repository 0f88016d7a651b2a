/*
 * Picks a headless mode from the raw arguments, then builds an offscreen QApplication and runs the
 * self-test or the benchmark, turning a raised failure into exit status 1.
 */
#include "SelfTest/headlessmodes.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <cstring>
#include <exception>

#include "SelfTest/checkfailure.h"
#include "SelfTest/console.h"
#include "SelfTest/nativebenchmark.h"
#include "SelfTest/nativeselftest.h"

HeadlessMode headlessModeFor(int argc, const char* const* argv) {
    bool benchmark = false;
    // Index 0 is the program name. "--self-test" returns at once, while "--benchmark" is only
    // noted, so a later "--self-test" still wins: {prog, --benchmark, --self-test} gives selfTest.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--self-test") == 0) {
            return HeadlessMode::selfTest;
        }
        benchmark = benchmark || std::strcmp(argv[i], "--benchmark") == 0;
    }
    return benchmark ? HeadlessMode::benchmark : HeadlessMode::none;
}

int runHeadlessModeIfRequested(int argc, char** argv, bool& handled) {
    const HeadlessMode mode = headlessModeFor(argc, argv);
    handled = mode != HeadlessMode::none;
    if (!handled) {
        return 0;
    }
    // Before the application object exists: the modes must run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built after the platform variable is set, so it starts on the offscreen platform.
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brindlework"));
    QCoreApplication::setApplicationName(QStringLiteral("Plotmere"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Plotmere"));

    const QString prefix = mode == HeadlessMode::selfTest ? QStringLiteral("Native self-test failed: ")
                                                          : QStringLiteral("Native benchmark failed: ");
    // Only CheckFailure and std::exception are caught; both fall through to return 1, and any
    // other exception propagates.
    try {
        if (mode == HeadlessMode::selfTest) {
            NativeSelfTest::run();
        } else {
            NativeBenchmark::run();
        }
        return 0;
    } catch (const CheckFailure& failure) {
        Console::err(prefix + failure.description());
    } catch (const std::exception& failure) {
        Console::err(prefix + QString::fromLocal8Bit(failure.what()));
    }
    return 1;
}
