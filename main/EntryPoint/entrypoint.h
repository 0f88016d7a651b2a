#pragma once
// The program's start-up choice: help or the version, headless modes (checked first, before any
// application object exists), or the windowed application.

class EntryPoint {
public:
    // Returns the process exit status.
    static int start(int argc, char** argv);
    // The windowed application: one model, the main window, the menus; runs until quit.
    static int runWindowedApplication(int argc, char** argv);
};
