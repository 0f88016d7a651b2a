#include "EntryActions/helditem.h"

#include <fcntl.h>
#include <stdio.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "EntryActions/fileactionerror.h"
#include "EntryActions/resolvedpath.h"
#include "EntryActions/systemfailure.h"

namespace {

// Absolute, with no ".", "..", empty component or trailing slash: the form every node path of
// the core has, and the only form in which "parent path + name" identifies one item.
bool isStandardPath(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && QDir::cleanPath(path) == path;
}

QString parentPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

std::string nameOf(const QString& path) {
    return QFile::encodeName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)).toStdString();
}

bool structureHolds(const ActionTarget& target, bool forTrash) {
    const auto& chain = target.chain;
    return !chain.isEmpty() && chain.first().path == target.rootPath &&
           chain.last().path == target.entry.path && chain.size() == target.entry.trail.size() + 1 &&
           (!forTrash || target.canTrash());
}

bool matchesNode(const struct stat& st, const ActionNode& node) {
    // Linux reports the device as an unsigned 64-bit number, exactly as the scan recorded it.
    if (static_cast<std::uint64_t>(st.st_ino) != node.identity->inode ||
        static_cast<std::uint64_t>(st.st_dev) != node.identity->device) {
        return false;
    }
    const bool isFolder = S_ISDIR(st.st_mode);
    const bool isLink = S_ISLNK(st.st_mode);
    const bool isFileKind = S_ISREG(st.st_mode) || isLink;
    return isFolder == node.folder && isLink == node.symlink && isFileKind == node.regular;
}

bool sameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

int renameWithoutReplacing(int fromFd, const std::string& from, int toFd, const std::string& to) {
    if (::renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: the destination must at least be free now.
    struct stat st {};
    if (::fstatat(toFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFd, from.c_str(), toFd, to.c_str()) == 0 ? 0 : errno;
}

// The target's entry, reached by descriptors from the root and compared node by node with the
// scan: its parent folder open (none for the root itself), its name there and its status.
struct Reached {
    UniqueFd parent;
    std::string name;
    struct stat status {};
};

ActionResult<Reached> reach(const ActionTarget& target, const QString& canonicalRoot, bool forTrash) {
    if (!structureHolds(target, forTrash))
        return FileActionError::unavailable();
    const auto& chain = target.chain;

    // The root is opened as it is named, links above it followed, but never a link itself.
    const QByteArray rootPath = QFile::encodeName(target.rootPath);
    const int folderOnly = chain.size() > 1 ? O_DIRECTORY : 0;
    UniqueFd current(::open(rootPath.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC | folderOnly));
    if (!current.valid())
        return FileActionError::changed(target.rootPath);
    // A root that was replaced, or a link above it that now points elsewhere, resolves to
    // another place than it did when the request was made.
    const auto resolved = resolvedPath(current.get(), rootPath.constData());
    if (!resolved || QFile::decodeName(QByteArray::fromStdString(*resolved)) != canonicalRoot)
        return FileActionError::changed(target.rootPath);

    Reached reached;
    for (qsizetype index = 0; index < chain.size(); ++index) {
        const ActionNode& node = chain[index];
        const QString& path = node.path;
        const bool last = index == chain.size() - 1;
        if (!isStandardPath(path) || !node.identity)
            return FileActionError::unavailable();
        if (index > 0 && (path == QLatin1String("/") || parentPath(path) != chain[index - 1].path))
            return FileActionError::unavailable();
        // The core never descends through anything but real folders.
        if (!last && (!node.folder || node.symlink))
            return FileActionError::unavailable();

        struct stat st {};
        if (index == 0) {
            if (::fstat(current.get(), &st) != 0)
                return systemFailure(errno);
        } else if (last) {
            reached.name = nameOf(path);
            if (::fstatat(current.get(), reached.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return FileActionError::changed(path);
        } else {
            UniqueFd next(
                ::openat(current.get(), nameOf(path).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.valid())
                return FileActionError::changed(path);
            if (::fstat(next.get(), &st) != 0)
                return systemFailure(errno);
            current = std::move(next);
        }
        if (!matchesNode(st, node))
            return FileActionError::changed(path);
        reached.status = st;
    }
    if (chain.size() > 1)
        reached.parent = std::move(current);
    return reached;
}

}  // namespace

ActionResult<HeldItem> HeldItem::hold(const ActionTarget& target, const QString& canonicalRoot,
                                      bool forTrash) {
    auto reached = reach(target, canonicalRoot, forTrash);
    if (!reached)
        return reached.error();
    Reached entry = std::move(reached).value();
    HeldItem held;
    held.chain_ = Chain{target, canonicalRoot, forTrash};
    held.path_ = QFile::encodeName(target.entry.path);
    held.parent_ = std::move(entry.parent);
    held.name_ = std::move(entry.name);
    held.status_ = entry.status;
    return held;
}

ActionResult<HeldItem> HeldItem::atPath(const QByteArray& path) {
    if (!path.startsWith('/') || path.endsWith('/'))
        return FileActionError::unavailable();
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray parent = slash == 0 ? QByteArray("/") : path.left(slash);
    HeldItem held;
    held.path_ = path;
    held.name_ = path.mid(slash + 1).toStdString();
    if (held.name_ == "." || held.name_ == "..")
        return FileActionError::unavailable();
    held.parent_ = UniqueFd(::open(parent.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!held.parent_.valid())
        return systemFailure(errno);
    if (::fstatat(held.parent_.get(), held.name_.c_str(), &held.status_, AT_SYMLINK_NOFOLLOW) != 0)
        return systemFailure(errno);
    return held;
}

std::optional<ActionFailure> HeldItem::confirm() const {
    if (chain_) {
        const auto again = reach(chain_->target, chain_->canonicalRoot, chain_->forTrash);
        if (!again)
            return again.error();
    }
    if (!parent_.valid())
        return std::nullopt;
    struct stat now {};
    if (::fstatat(parent_.get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameObject(now, status_))
        return FileActionError::changed(QFile::decodeName(path_));
    return std::nullopt;
}

HeldItem::MoveOutcome HeldItem::moveTo(int toFd, const std::string& to) const {
    if (!parent_.valid())
        return {FileActionError::unavailable()};
    if (auto failure = confirm())
        return {std::move(failure)};
    if (const int error = renameWithoutReplacing(parent_.get(), name_, toFd, to))
        return {systemFailure(error)};

    // The rename goes by name, so something swapped into the held folder after the last check
    // would have moved instead: that must not stay moved.
    struct stat arrived {};
    if (::fstatat(toFd, to.c_str(), &arrived, AT_SYMLINK_NOFOLLOW) == 0 && sameObject(arrived, status_))
        return {};
    const bool putBack = renameWithoutReplacing(toFd, to, parent_.get(), name_) == 0;
    return {FileActionError::changed(QFile::decodeName(path_)), !putBack};
}
