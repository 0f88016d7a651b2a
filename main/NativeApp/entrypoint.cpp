#include "NativeApp/entrypoint.h"

#include <QApplication>

#include "NativeApp/nativevellapp.h"

#ifdef PLOTMERE_HAS_HEADLESS_MODES
#include "SelfTest/headlessmodes.h"
#endif

int EntryPoint::start(int argc, char** argv) {
    // Headless command-line modes are chosen here, ahead of the window; they never create the
    // application object below.
#ifdef PLOTMERE_HAS_HEADLESS_MODES
    bool handled = false;
    const int status = runHeadlessModeIfRequested(argc, argv, handled);
    if (handled) {
        return status;
    }
#endif
    return runWindowedApplication(argc, argv);
}

int EntryPoint::runWindowedApplication(int argc, char** argv) {
    QApplication application(argc, argv);
    NativeVellApp::configureApplication();
    NativeVellApp app;
    return app.run();
}
