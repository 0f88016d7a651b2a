/*
 * Keeps the user's chosen folder for the session and, through the injected bookmark operations, as
 * a JSON record in the preference store. The constructor restores that record and saves it again
 * when the platform marks it stale; remember and forget replace or clear both the session folder
 * and the record. Containment is decided by comparing standardised path components. begin and end
 * pair each granted start with one stop, so activeURL_ holds a value only while such an access is
 * open.
 */
#include "FolderAccess/folderaccess.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include "FolderAccess/localpath.h"
#include "Preferences/preferencestore.h"

namespace {

QString key() {
    return QString::fromLatin1(FolderAccess::preferenceKey);
}

// Splitting "/a//b/" gives "", "a", "", "b", ""; dropping the empty pieces leaves ["a","b"]. The
// root yields an empty list, which every path begins with.
QList<QByteArray> components(const QByteArray& standardized) {
    QList<QByteArray> parts = standardized.split('/');
    parts.removeAll(QByteArray());
    return parts;
}

// Whole components are compared, which is why /a/b2 is not within /a/b: "b2" differs from "b" even
// though it starts with it.
bool componentsBeginWith(const QList<QByteArray>& path, const QList<QByteArray>& prefix) {
    if (prefix.size() > path.size()) {
        return false;
    }
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (path[i] != prefix[i]) {
            return false;
        }
    }
    return true;
}

QByteArray urlPath(const QUrl& url) {
    // A non-local URL falls back to its encoded path text, because bytesOf would give empty bytes
    // for it.
    return url.isLocalFile() ? LocalPath::bytesOf(url) : url.path(QUrl::FullyEncoded).toLatin1();
}

}  // namespace

FolderAccess::FolderAccess(std::shared_ptr<PreferenceStore> defaults, bool scoped, FolderBookmarkIO io)
    : defaults_(std::move(defaults)), io_(std::move(io)), scoped_(scoped) {
    const auto value = defaults_->bytesValue(key());
    if (!value) {
        return;
    }
    // Every false return leads to the cleanup below, so each way of failing removes the record and
    // sets restoreFailed_.
    const auto restore = [&]() -> bool {
        const auto saved = decodeSaved(*value);
        if (!saved) {
            return false;
        }
        // A bookmark made in one mode is never used in the other.
        if (saved->scoped != scoped_) {
            return false;
        }
        FolderAccessError error;
        const auto resolved = io_.resolve(saved->data, saved->scoped, error);
        if (!resolved) {
            return false;
        }
        // This is set before the stale re-save because begin only opens access for a URL within
        // chosenURL_. If the re-save fails, the cleanup resets it.
        chosenURL_ = resolved->url;
        if (resolved->stale) {
            begin(resolved->url);
            const auto saveError = save(resolved->url);
            end();
            if (saveError) {
                return false;
            }
        }
        return true;
    };
    if (!restore()) {
        defaults_->remove(key());
        chosenURL_.reset();
        restoreFailed_ = true;
    }
}

FolderAccess::~FolderAccess() {
    end();
}

bool FolderAccess::remembered() const {
    return defaults_->bytesValue(key()).has_value();
}

bool FolderAccess::canScan(const QUrl& folder) const {
    if (!scoped_) {
        return true;
    }
    if (chosenURL_ && liesWithin(folder, *chosenURL_)) {
        return true;
    }
    return liesWithin(folder, QUrl::fromLocalFile(QDir::homePath())) ||
           liesWithin(folder, QUrl::fromLocalFile(QDir::tempPath()));
}

// Ending first keeps at most one access open. With no chosen folder, or a URL outside it,
// activeURL_ stays empty and end has nothing to stop.
void FolderAccess::begin(const QUrl& url) {
    end();
    if (!chosenURL_ || !liesWithin(url, *chosenURL_)) {
        return;
    }
    // Access is always to the granted folder itself, not to the descendant asked for.
    if (io_.start(*chosenURL_)) {
        activeURL_ = chosenURL_;
    }
}

void FolderAccess::end() {
    if (activeURL_) {
        // activeURL_ is copied and cleared before stop is called, so a second end never stops the
        // same access again.
        const QUrl active = *activeURL_;
        activeURL_.reset();
        io_.stop(active);
    }
}

std::optional<FolderAccessError> FolderAccess::remember(const QUrl& folder) {
    end();
    chosenURL_ = folder;
    // The previous bookmark goes even when the new one cannot be saved: a stale record must
    // never bring back a folder the user has replaced.
    defaults_->remove(key());
    // Access is held around save so the bookmark is created with the folder open; begin finds the
    // folder within itself.
    begin(folder);
    auto error = save(folder);
    end();
    return error;
}

void FolderAccess::forget() {
    end();
    chosenURL_.reset();
    defaults_->remove(key());
}

// On failure the store is left untouched and io_.create's error is returned. The record carries
// scoped_ so the constructor can reject a record made in the other mode.
std::optional<FolderAccessError> FolderAccess::save(const QUrl& folder) {
    FolderAccessError error;
    const auto bytes = io_.create(folder, scoped_, error);
    if (!bytes) {
        return error;
    }
    defaults_->setBytes(key(), encodeSaved(Saved{*bytes, scoped_}));
    return std::nullopt;
}

bool FolderAccess::liesWithin(const QUrl& url, const QUrl& folder) {
    return componentsBeginWith(components(LocalPath::standardized(urlPath(url))),
                               components(LocalPath::standardized(urlPath(folder))));
}

QString FolderAccess::standardizedPath(const QString& path) {
    return QString::fromUtf8(LocalPath::standardized(path.toUtf8()));
}

// Base64 lets arbitrary bytes sit in a JSON string. For example, data "ab" with scoped false
// encodes to {"data":"YWI=","scoped":false}.
QByteArray FolderAccess::encodeSaved(const Saved& saved) {
    QJsonObject object;
    object.insert(QStringLiteral("data"), QString::fromLatin1(saved.data.toBase64()));
    object.insert(QStringLiteral("scoped"), saved.scoped);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<FolderAccess::Saved> FolderAccess::decodeSaved(const QByteArray& json) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue data = object.value(QStringLiteral("data"));
    const QJsonValue scoped = object.value(QStringLiteral("scoped"));
    // A missing key yields an undefined value, so it fails this type check too.
    if (!data.isString() || !scoped.isBool()) {
        return std::nullopt;
    }
    // Malformed Base64 fails outright instead of yielding partial bytes, so a damaged record is
    // dropped.
    auto decoded =
        QByteArray::fromBase64Encoding(data.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return Saved{decoded.decoded, scoped.toBool()};
}
