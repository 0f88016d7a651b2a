#include "freedesktoptrash.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

constexpr std::string_view kInfoSuffix = ".trashinfo";

QString systemText(int error) {
    char buffer[256];
    // GNU strerror_r: returns the message, which may or may not live in `buffer`.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

ActionFailure errnoFailure(int error) {
    return ActionFailure(systemText(error));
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

std::optional<dev_t> deviceOfNearestExisting(std::string path) {
    while (!path.empty()) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0)
            return st.st_dev;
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

std::string unescapedMountField(std::string_view field) {
    // /proc/self/mountinfo writes space, tab, newline and backslash as \ooo.
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 4 <= field.size()) {
            const auto octal = field.substr(i + 1, 3);
            if (octal.find_first_not_of("01234567") == std::string_view::npos) {
                out +=
                    static_cast<char>(((octal[0] - '0') << 6) | ((octal[1] - '0') << 3) | (octal[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool pathIsWithin(const std::string& path, const std::string& folder) {
    if (folder == "/")
        return true;
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// The mount point that holds `realFolder` (a path free of symbolic links) on `device`: the
// longest mount point above it in the mount table, or, when the table is unreadable or
// disagrees, the highest folder above it that is still on the same device.
std::string topDirectoryOf(const std::string& realFolder, dev_t device) {
    std::string best;
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        // Fields: mount id, parent id, major:minor, root, mount point, …
        std::string_view rest(line);
        for (int skip = 0; skip < 4 && !rest.empty(); ++skip) {
            const std::size_t space = rest.find(' ');
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
        const std::string_view field = rest.substr(0, rest.find(' '));
        const std::string mountPoint = unescapedMountField(field);
        if (!mountPoint.starts_with('/') || !pathIsWithin(realFolder, mountPoint))
            continue;
        if (mountPoint.size() >= best.size())
            best = mountPoint;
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
        return errnoFailure(errno);
    UniqueFd fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOTDIR || errno == ELOOP ? noUsableTrash() : errnoFailure(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return errnoFailure(errno);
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
        return errnoFailure(errno);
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
        return errnoFailure(errno);
    UniqueFd fd(::openat(trashFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOTDIR || errno == ELOOP ? noUsableTrash() : errnoFailure(errno);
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
            return errnoFailure(errno);
        const std::string infoName = candidate + std::string(kInfoSuffix);
        UniqueFd fd(
            ::openat(infoFd, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return errnoFailure(errno);
        }
        int error = writeAll(fd.get(), contents);
        if (error == 0 && ::fsync(fd.get()) != 0)
            error = errno;
        if (error == 0 && ::close(std::exchange(fd, UniqueFd()).get()) != 0)
            error = errno;
        if (error != 0) {
            ::unlinkat(infoFd, infoName.c_str(), 0);
            return errnoFailure(error);
        }
        return candidate;
    }
    return errnoFailure(EEXIST);
}

int moveWithoutReplacing(int fromFd, const std::string& from, int toFd, const std::string& to) {
    if (::renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: the name was checked free when it was reserved,
    // and the reserved .trashinfo keeps other trashing programs away from it.
    struct stat st {};
    if (::fstatat(toFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFd, from.c_str(), toFd, to.c_str()) == 0 ? 0 : errno;
}

ActionResult<QString> moveItem(const FreedesktopTrash::Settings& settings, const std::string& path) {
    if (!path.starts_with('/') || path.ends_with('/'))
        return FileActionError::unavailable();
    const auto slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    if (name.empty() || name == "." || name == "..")
        return FileActionError::unavailable();

    UniqueFd parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd.valid())
        return errnoFailure(errno);
    struct stat item {};
    if (::fstatat(parentFd.get(), name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        return errnoFailure(errno);

    std::string dataHome = settings.dataHome.toStdString();
    while (dataHome.size() > 1 && dataHome.ends_with('/')) dataHome.pop_back();
    const bool homeUsable = dataHome.starts_with('/');
    const std::string homeTrash = dataHome + "/Trash";

    TrashFolder trash;
    std::string originalPath;
    if (homeUsable && deviceOfNearestExisting(homeTrash) == item.st_dev) {
        if (const int error = makeFolders(homeTrash))
            return errnoFailure(error);
        trash.fd = UniqueFd(::open(homeTrash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!trash.fd.valid())
            return errnoFailure(errno);
        trash.path = homeTrash;
        originalPath = path;
    } else {
        char* resolved = ::realpath(parent.c_str(), nullptr);
        if (resolved == nullptr)
            return errnoFailure(errno);
        const std::string realParent(resolved);
        std::free(resolved);
        const std::string topdir = topDirectoryOf(realParent, item.st_dev);
        auto found = topDirectoryTrash(topdir, settings.uid);
        if (!found)
            return found.error();
        trash = std::move(found).value();
        // Paths in a top-directory Trash are relative to the top directory, so the volume can
        // be mounted elsewhere later.
        const std::string realItem = (realParent == "/" ? std::string() : realParent) + "/" + name;
        originalPath = realItem.substr(topdir == "/" ? 1 : topdir.size() + 1);
    }

    auto files = trashSubfolder(trash.fd.get(), "files");
    if (!files)
        return files.error();
    auto info = trashSubfolder(trash.fd.get(), "info");
    if (!info)
        return info.error();
    struct stat filesStat {};
    if (::fstat(files.value().get(), &filesStat) != 0)
        return errnoFailure(errno);
    if (filesStat.st_dev != item.st_dev)
        return errnoFailure(EXDEV);

    const std::string contents =
        "[Trash Info]\nPath=" + percentEncoded(originalPath) + "\nDeletionDate=" + deletionDateNow() + "\n";
    auto reserved = reserveInfo(files.value().get(), info.value().get(), name, contents);
    if (!reserved)
        return reserved.error();
    const std::string& trashName = reserved.value();

    if (const int error = moveWithoutReplacing(parentFd.get(), name, files.value().get(), trashName)) {
        const std::string infoName = trashName + std::string(kInfoSuffix);
        ::unlinkat(info.value().get(), infoName.c_str(), 0);
        return errnoFailure(error);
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

ActionResult<QString> FreedesktopTrash::moveToTrash(const QString& path) const {
    auto moved = moveItem(settings_, QFile::encodeName(path).toStdString());
    if (moved)
        return moved;
    if (moved.error().fileError())
        return moved.error();
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return ActionFailure(QStringLiteral("Could not move “") + name + QStringLiteral("” to Trash: ") +
                         moved.error().description() + QStringLiteral("."));
}
