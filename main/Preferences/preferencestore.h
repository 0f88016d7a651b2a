#pragma once
// The application's preferences: one INI store shared by the model, folder access and the
// appearance code. Tests and the self-checks hand in a throw-away file instead of the
// standard store.
//
// A store reads its file when it is made and writes every change at once. Only a regular file
// (or a link to one) is ever opened: anything else at the path (a FIFO would block start-up
// for ever, a folder or a device cannot hold settings) is set aside, renamed beside itself
// untouched, and the store starts from defaults in a fresh file. Where it cannot be set aside,
// the store keeps its values in memory for this session. `notice()` then tells the user once.
// The same check runs before each write, for a file replaced while the application runs, and
// covers the lock file QSettings takes for each write ("<file>.lock"), which would otherwise
// hold the write for ever.

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

class PreferenceStore {
public:
    // What a store does with something at its path that is not a regular file.
    enum class Unusable {
        setAside,    // rename it beside itself and start a fresh file there
        leaveAlone,  // never touch it; keep values in memory (for stores that are only read)
    };

    // The user's standard store (organisation "Brindlework", application "Plotmere"): one
    // object for the whole process, so `isStandard()` and identity comparisons hold.
    static std::shared_ptr<PreferenceStore> standard();
    // The earlier build's store ("Brindlework" / "Plotmere Preview"), read for a one-time copy.
    // Something odd at its path is left alone and reads as an empty store.
    static std::shared_ptr<PreferenceStore> earlierBuild();
    // A store in the given INI file (created on first write).
    static std::shared_ptr<PreferenceStore> file(const QString& path);

    // The INI file QSettings keeps in the user's scope for that organisation and application
    // (following QSettings::setPath), found without opening anything.
    static QString userFile(const QString& organisation, const QString& application);

    explicit PreferenceStore(QString path, Unusable unusable = Unusable::setAside);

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
    // The store's file (also while the store works in memory).
    QString fileName() const { return path_; }
    // Whether this is the object standard() hands out (not merely a store on the same file).
    bool isStandard() const { return standard_; }
    // What the user should know about the store's file, once: that it was set aside, or that
    // settings last only for this session. None when the file was usable.
    const std::optional<QString>& notice() const { return notice_; }
    // Whether the values live in memory only (the file could not be used or set aside).
    bool inMemory() const { return !settings_; }

private:
    // Makes sure the path holds nothing that cannot be read; sets it aside or changes to memory
    // otherwise. Run before the file is opened or written.
    void guardFile();

    QString path_;
    Unusable unusable_;
    std::unique_ptr<QSettings> settings_;
    QVariantMap memory_;  // the values while settings_ is null
    std::optional<QString> notice_;
    bool standard_ = false;
};
