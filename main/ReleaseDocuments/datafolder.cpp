/*
 * Resolves the data folder from the environment override or else from an ordered candidate list.
 * Each candidate is only checked for being a directory, not for the files inside it.
 */
#include "ReleaseDocuments/datafolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef PLOTMERE_BUILD_DATA_DIR
// Without the build definition the build-tree candidate is empty and candidates() leaves it out.
#define PLOTMERE_BUILD_DATA_DIR ""
#endif

QString DataFolder::buildLayoutPath() {
    return QString::fromUtf8(PLOTMERE_BUILD_DATA_DIR);
}

QStringList DataFolder::candidates() {
    QStringList result;
    // applicationDirPath() needs an application object; the headless checks may ask before
    // one exists, and then only the build layout is considered.
    if (QCoreApplication::instance() != nullptr) {
        result << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/../share/plotmere"));
    }
    const QString built = buildLayoutPath();
    // The check avoids listing the same folder twice when the installed and built layouts resolve
    // to one path.
    if (!built.isEmpty() && !result.contains(built)) {
        result << built;
    }
    return result;
}

QString DataFolder::path() {
    const QString overridden = qEnvironmentVariable(environmentVariable);
    if (!overridden.isEmpty()) {
        return overridden;
    }
    const QStringList options = candidates();
    for (const QString& option : options) {
        if (QFileInfo(option).isDir()) {
            return option;
        }
    }
    // When no candidate exists the first one is returned. With no application object and no build
    // path this is empty, and file() then yields "/" + name.
    return options.isEmpty() ? QString() : options.first();
}

QString DataFolder::file(const QString& name) {
    return path() + QLatin1Char('/') + name;
}
