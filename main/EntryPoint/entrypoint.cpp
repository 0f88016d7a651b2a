#include "EntryPoint/entrypoint.h"

#include <QApplication>

#include "EntryPoint/firstpaintprobe.h"
#include "NativeApp/nativevellapp.h"
#include "SelfTest/headlessmodes.h"

int EntryPoint::start(int argc, char** argv) {
    // Headless command-line modes are chosen here, ahead of the window; they never create the
    // application object below.
    bool handled = false;
    const int status = runHeadlessModeIfRequested(argc, argv, handled);
    if (handled) {
        return status;
    }
    return runWindowedApplication(argc, argv);
}

int EntryPoint::runWindowedApplication(int argc, char** argv) {
    QApplication application(argc, argv);
    const FirstPaintProbe probe;
    NativeVellApp::configureApplication();
    NativeVellApp app;
    return app.run();
}
