#include "SelfTest/runfolder.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cerrno>
#include <cstring>

#include "Preferences/preferencestore.h"
#include "SelfTest/checkfailure.h"

namespace {

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The user's temporary folder. Qt answers with its canonical path, which is empty when $TMPDIR
// names a folder that does not exist; the run must then fail there rather than land at "/".
QString temporaryFolder() {
    const QString canonical = QDir::tempPath();
    if (!canonical.isEmpty()) {
        return canonical;
    }
    const QString named = qEnvironmentVariable("TMPDIR");
    return QDir::cleanPath(named.isEmpty() ? QStringLiteral("/tmp") : named);
}

}  // namespace

RunFolder::RunFolder(const QString& prefix) {
    path_ = QDir(temporaryFolder()).filePath(prefix + newUuid());
    if (::mkdir(QFile::encodeName(path_).constData(), 0700) != 0) {
        const int error = errno;
        const QString description = QStringLiteral("Could not create the run folder ") + path_ +
                                    QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        path_.clear();
        throw CheckFailure(description);
    }
    if (::mkdir(QFile::encodeName(fixture()).constData(), 0755) != 0) {
        const int error = errno;
        // The destructor does not run for a half-made object: remove the run folder here.
        QDir(path_).removeRecursively();
        throw CheckFailure(QStringLiteral("Could not create the fixture folder ") + fixture() +
                           QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    }
}

RunFolder::~RunFolder() {
    if (!path_.isEmpty()) {
        // Symbolic links inside are removed as links; their destinations are never followed.
        QDir(path_).removeRecursively();
    }
}

QString RunFolder::fixture() const {
    return file(QStringLiteral("fixture"));
}

QString RunFolder::file(const QString& name) const {
    return path_ + QLatin1Char('/') + name;
}

std::shared_ptr<PreferenceStore> RunFolder::preferences(const QString& word) const {
    return PreferenceStore::file(file(QStringLiteral("com.brindlework.plotmere.") + word + QLatin1Char('.') +
                                      newUuid() + QStringLiteral(".ini")));
}
