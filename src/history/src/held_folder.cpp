/*
 * Low-level folder and file access for the history: it opens the history folder within its parent,
 * checks its type, owner and write bits, then reads, writes and removes entries relative to held
 * descriptors without following links. open_history_folder splits the path into a parent and a
 * name, optionally creates them, and reports absence, refusal and failure separately. Reads are
 * either capped in size or limited to the first four bytes, enough to recognize a zstd frame.
 * Removals recheck type and identity just before unlinking. write_new_at only creates files, and
 * removes one it could not finish. Failures come back as errno or as a returned errno value.
 */
#include "held_folder.h"

#include <dirent.h>
#include <fcntl.h>

#include <memory>

#include "plotmere/scan/path_text.h"
#include "plotmere/scan/scan.h"

namespace plotmere::history::detail {
namespace {

constexpr std::uint32_t kZstdMagic = 0xFD2FB528;  // little-endian, a frame's first four bytes

// "'<path>'" as text, for the refusal's sentence.
std::string quoted_text(std::string_view path) {
    std::string out = "'";
    out += scan::lossy_utf8(path);
    out += '\'';
    return out;
}

// Makes `path` and any missing parent a private folder unless it is there already (links
// followed: these are the user's own data folders). 0 or the errno.
int make_parents(const std::string& path) {
    // An empty path, "/" and "." count as present, as does one that mkdir makes or finds existing.
    if (path.empty() || path == "/" || path == "." || ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        return 0;
    }
    // Only a missing parent (ENOENT) is worth recursing on; any other error is final.
    if (errno != ENOENT) {
        return errno;
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ENOENT;
    }
    // Slashes before the last one are skipped: "/a//b" gives the parent "/a", and "/b" gives "/".
    const std::size_t end = path.find_last_not_of('/', slash);
    if (const int error =
            make_parents(end == std::string::npos ? std::string("/") : path.substr(0, end + 1))) {
        return error;
    }
    // With the parents now made, the folder itself is tried again.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

// Checks run in order, and the first one that fails names the reason. The stat is expected to
// describe the entry itself, not a link's target.
std::optional<std::string_view> unsafe_folder(const struct stat& info) {
    if (S_ISLNK(info.st_mode)) {
        return "is a symbolic link";
    }
    if (!S_ISDIR(info.st_mode)) {
        return "is not a folder";
    }
    if (info.st_uid != ::geteuid()) {
        return "belongs to another user";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "can be written by others";
    }
    return std::nullopt;
}

HeldFolder open_history_folder(const std::string& dir, bool make) {
    HeldFolder out;
    // A refusal means the folder exists but is not used. An error means the system call itself
    // failed.
    const auto refuse = [&](std::string_view why) {
        out.refused = "the history folder " + quoted_text(dir) + " " + std::string(why);
        return std::move(out);
    };
    const auto fail = [&](int error) {
        out.error = "Cannot read " + quoted_text(dir) + ": " + scan::os_error_text(error);
        return std::move(out);
    };
    // The folder's own name, and the parent it is opened in.
    std::string path = dir;
    // Trailing slashes are trimmed, but a lone "/" is kept.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    // "/home/u/hist/" gives the parent "/home/u" and the name "hist". A bare "hist" gives the
    // parent ".". "/x" gives the parent "/".
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string parent = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    if (slash == 0) {
        parent = "/";
    }
    if (name.empty() || name == "." || name == "..") {
        parent = path;  // opened as it is: "/" or a path ending in a dot names no entry to check
        name = ".";
    }
    // Only the parent chain is made here, following links; the folder itself is made below, inside
    // the held parent.
    if (make) {
        if (const int error = make_parents(parent)) {
            out.error =
                "cannot make the history folder " + quoted_text(dir) + ": " + scan::os_error_text(error);
            return out;
        }
    }
    const Descriptor parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent_fd.valid()) {
        // A missing parent means there is no history yet, which is not an error.
        if (errno == ENOENT) {
            out.absent = true;
            return out;
        }
        if (make) {
            out.error =
                "cannot make the history folder " + quoted_text(dir) + ": " + scan::os_error_text(errno);
            return out;
        }
        return fail(errno);
    }
    // An existing entry is fine here; whether it is acceptable is checked when it is opened.
    if (make && ::mkdirat(parent_fd.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        out.error = "cannot make the history folder " + quoted_text(dir) + ": " + scan::os_error_text(errno);
        return out;
    }
    struct stat info {};
    // Opening refuses links (ELOOP) and non-folders (ENOTDIR). The entry is then looked at without
    // following links, only to word the refusal.
    Descriptor fd = open_subfolder(parent_fd.get(), name, info);
    if (!fd.valid()) {
        const int error = errno;
        if (error == ENOENT) {
            out.absent = true;
            return out;
        }
        if (error == ELOOP || error == ENOTDIR) {
            struct stat seen {};
            if (::fstatat(parent_fd.get(), name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0) {
                // If the entry changed into an acceptable folder meanwhile, it is still refused as
                // not a folder.
                return refuse(unsafe_folder(seen).value_or("is not a folder"));
            }
            return refuse("is not a folder");
        }
        return fail(error);
    }
    // The checks use the opened descriptor's own stat, so the folder checked is the one held.
    if (const std::optional<std::string_view> why = unsafe_folder(info)) {
        return refuse(*why);
    }
    out.fd = std::move(fd);
    return out;
}

// Opens a child folder without following a link. If its stat fails, it closes the descriptor and
// restores errno so the caller sees the stat's error.
Descriptor open_subfolder(int parent, const std::string& name, struct stat& info) {
    Descriptor fd(
        ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.valid() && ::fstat(fd.get(), &info) != 0) {
        const int error = errno;
        fd.reset();
        errno = error;
    }
    return fd;
}

std::optional<std::vector<std::string>> names_in(int fd) {
    // A description of its own, so every listing starts at the first entry.
    Descriptor own(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!own.valid()) {
        return std::nullopt;
    }
    const std::unique_ptr<DIR, DirCloser> listing(::fdopendir(own.get()));
    if (!listing) {
        return std::nullopt;
    }
    // Released only once fdopendir succeeded; from then on, closedir closes it. On failure, `own`
    // still closes it.
    static_cast<void>(own.release());  // the stream closes it now
    std::vector<std::string> names;
    // Cleared first so that the end of the listing can be told apart from a readdir error.
    errno = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    if (errno != 0) {
        return std::nullopt;
    }
    return names;
}

// Reads a whole regular file up to `most` bytes. It fails with EINVAL for anything else and EFBIG
// when the file is larger. The identity is kept so that a later removal can check it is the same
// file.
std::optional<SmallFile> read_small_at(int folder, const std::string& name, std::size_t most) {
    const Descriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(info.st_size) > most) {
        errno = EFBIG;
        return std::nullopt;
    }
    SmallFile out;
    out.identity = identity_of(info);
    out.bytes.assign(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < out.bytes.size()) {
        const ssize_t got = ::read(fd.get(), out.bytes.data() + done, out.bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A zero read before the stat's size is reached means the file shrank while being read.
        if (got <= 0) {
            if (got == 0) {
                errno = EIO;  // shorter than its size said: changed while read
            }
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    return out;
}

// Reports the size and identity with the first four bytes classified. If opening or stat fails,
// only the error is set.
HeadRead read_head_at(int folder, const std::string& name) {
    HeadRead out;
    const Descriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
        out.error = errno;
        return out;
    }
    out.identity = identity_of(info);
    out.bytes = static_cast<std::uint64_t>(info.st_size);
    if (!S_ISREG(info.st_mode)) {
        out.head = Head::other;
        return out;
    }
    unsigned char head[4] = {};
    std::size_t done = 0;
    while (done < sizeof head) {
        const ssize_t got = ::read(fd.get(), head + done, sizeof head - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            out.error = errno;
            return out;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    // Assembled little-endian, so the comparison holds on any host byte order.
    const std::uint32_t magic =
        static_cast<std::uint32_t>(head[0]) | static_cast<std::uint32_t>(head[1]) << 8 |
        static_cast<std::uint32_t>(head[2]) << 16 | static_cast<std::uint32_t>(head[3]) << 24;
    // No bytes means empty; fewer than four, or any other first four, mean other.
    out.head = done == 0                                    ? Head::empty
               : done == sizeof head && magic == kZstdMagic ? Head::zstd
                                                            : Head::other;
    return out;
}

// ESTALE when the entry is no longer a regular file with the identity recorded earlier, so a
// replaced file is left in place.
int remove_file_at(int folder, const std::string& name, Identity identity) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (!S_ISREG(info.st_mode) || identity_of(info) != identity) {
        return ESTALE;
    }
    return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
}

// Same check for a folder; AT_REMOVEDIR fails on a folder that is not empty.
int remove_folder_at(int parent, const std::string& name, Identity identity) {
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (!S_ISDIR(info.st_mode) || identity_of(info) != identity) {
        return ESTALE;
    }
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

// O_EXCL never overwrites or follows a link; the file is created private, mode 0600.
int write_new_at(int folder, const std::string& name, std::string_view bytes) {
    Descriptor fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        return errno;
    }
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes is treated as EIO so the loop cannot spin.
        if (wrote <= 0) {
            error = wrote < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    // A close error counts only when the writes succeeded, so the first error wins.
    if (const int closed = fd.close(); error == 0) {
        error = closed;
    }
    // A file that could not be written whole is removed; whether the removal succeeds is not
    // checked.
    if (error != 0) {
        ::unlinkat(folder, name.c_str(), 0);
    }
    return error;
}

}  // namespace plotmere::history::detail
