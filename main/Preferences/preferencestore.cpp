#include "Preferences/preferencestore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>

namespace {

const QString organisation = QStringLiteral("Brindlework");

// Something a store must not open is at `path`: it exists and is not a regular file (links
// followed, so a link to a regular file is fine). A path that cannot be examined at all is left
// to QSettings, which fails on it at once rather than blocking.
bool unusableFileAt(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Renames what is at `path` (a link itself, never its destination) to the first free
// "<path>.set-aside", "<path>.set-aside-2", …; returns the new path.
std::optional<QString> setAside(const QString& path) {
    const QByteArray from = QFile::encodeName(path);
    for (int attempt = 1; attempt < 1000; ++attempt) {
        QString aside = path + QStringLiteral(".set-aside");
        if (attempt > 1)
            aside += QLatin1Char('-') + QString::number(attempt);
        const QByteArray to = QFile::encodeName(aside);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return std::nullopt;
        // A file system without RENAME_NOREPLACE: take the name only while it is free.
        struct stat st {};
        if (::lstat(to.constData(), &st) == 0)
            continue;
        return ::rename(from.constData(), to.constData()) == 0 ? std::optional(aside) : std::nullopt;
    }
    return std::nullopt;
}

QString quoted(const QString& path) {
    return QStringLiteral("“") + QFileInfo(path).fileName() + QStringLiteral("”");
}

bool readNothing(QIODevice&, QSettings::SettingsMap&) {
    return false;
}
bool writeNothing(QIODevice&, const QSettings::SettingsMap&) {
    return false;
}

}  // namespace

std::shared_ptr<PreferenceStore> PreferenceStore::standard() {
    // Made on first use, so a process (or a test) can point QSettings' user folder elsewhere
    // before anything reads the preferences.
    static const std::shared_ptr<PreferenceStore> store = [] {
        auto made = std::make_shared<PreferenceStore>(userFile(organisation, QStringLiteral("Plotmere")));
        made->standard_ = true;
        return made;
    }();
    return store;
}

std::shared_ptr<PreferenceStore> PreferenceStore::earlierBuild() {
    return std::make_shared<PreferenceStore>(userFile(organisation, QStringLiteral("Plotmere Preview")),
                                             Unusable::leaveAlone);
}

std::shared_ptr<PreferenceStore> PreferenceStore::file(const QString& path) {
    return std::make_shared<PreferenceStore>(path);
}

QString PreferenceStore::userFile(const QString& organisationName, const QString& application) {
    // QSettings reads every file of a store as soon as the store is made. A store in a format
    // of its own, whose extension no file has, names the same folder as an INI store (formats
    // without a path of their own use the INI path) while finding nothing to open.
    static const QString extension = QStringLiteral("plotmere-path-probe");
    static const QSettings::Format probe = QSettings::registerFormat(extension, readNothing, writeNothing);
    const QString probeFile =
        QSettings(probe, QSettings::UserScope, organisationName, application).fileName();
    return probeFile.chopped(extension.size()) + QStringLiteral("ini");
}

PreferenceStore::PreferenceStore(QString path, Unusable unusable)
    : path_(std::move(path)), unusable_(unusable) {
    guardFile();
}

void PreferenceStore::guardFile() {
    // QSettings reads the file, and takes "<file>.lock" before every write: a lock it cannot
    // use (a FIFO, a folder) would hold that write for ever.
    const QString lock = path_ + QStringLiteral(".lock");
    const bool fileUnusable = unusableFileAt(path_);
    const bool lockUnusable = unusableFileAt(lock);
    if (fileUnusable || lockUnusable) {
        // Every change was written at once, so the old QSettings has nothing pending and goes
        // without touching the file; its values stay in memory_.
        if (settings_) {
            for (const QString& key : settings_->allKeys()) memory_.insert(key, settings_->value(key));
            settings_.reset();
        }
        const QString& odd = fileUnusable ? path_ : lock;
        std::optional<QString> aside;
        if (unusable_ == Unusable::setAside) {
            aside = setAside(odd);
            if (aside && fileUnusable && lockUnusable && !setAside(lock))
                aside.reset();
        }
        if (!aside) {
            const QString notice = quoted(odd) + QStringLiteral(
                                                     " is not a regular file and was left alone · Settings "
                                                     "last until Plotmere quits");
            if (notice_ != notice)
                qWarning("Settings file %s is not a regular file; settings are kept in memory only.",
                         qUtf8Printable(odd));
            notice_ = notice;
            return;
        }
        qWarning("Settings file %s was not a regular file; it was set aside as %s.", qUtf8Printable(odd),
                 qUtf8Printable(*aside));
        notice_ =
            quoted(odd) + QStringLiteral(" was not a regular file and was set aside as ") + quoted(*aside);
        if (fileUnusable) {
            *notice_ += memory_.isEmpty() ? QStringLiteral(" · Default settings in use")
                                          : QStringLiteral(" · Settings saved in a new file");
        }
    }
    if (!settings_) {
        settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
        // Values kept in memory meanwhile are saved in the file that is usable again.
        for (auto it = memory_.cbegin(); it != memory_.cend(); ++it)
            settings_->setValue(it.key(), it.value());
        if (!memory_.isEmpty())
            settings_->sync();
        memory_.clear();
    }
}

bool PreferenceStore::contains(const QString& key) const {
    return settings_ ? settings_->contains(key) : memory_.contains(key);
}

QVariant PreferenceStore::value(const QString& key) const {
    return settings_ ? settings_->value(key) : memory_.value(key);
}

std::optional<double> PreferenceStore::doubleValue(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    const auto type = v.metaType().id();
    if (type != QMetaType::Double && type != QMetaType::Float && type != QMetaType::Int &&
        type != QMetaType::LongLong && type != QMetaType::QString) {
        return std::nullopt;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
        return std::nullopt;
    }
    return d;
}

std::optional<QByteArray> PreferenceStore::bytesValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.metaType().id() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return v.toByteArray();
}

void PreferenceStore::setValue(const QString& key, const QVariant& value) {
    guardFile();
    if (!settings_) {
        memory_.insert(key, value);
        return;
    }
    settings_->setValue(key, value);
    settings_->sync();
}

void PreferenceStore::setDouble(const QString& key, double value) {
    setValue(key, QVariant(value));
}

void PreferenceStore::setBytes(const QString& key, const QByteArray& value) {
    setValue(key, QVariant(value));
}

void PreferenceStore::remove(const QString& key) {
    guardFile();
    if (!settings_) {
        memory_.remove(key);
        return;
    }
    settings_->remove(key);
    settings_->sync();
}

void PreferenceStore::sync() {
    guardFile();
    if (settings_)
        settings_->sync();
}
