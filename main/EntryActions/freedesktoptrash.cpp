#include "EntryActions/freedesktoptrash.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "EntryActions/fileactionerror.h"
#include "EntryActions/helditem.h"
#include "EntryActions/mounttable.h"
#include "EntryActions/resolvedpath.h"
#include "EntryActions/systemfailure.h"
#include "EntryActions/uniquefd.h"

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";

// A refusal reads as it is; a failure of the system is told with the item's name.
ActionFailure toldWithName(const ActionFailure& failure, const QString& name) {
    if (failure.fileError())
        return failure;
    return ActionFailure(QStringLiteral("Could not move “") + name + QStringLiteral("” to Trash: ") +
                         failure.description() + QStringLiteral("."));
}

ActionFailure noUsableTrash() {
    return ActionFailure(QStringLiteral("there is no usable Trash folder on its volume"));
}

// The Trash's Path= value: every byte but unreserved ASCII and "/" as %XX, so that names with
// "%", "#", spaces, newlines or non-UTF-8 bytes come back exactly on restore.
std::string percentEncoded(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const unsigned char c : bytes) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string deletionDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(text, length);
}

// Cuts a name to at most `limit` bytes without leaving half a UTF-8 sequence at its end.
std::string truncatedName(std::string name, std::size_t limit) {
    if (name.size() <= limit)
        return name;
    name.resize(limit);
    std::size_t lead = name.size();
    while (lead > 0 && (static_cast<unsigned char>(name[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0)
        return name;
    const auto first = static_cast<unsigned char>(name[lead - 1]);
    const std::size_t expected = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (lead - 1 + expected > name.size())
        name.resize(lead - 1);
    return name;
}

// The n-th name tried for an item in files/: the item's own name first, then name.2, name.3 …,
// shortened so that the .trashinfo name still fits the file system's name limit.
std::string candidateName(const std::string& name, int attempt) {
    std::string suffix;
    if (attempt != 1) {
        suffix = std::to_string(attempt);
        suffix.insert(suffix.begin(), '.');
    }
    const std::size_t limit = NAME_MAX - suffix.size() - kInfoSuffix.size();
    return truncatedName(name, limit) + suffix;
}

// Where a folder that may not exist yet would be: the device and mount of its nearest existing
// ancestor (the folder itself when it exists), links followed as the path names them.
struct Placement {
    dev_t device = 0;
    std::optional<std::uint64_t> mount;
};

std::optional<Placement> placementOfNearestExisting(std::string path) {
    while (!path.empty()) {
        UniqueFd fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
        struct stat st {};
        if (fd.valid() && ::fstat(fd.get(), &st) == 0)
            return Placement{st.st_dev, MountTable::mountIdOf(fd.get())};
        if (errno != ENOENT && errno != ENOTDIR)
            return std::nullopt;
        const auto slash = path.rfind('/');
        if (slash == std::string::npos || path == "/")
            return std::nullopt;
        path.resize(slash == 0 ? 1 : slash);
    }
    return std::nullopt;
}

// mkdir -p with 0700 for the folders it creates; 0 or an errno value.
int makeFolders(const std::string& path) {
    for (std::size_t end = 1; end <= path.size(); ++end) {
        if (end != path.size() && path[end] != '/')
            continue;
        const std::string prefix = path.substr(0, end);
        struct stat st {};
        if (::stat(prefix.c_str(), &st) == 0)
            continue;
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

bool pathIsWithin(const std::string& path, const std::string& folder) {
    if (folder == "/")
        return true;
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// The top directory of the file system that holds `realFolder` (a path free of symbolic links)
// on `device`, for when the folder's own mount is not known: the longest mount point above it in
// the mount table, or, when the table is unreadable or disagrees, the highest folder above it
// that is still on the same device.
std::string topDirectoryByDevice(const std::string& realFolder, dev_t device) {
    std::string best;
    for (const MountTable::Mount& mount : MountTable::mounts()) {
        if (pathIsWithin(realFolder, mount.point) && mount.point.size() >= best.size())
            best = mount.point;
    }
    struct stat st {};
    if (!best.empty() && ::stat(best.c_str(), &st) == 0 && st.st_dev == device)
        return best;

    std::string top = realFolder;
    while (top != "/") {
        const auto slash = top.rfind('/');
        const std::string parent = slash == 0 ? "/" : top.substr(0, slash);
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// A folder the Trash keeps for one user inside `parentFd`: created 0700 when missing, and used
// only when it is a real folder (not a link) that the user owns, so nobody else can redirect
// or read what is trashed.
ActionResult<UniqueFd> ownedFolder(int parentFd, const std::string& name, uid_t uid) {
    if (::mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST)
        return systemFailure(errno);
    UniqueFd fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOTDIR || errno == ELOOP ? noUsableTrash() : systemFailure(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return systemFailure(errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid)
        return noUsableTrash();
    return fd;
}

struct TrashFolder {
    UniqueFd fd;
    std::string path;
};

ActionResult<TrashFolder> topDirectoryTrash(const std::string& topdir, uid_t uid) {
    UniqueFd top(::open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid())
        return systemFailure(errno);
    const std::string uidText = std::to_string(uid);
    const std::string prefix = topdir == "/" ? std::string() : topdir;

    // An administrator's shared .Trash counts only when it is a real folder with the sticky bit;
    // anything else there is ignored and the per-user .Trash-$uid is used instead.
    struct stat shared {};
    if (::fstatat(top.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0) {
        UniqueFd sharedFd(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedFd.valid()) {
            auto user = ownedFolder(sharedFd.get(), uidText, uid);
            if (user)
                return TrashFolder{std::move(user).value(), prefix + "/.Trash/" + uidText};
        }
    }
    auto own = ownedFolder(top.get(), ".Trash-" + uidText, uid);
    if (!own)
        return own.error();
    return TrashFolder{std::move(own).value(), prefix + "/.Trash-" + uidText};
}

ActionResult<UniqueFd> trashSubfolder(int trashFd, const char* name) {
    if (::mkdirat(trashFd, name, 0700) != 0 && errno != EEXIST)
        return systemFailure(errno);
    UniqueFd fd(::openat(trashFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOTDIR || errno == ELOOP ? noUsableTrash() : systemFailure(errno);
    return fd;
}

int writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Creates info/<name>.trashinfo exclusively for the first free name (free in files/ and in
// info/) and writes it completely; returns the chosen name.
ActionResult<std::string> reserveInfo(int filesFd, int infoFd, const std::string& name,
                                      const std::string& contents) {
    for (int attempt = 1; attempt < 100000; ++attempt) {
        const std::string candidate = candidateName(name, attempt);
        struct stat st {};
        if (::fstatat(filesFd, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno != ENOENT)
            return systemFailure(errno);
        const std::string infoName = candidate + std::string(kInfoSuffix);
        UniqueFd fd(
            ::openat(infoFd, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return systemFailure(errno);
        }
        int error = writeAll(fd.get(), contents);
        if (error == 0 && ::fsync(fd.get()) != 0)
            error = errno;
        if (error == 0 && ::close(fd.release()) != 0)
            error = errno;
        if (error != 0) {
            ::unlinkat(infoFd, infoName.c_str(), 0);
            return systemFailure(error);
        }
        return candidate;
    }
    return systemFailure(EEXIST);
}

ActionResult<QString> moveHeld(const FreedesktopTrash::Settings& settings, const HeldItem& held) {
    if (held.parentFd() < 0)
        return FileActionError::unavailable();
    // Nothing is created for an item that has already changed.
    if (auto failure = held.confirm())
        return *failure;
    const struct stat& item = held.status();
    const auto itemMount = MountTable::mountIdOf(held.parentFd());

    std::string dataHome = settings.dataHome.toStdString();
    while (dataHome.size() > 1 && dataHome.ends_with('/')) dataHome.pop_back();
    const std::string homeTrash = dataHome + "/Trash";
    const auto home = dataHome.starts_with('/') ? placementOfNearestExisting(homeTrash) : std::nullopt;
    // The home Trash takes items from its own mount only: a bind mount shows the same device
    // elsewhere, and a rename cannot cross from one mount to another.
    const bool toHome =
        home && home->device == item.st_dev && (!home->mount || !itemMount || *home->mount == *itemMount);

    TrashFolder trash;
    std::string originalPath;
    if (toHome) {
        if (const int error = makeFolders(homeTrash))
            return systemFailure(error);
        trash.fd = UniqueFd(::open(homeTrash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!trash.fd.valid())
            return systemFailure(errno);
        trash.path = homeTrash;
        originalPath = held.path().toStdString();
    } else {
        const std::string namedPath = held.path().toStdString();
        const std::string namedParent = namedPath.substr(0, std::max<std::size_t>(namedPath.rfind('/'), 1));
        const auto realParent = resolvedPath(held.parentFd(), namedParent.c_str());
        if (!realParent)
            return systemFailure(errno);
        auto topdir = itemMount ? MountTable::mountPointOf(*itemMount) : std::nullopt;
        if (!topdir || !pathIsWithin(*realParent, *topdir))
            topdir = topDirectoryByDevice(*realParent, item.st_dev);
        auto found = topDirectoryTrash(*topdir, settings.uid);
        if (!found)
            return found.error();
        trash = std::move(found).value();
        // Paths in a top-directory Trash are relative to the top directory, so the volume can
        // be mounted elsewhere later.
        const std::string realItem = (*realParent == "/" ? std::string() : *realParent) + "/" + held.name();
        originalPath = realItem.substr(*topdir == "/" ? 1 : topdir->size() + 1);
    }

    auto files = trashSubfolder(trash.fd.get(), "files");
    if (!files)
        return files.error();
    auto info = trashSubfolder(trash.fd.get(), "info");
    if (!info)
        return info.error();
    struct stat filesStat {};
    if (::fstat(files.value().get(), &filesStat) != 0)
        return systemFailure(errno);
    const auto filesMount = MountTable::mountIdOf(files.value().get());
    if (filesStat.st_dev != item.st_dev || (filesMount && itemMount && *filesMount != *itemMount))
        return noUsableTrash();

    const std::string contents =
        "[Trash Info]\nPath=" + percentEncoded(originalPath) + "\nDeletionDate=" + deletionDateNow() + "\n";
    auto reserved = reserveInfo(files.value().get(), info.value().get(), held.name(), contents);
    if (!reserved)
        return reserved.error();
    const std::string& trashName = reserved.value();

    const auto moved = held.moveTo(files.value().get(), trashName);
    if (moved.failure) {
        // Whatever strayed into the Trash keeps its .trashinfo, so it can be restored.
        if (!moved.strayArrived) {
            const std::string infoName = trashName + std::string(kInfoSuffix);
            ::unlinkat(info.value().get(), infoName.c_str(), 0);
        }
        return *moved.failure;
    }
    return QFile::decodeName(QByteArray::fromStdString(trash.path + "/files/" + trashName));
}

}  // namespace

FreedesktopTrash FreedesktopTrash::forCurrentUser() {
    Settings settings;
    settings.uid = ::getuid();
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (!dataHome.startsWith('/')) {
        QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/')) {
            std::vector<char> buffer(16384);
            passwd entry{};
            passwd* result = nullptr;
            if (::getpwuid_r(settings.uid, &entry, buffer.data(), buffer.size(), &result) == 0 &&
                result != nullptr)
                home = QByteArray(result->pw_dir);
        }
        dataHome = home.startsWith('/') ? home + "/.local/share" : QByteArray();
    }
    settings.dataHome = dataHome;
    return FreedesktopTrash(std::move(settings));
}

FreedesktopTrash::FreedesktopTrash(Settings settings) : settings_(std::move(settings)) {}

ActionResult<QString> FreedesktopTrash::moveToTrash(const HeldItem& item) const {
    auto moved = moveHeld(settings_, item);
    if (moved)
        return moved;
    return toldWithName(moved.error(), QFile::decodeName(QByteArray::fromStdString(item.name())));
}

ActionResult<QString> FreedesktopTrash::moveToTrash(const QString& path) const {
    const auto held = HeldItem::atPath(QFile::encodeName(path));
    if (!held)
        return toldWithName(held.error(), path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    return moveToTrash(held.value());
}
