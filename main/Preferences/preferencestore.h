#pragma once
// The application's preferences: one INI store shared by the model, folder access and the
// appearance code. Tests and the self-checks hand in a throw-away file instead of the
// standard store.

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class PreferenceStore {
public:
    // The user's standard store (organisation "Brindlework", application "Plotmere"): one
    // object for the whole process, so `isStandard()` and identity comparisons hold.
    static std::shared_ptr<PreferenceStore> standard();
    // The earlier build's store ("Brindlework" / "Plotmere Preview"), read for a one-time copy.
    static std::shared_ptr<PreferenceStore> earlierBuild();
    // A store in the given INI file (created on first write).
    static std::shared_ptr<PreferenceStore> file(const QString& path);

    explicit PreferenceStore(std::unique_ptr<QSettings> settings);

    bool contains(const QString& key) const;
    QVariant value(const QString& key) const;
    // A double, or nothing when the key is absent or does not read as a finite number. INI
    // files give doubles back as text, so both forms are accepted.
    std::optional<double> doubleValue(const QString& key) const;
    // Binary data, or nothing when the key is absent or holds something else.
    std::optional<QByteArray> bytesValue(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void setDouble(const QString& key, double value);
    void setBytes(const QString& key, const QByteArray& value);
    void remove(const QString& key);
    // Writes pending changes to disk now (every change is saved at once anyway).
    void sync();
    QString fileName() const;
    // Whether this is the object standard() hands out (not merely a store on the same file).
    bool isStandard() const { return standard_; }

private:
    std::unique_ptr<QSettings> settings_;
    bool standard_ = false;
};
