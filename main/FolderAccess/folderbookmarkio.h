#pragma once
// The four platform operations behind folder bookmarks and folder access, gathered in one
// replaceable value so the folder-access rules can run against substitutes.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// A failure of a folder operation; `description` is the sentence shown to the user.
struct FolderAccessError {
    QString description;

    friend bool operator==(const FolderAccessError&, const FolderAccessError&) = default;
};

struct ResolvedBookmark {
    QUrl url;
    bool stale = false;  // the bookmark still resolves but should be saved afresh
};

struct FolderBookmarkIO {
    // Bookmark bytes for a folder URL; `scoped` asks for a security-scoped bookmark.
    std::function<std::optional<QByteArray>(const QUrl& folder, bool scoped, FolderAccessError& error)>
        create;
    // The folder a bookmark names, or nothing (with `error` set) when it no longer resolves.
    // Never asks the user anything and never mounts a volume.
    std::function<std::optional<ResolvedBookmark>(const QByteArray& bookmark, bool scoped,
                                                  FolderAccessError& error)>
        resolve;
    // Starts access to the folder; true when granted.
    std::function<bool(const QUrl& folder)> start;
    // Ends access started by `start`.
    std::function<void(const QUrl& folder)> stop;

    // This platform's operations. Linux has no sandbox bookmarks: the bytes record the folder's
    // absolute path with its device and inode, resolving fails when that path no longer names
    // a folder, nothing is ever stale, and start/stop do nothing and report success.
    static FolderBookmarkIO system();
};
