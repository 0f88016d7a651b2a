#include "preferencestore.h"

#include <cmath>

std::shared_ptr<PreferenceStore> PreferenceStore::standard() {
    // Made on first use, so a process (or a test) can point QSettings' user folder elsewhere
    // before anything reads the preferences.
    static const std::shared_ptr<PreferenceStore> store = [] {
        auto made = std::make_shared<PreferenceStore>(
            std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                        QStringLiteral("Brindlework"), QStringLiteral("Plotmere")));
        made->standard_ = true;
        return made;
    }();
    return store;
}

std::shared_ptr<PreferenceStore> PreferenceStore::earlierBuild() {
    return std::make_shared<PreferenceStore>(
        std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Brindlework"),
                                    QStringLiteral("Plotmere Preview")));
}

std::shared_ptr<PreferenceStore> PreferenceStore::file(const QString& path) {
    return std::make_shared<PreferenceStore>(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

PreferenceStore::PreferenceStore(std::unique_ptr<QSettings> settings) : settings_(std::move(settings)) {}

bool PreferenceStore::contains(const QString& key) const {
    return settings_->contains(key);
}

QVariant PreferenceStore::value(const QString& key) const {
    return settings_->value(key);
}

std::optional<double> PreferenceStore::doubleValue(const QString& key) const {
    const QVariant v = settings_->value(key);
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
    const QVariant v = settings_->value(key);
    if (v.metaType().id() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return v.toByteArray();
}

void PreferenceStore::setValue(const QString& key, const QVariant& value) {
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
    settings_->remove(key);
    settings_->sync();
}

void PreferenceStore::sync() {
    settings_->sync();
}

QString PreferenceStore::fileName() const {
    return settings_->fileName();
}
