#include "EntryPoint/launchrequest.h"

#include <sys/stat.h>

#include <QList>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "CoreModel/coremodel.h"
#include "FolderAccess/localpath.h"

namespace {

LaunchRequest refusal(const QString& message) {
    return {LaunchRequest::Kind::refused, {}, message};
}

QString quoted(const QByteArray& argument) {
    return QStringLiteral("“") + LocalPath::display(argument) + QStringLiteral("”");
}

// The folder's absolute path. "." and repeated separators go by their text; ".." is left to the
// file system, since after a link it leads to the link's target's parent, not the link's.
QByteArray absoluteFolder(const QByteArray& path) {
    if (!path.split('/').contains("..")) {
        return LocalPath::standardized(path);
    }
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.constData(), nullptr), &std::free);
    return real ? QByteArray(real.get()) : LocalPath::standardized(path);
}

}  // namespace

LaunchRequest LaunchRequest::fromArguments(int argc, const char* const* argv,
                                           const QByteArray& workingFolder) {
    QList<QByteArray> locations;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.startsWith('-')) {
            return refusal(QStringLiteral("Unknown option ") + quoted(argument) +
                           QStringLiteral(" · plotmere --help lists the options"));
        } else if (!argument.isEmpty()) {
            locations.append(argument);
        }
    }
    if (locations.isEmpty()) {
        return {};
    }
    if (locations.size() > 1) {
        return refusal(QStringLiteral("Plotmere opens one folder or scan file at a time · %1 were given")
                           .arg(locations.size()));
    }
    const QByteArray& location = locations.front();
    const QByteArray joined = location.startsWith('/') ? location : workingFolder + '/' + location;
    struct stat info {};
    if (::stat(joined.constData(), &info) != 0) {
        // Only an item that is certainly missing is refused here; for any other failure (no
        // permission to look) opening it says why.
        if (errno == ENOENT || errno == ENOTDIR) {
            return refusal(QStringLiteral("No folder or scan file at ") + quoted(location));
        }
        return {Kind::openFile, joined, {}};
    }
    if (S_ISDIR(info.st_mode)) {
        return {Kind::scanFolder, absoluteFolder(joined), {}};
    }
    return {Kind::openFile, joined, {}};
}

void LaunchRequest::carryOut(CoreModel& model) const {
    switch (kind) {
        case Kind::none:
            break;
        case Kind::scanFolder:
            model.scanFolder(path);
            break;
        case Kind::openFile:
            model.openScanFile(path);
            break;
        case Kind::refused:
            model.showStatus(message);
            break;
    }
}
