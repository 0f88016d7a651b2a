#include "EntryPoint/entrypoint.h"

#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "CoreModel/coremodel.h"
#include "EntryPoint/commandlinehelp.h"
#include "EntryPoint/firstpaintprobe.h"
#include "EntryPoint/launchrequest.h"
#include "EntryPoint/startuphelper.h"
#include "NativeApp/nativeicons.h"
#include "NativeApp/nativevellapp.h"
#include "SelfTest/headlessmodes.h"
#include "WindowChrome/vellmark.h"

int EntryPoint::start(int argc, char** argv) {
    // Help and the version need nothing else, not even a display.
    if (const auto answer = commandLineAnswer(argc, argv)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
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
    // Fonts fill in and the brand image decodes on a helper thread while this thread reads the
    // icon theme, the other large piece of start-up that needs neither.
    const StartUpHelper helper(VellMark::brandImagePath());
    NativeVellApp::configureApplication();
    NativeIcons::lookUpThemed();
    NativeVellApp app;
    // `plotmere FOLDER` scans, `plotmere FILE` opens a scan file; the toolkit has taken its own
    // options out of argv.
    const std::unique_ptr<char, decltype(&std::free)> workingFolder(::getcwd(nullptr, 0), &std::free);
    LaunchRequest::fromArguments(argc, argv,
                                 workingFolder ? QByteArray(workingFolder.get()) : QByteArray("/"))
        .carryOut(app.model());
    return app.run();
}
