#pragma once
// What the command line asks the window to do once it opens: scan a folder, open a scan file,
// or nothing. A folder named on the command line is an explicit request, so it is scanned at
// once (the remembered folder never is); anything the window cannot act on becomes a line for
// the status line rather than a silent no-op.

#include <QByteArray>
#include <QString>

class CoreModel;

struct LaunchRequest {
    enum class Kind {
        none,        // nothing named: the window opens as usual
        scanFolder,  // `path` is an absolute folder to scan
        openFile,    // `path` is to be opened as a scan file
        refused,     // `message` says why nothing is done
    };
    Kind kind = Kind::none;
    QByteArray path;  // bytes, so a name that is not UTF-8 keeps its bytes
    QString message;

    // The request of the arguments left once the toolkit has taken its own options out of argv
    // (argv[0] is the program). Options come before "--"; after it every argument is a location.
    // One location at most: a folder (a link to one counts) is scanned, any other existing item
    // (a file, a pipe such as `<(ssh host plotmere-scan / -o -)`) is opened as a scan file, a
    // missing one and an unknown option are refused. `workingFolder` (the process's) completes
    // relative paths.
    static LaunchRequest fromArguments(int argc, const char* const* argv, const QByteArray& workingFolder);

    // Carries the request out on `model`: starts the scan or the opening, or puts the refusal on
    // the status line.
    void carryOut(CoreModel& model) const;
};
