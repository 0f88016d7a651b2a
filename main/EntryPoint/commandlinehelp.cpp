/*
 * Scans argv for the help and version switches before any toolkit setup and returns the text to
 * print. It returns nothing when start-up should carry on. commandLineHelp builds the usage text
 * that the help answer returns.
 */
#include "EntryPoint/commandlinehelp.h"

#include <cstring>

#ifndef PLOTMERE_VERSION
// Builds that do not define the version still compile; the version answer then carries only the
// program name.
#define PLOTMERE_VERSION ""
#endif

std::optional<std::string> commandLineAnswer(int argc, const char* const* argv) {
    bool version = false;
    // Starts at 1 to skip the program name; "--" ends the search, so a "-h" after it is just an
    // argument.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            break;
        }
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            // Help returns at once, so it wins over a "--version" placed before or after it.
            return commandLineHelp();
        }
        // A version switch only records a match and the loop goes on, since a later help switch
        // must still win.
        version = version || std::strcmp(argv[i], "--version") == 0;
    }
    if (version) {
        return std::string("plotmere ") + PLOTMERE_VERSION + "\n";
    }
    return std::nullopt;
}

std::string commandLineHelp() {
    return "Usage: plotmere [FOLDER | FILE]\n"
           "       plotmere --self-test [--render-dir DIR] [--test-native-trash]\n"
           "       plotmere --benchmark\n"
           "\n"
           "Shows what takes up space: a map of every file and folder as a rectangle whose area\n"
           "is its size.\n"
           "\n"
           "  FOLDER               scan FOLDER at once\n"
           "  FILE                 open FILE, a scan file (the JSON export that plotmere-scan,\n"
           "                       ncdu -o and gdu -o write; plain, gzip or zstd)\n"
           "  --self-test          check the application without a display; exit status 0 when\n"
           "                       every check passes, 1 otherwise\n"
           "  --render-dir DIR     with --self-test: also write offscreen previews to DIR\n"
           "  --test-native-trash  with --self-test: also move a fixture to the desktop's Trash\n"
           "                       and restore it\n"
           "  --benchmark          scan a 50,000-file fixture without a display and print the\n"
           "                       times\n"
           "  -h, --help           this text\n"
           "      --version        the version\n"
           "\n"
           "Without FOLDER or FILE the window shows the folder chosen last with Browse and\n"
           "scans only when you press Scan. Anything else on the command line is refused on the\n"
           "status line. Qt's standard options (such as -platform or -style) are accepted too.\n";
}
