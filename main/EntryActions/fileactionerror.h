#pragma once
// The refusals of entry actions. Each case has one fixed text, which is exactly what the user
// reads in the failure alert.

#include <QString>

class FileActionError {
public:
    enum class Kind {
        changed,      // the item or one of its parents is no longer what the scan saw
        unavailable,  // the entry cannot be acted on (structure, identity, the scan root, …)
        expired,      // the request was made for an older snapshot
        busy,         // a scan or a file operation is running
    };

    // `path` names the item (or parent) that differs from the scan.
    static FileActionError changed(QString path) { return FileActionError(Kind::changed, std::move(path)); }
    static FileActionError unavailable() { return FileActionError(Kind::unavailable, {}); }
    static FileActionError expired() { return FileActionError(Kind::expired, {}); }
    static FileActionError busy() { return FileActionError(Kind::busy, {}); }

    Kind kind() const { return kind_; }
    // The path carried by `changed`; empty for the other cases.
    const QString& path() const { return path_; }
    QString description() const;

    friend bool operator==(const FileActionError&, const FileActionError&) = default;

private:
    FileActionError(Kind kind, QString path) : kind_(kind), path_(std::move(path)) {}

    Kind kind_;
    QString path_;
};
