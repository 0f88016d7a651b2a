#include "EntryPoint/entrypoint.h"

#include <sys/stat.h>

#include <QApplication>

#include "CoreModel/coremodel.h"
#include "EntryPoint/firstpaintprobe.h"
#include "EntryPoint/startuphelper.h"
#include "NativeApp/nativeicons.h"
#include "NativeApp/nativevellapp.h"
#include "SelfTest/headlessmodes.h"
#include "WindowChrome/vellmark.h"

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
    // Fonts fill in and the brand image decodes on a helper thread while this thread reads the
    // icon theme, the other large piece of start-up that needs neither.
    const StartUpHelper helper(VellMark::brandImagePath());
    NativeVellApp::configureApplication();
    NativeIcons::lookUpThemed();
    NativeVellApp app;
    // `plotmere FILE` opens a scan file; the toolkit has taken its own options out of argv.
    if (const auto file = scanFileArgument(argc, argv)) {
        app.model().openScanFile(*file);
    }
    return app.run();
}

std::optional<QByteArray> EntryPoint::scanFileArgument(int argc, const char* const* argv) {
    // The bytes as given, so a name that is not UTF-8 still names its file. A folder is left
    // alone (it is not a scan file), and so is anything that looks like an option; a file that
    // is missing is still tried, so the status line says why it cannot be opened.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '-') {
            continue;
        }
        struct stat info {};
        if (::stat(argument, &info) != 0 || !S_ISDIR(info.st_mode)) {
            return QByteArray(argument);
        }
    }
    return std::nullopt;
}
