#pragma once
// The private working folder of one headless run: "<prefix><UUID>" in the user's temporary
// folder, holding the run's throw-away preference files and, in the subfolder "fixture", the
// tree the run scans (kept apart so the preference files never show up in a scan). Removed
// with everything in it when the object goes, whether the run passed or failed.
//
// Declare it before any model or preference store that uses it, so those are gone (and have
// written their last change) before the folder is removed.

#include <QString>
#include <memory>

class PreferenceStore;

class RunFolder {
public:
    // Creates the folder (mode 0700). Raises CheckFailure with the system's description when it
    // cannot be created, for example when the temporary folder does not exist.
    explicit RunFolder(const QString& prefix);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const QString& path() const { return path_; }
    // The folder the run builds its fixture in and scans: path() + "/fixture", created with
    // the run folder.
    QString fixture() const;
    // path() + "/" + name.
    QString file(const QString& name) const;

    // A new, empty preference store in an INI file inside the folder, named like a preference
    // domain: the application's identifier, `word` and a new UUID.
    std::shared_ptr<PreferenceStore> preferences(const QString& word) const;

private:
    QString path_;
};
