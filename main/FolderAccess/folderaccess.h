#pragma once
// The folder the user chose with Browse: remembered for this session and, as a bookmark under
// "native.folderBookmark.v1", across launches. Also decides which folders may be scanned and
// holds the platform's access to the chosen folder exactly while work runs inside it.
//
// Main thread only. Every access that `begin` starts is stopped exactly once, by the next
// `end`, `begin`, `remember`, `forget` or the destructor.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <utility>

#include "FolderAccess/folderbookmarkio.h"

class PreferenceStore;

// Whether this build uses sandbox (security-scoped) bookmarks. Never on Linux.
inline constexpr bool scopedBookmarks = false;

class FolderAccess {
public:
    static constexpr const char* preferenceKey = "native.folderBookmark.v1";

    // Restores the saved folder, if any. A saved value that cannot be read, was made in the
    // other mode, no longer resolves, or is stale and cannot be saved again is removed and
    // `restoreFailed()` becomes true. Never asks the user anything.
    FolderAccess(std::shared_ptr<PreferenceStore> defaults, bool scoped,
                 FolderBookmarkIO io = FolderBookmarkIO::system());
    ~FolderAccess();
    FolderAccess(const FolderAccess&) = delete;
    FolderAccess& operator=(const FolderAccess&) = delete;

    bool scoped() const { return scoped_; }
    // The store holds binary data under the key, whatever its content.
    bool remembered() const;
    const std::optional<QUrl>& chosenURL() const { return chosenURL_; }
    const std::optional<QUrl>& activeURL() const { return activeURL_; }
    bool restoreFailed() const { return restoreFailed_; }

    // Ordinary mode: always. Scoped mode: within the chosen folder, the home folder or the
    // temporary folder.
    bool canScan(const QUrl& folder) const;

    // Ends any open access, then starts access to the chosen folder when `url` lies within it.
    void begin(const QUrl& url);
    // Stops the access `begin` started, if any.
    void end();
    // Runs `body` between begin(url) and end(), also when it throws; returns its result.
    template <typename Body>
    decltype(auto) withAccess(const QUrl& url, Body&& body) {
        begin(url);
        struct Ender {
            FolderAccess& access;
            ~Ender() { access.end(); }
        } ender{*this};
        return std::forward<Body>(body)();
    }

    // Makes `folder` the chosen folder and saves it. The previous saved record is removed first,
    // so a failure leaves the folder chosen for this session but nothing remembered.
    std::optional<FolderAccessError> remember(const QUrl& folder);
    // Drops the chosen folder and the saved record. `restoreFailed()` keeps its value.
    void forget();

    // `url` lies within `folder` when its standardised path components begin with all of the
    // folder's: a folder lies within itself; /a/b2 does not lie within /a/b.
    static bool liesWithin(const QUrl& url, const QUrl& folder);
    // The path with "." and ".." components removed and repeated separators collapsed
    // (".." at the root stays at the root).
    static QString standardizedPath(const QString& path);

    // The saved record's form: {"data":"<standard Base64>","scoped":bool}.
    struct Saved {
        QByteArray data;
        bool scoped = false;
    };
    static QByteArray encodeSaved(const Saved& saved);
    static std::optional<Saved> decodeSaved(const QByteArray& json);

private:
    std::optional<FolderAccessError> save(const QUrl& folder);

    std::shared_ptr<PreferenceStore> defaults_;
    FolderBookmarkIO io_;
    bool scoped_;
    std::optional<QUrl> chosenURL_;
    std::optional<QUrl> activeURL_;
    bool restoreFailed_ = false;
};
