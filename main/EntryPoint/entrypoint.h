#pragma once
// The program's start-up choice: headless modes (checked first, before any application object
// exists) or the windowed application.

#include <QByteArray>
#include <optional>

class EntryPoint {
public:
    // Returns the process exit status.
    static int start(int argc, char** argv);
    // The windowed application: one model, the main window, the menus; runs until quit.
    static int runWindowedApplication(int argc, char** argv);
    // The scan file named on the command line: the first argument that is neither an option nor
    // a folder.
    static std::optional<QByteArray> scanFileArgument(int argc, const char* const* argv);
};
