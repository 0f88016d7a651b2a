#include "output_target.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace plotmere::scanfile::detail {
namespace {

// The kernel follows at most 40 links in one path; so do we.
constexpr int kMostLinks = 40;
// How often a wait for a FIFO's reader looks at the control.
constexpr int kWaitMilliseconds = 100;
// Hidden names tried before giving up: each is random, so a clash is already unlikely.
constexpr int kNameAttempts = 100;

std::string error_text(int error) {
    return scan::os_error_text(error);
}

// "a/b/" for "a/b/c", "" for "c", "/" for "/c".
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Links in /proc name descriptors ("pipe:[123]", a deleted file), not paths to follow by hand.
bool on_procfs(const std::string& folder) {
    struct statfs fs {};
    return ::statfs(folder.empty() ? "." : folder.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Where the links at the end of `path` lead: the first entry that is no link, or the missing
// entry a dangling link names. Nothing when a link is a descriptor under /proc; the error's
// number when a step cannot be looked at.
std::variant<std::optional<std::string>, int> resolve_links(std::string path) {
    std::vector<char> buffer(PATH_MAX);
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                return std::optional<std::string>(path);
            }
            return errno;
        }
        if (!S_ISLNK(st.st_mode)) {
            return std::optional<std::string>(path);
        }
        if (hops == kMostLinks) {
            return ELOOP;
        }
        const std::string folder = folder_of(path);
        if (on_procfs(folder)) {
            return std::optional<std::string>();
        }
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return errno;
        }
        if (static_cast<std::size_t>(length) == buffer.size()) {
            return ENAMETOOLONG;
        }
        const std::string link(buffer.data(), static_cast<std::size_t>(length));
        path = !link.empty() && link[0] == '/' ? link : folder + link;
    }
}

// ".NAME.XXXXXX", six random letters and digits.
std::string hidden_name(const std::string& base) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        auto seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (unsigned char& byte : random) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            byte = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string name = "." + base + ".";
    for (const unsigned char byte : random) {
        name += kLetters[byte % (sizeof kLetters - 1)];
    }
    return name;
}

// Gives the unnamed file `fd` the name `path`: 0, or the error's number.
int link_unnamed(int fd, const std::string& path) {
    char own[40];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, own, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    const int error = errno;
    // Without /proc the descriptor itself can be linked, by a process allowed to.
    if (error == ENOENT && ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    return error;
}

std::variant<OutputFd, std::string> connect_socket(const std::string& path) {
    // A path too long for a socket address is reached through a descriptor of the socket file.
    OutputFd file;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    } else {
        file = OutputFd(::open(path.c_str(), O_PATH | O_CLOEXEC));
        if (file.get() < 0) {
            return error_text(errno);
        }
        std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d", file.get());
    }
    int error = 0;
    for (const int type : {SOCK_STREAM, SOCK_SEQPACKET}) {
        OutputFd connection(::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (connection.get() < 0) {
            return error_text(errno);
        }
        if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
            errno == EINPROGRESS) {
            return connection;
        }
        error = errno;
        if (error != EPROTOTYPE) {
            break;
        }
    }
    return error_text(error);
}

// Keeps a closed pipe or socket from ending the process while this thread writes to it: the
// signal is held back, and one it caused is taken off the thread before it is let through
// again. The write itself fails with EPIPE, which is reported.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        held_ = pthread_sigmask(SIG_BLOCK, &pipe_, &previous_) == 0;
    }
    ~PipeSignalHeld() {
        if (!held_) {
            return;
        }
        sigset_t pending;
        if (!was_pending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            static_cast<void>(sigtimedwait(&pipe_, nullptr, &now));
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_{};
    sigset_t previous_{};
    bool was_pending_ = false;
    bool held_ = false;
};

}  // namespace

std::variant<OutputPlan, std::string> plan_output(const std::string& target) {
    if (target.empty()) {
        return std::string("no file name given");
    }
    if (target.back() == '/') {
        return std::string("the file name names a folder");
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            return error_text(errno);
        }
        // Nothing there, or a link to nothing: the new file goes where the links lead.
        auto resolved = resolve_links(target);
        if (const int* error = std::get_if<int>(&resolved)) {
            return error_text(*error);
        }
        const std::optional<std::string>& path = std::get<std::optional<std::string>>(resolved);
        if (!path) {
            return error_text(ENOENT);
        }
        if (base_of(*path).empty()) {
            return std::string("the file name names a folder");
        }
        return OutputPlan{OutputPlan::Way::Create, *path};
    }
    if (S_ISDIR(st.st_mode)) {
        return error_text(EISDIR);
    }
    const OutputPlan through{OutputPlan::Way::WriteThrough, target, st.st_mode & S_IFMT};
    if (!S_ISREG(st.st_mode)) {
        return through;
    }
    // A regular file, maybe behind links: the file they lead to is the one replaced. Behind a
    // descriptor under /proc (/dev/stdout redirected to a file), it is written where it is.
    const auto resolved = resolve_links(target);
    const auto* path = std::get_if<std::optional<std::string>>(&resolved);
    struct stat found {};
    if (path == nullptr || !*path || ::lstat((*path)->c_str(), &found) != 0 || !S_ISREG(found.st_mode) ||
        found.st_dev != st.st_dev || found.st_ino != st.st_ino) {
        return through;
    }
    return OutputPlan{OutputPlan::Way::Replace, **path, st.st_mode & 07777, st.st_uid, st.st_gid};
}

std::variant<OutputFd, std::string> open_write_through(const OutputPlan& plan,
                                                       const scan::ScanControl& control) {
    if (S_ISSOCK(plan.mode)) {
        return connect_socket(plan.path);
    }
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (S_ISREG(plan.mode) ? O_TRUNC : 0);
    for (;;) {
        const int fd = ::open(plan.path.c_str(), flags);
        if (fd >= 0) {
            return OutputFd(fd);
        }
        if (errno == EINTR) {
            continue;
        }
        // A FIFO without a reader: waited for, as a shell's redirection waits, until the export
        // is cancelled.
        if (errno != ENXIO || !S_ISFIFO(plan.mode)) {
            return error_text(errno);
        }
        if (control.is_cancelled()) {
            return std::string("export cancelled");
        }
        ::poll(nullptr, 0, kWaitMilliseconds);
    }
}

std::variant<TemporaryFile, std::string> TemporaryFile::open(const std::string& folder,
                                                             const std::string& base, bool unnamed) {
    TemporaryFile file;
    file.folder_ = folder;
    file.base_ = base;
    if (unnamed) {
        const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd_ = OutputFd(fd);
            return file;
        }
        // Not every file system has unnamed files: a hidden named one then.
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = folder + hidden_name(base);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd_ = OutputFd(fd);
            file.hidden_ = std::move(name);
            return file;
        }
        if (errno != EEXIST) {
            return error_text(errno);
        }
    }
    return error_text(EEXIST);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      folder_(std::move(other.folder_)),
      base_(std::move(other.base_)),
      hidden_(std::exchange(other.hidden_, std::string())),
      placed_(other.placed_) {}

TemporaryFile::~TemporaryFile() {
    if (!placed_ && !hidden_.empty()) {
        ::unlink(hidden_.c_str());
    }
}

void TemporaryFile::take_over(const OutputPlan& plan) const {
    struct stat own {};
    if (::fstat(fd_.get(), &own) == 0 && (own.st_uid != plan.owner || own.st_gid != plan.group)) {
        // Another owner only for a privileged process; the group where we belong to it.
        if (::fchown(fd_.get(), plan.owner, plan.group) != 0) {
            static_cast<void>(::fchown(fd_.get(), static_cast<uid_t>(-1), plan.group));
        }
    }
    // After the owner: a change of owner clears the set-ID bits.
    static_cast<void>(::fchmod(fd_.get(), plan.mode & 07777));
}

std::optional<std::string> TemporaryFile::place(const std::string& path, bool replace) {
    if (::fsync(fd_.get()) != 0) {
        return error_text(errno);
    }
    if (unnamed()) {
        if (!replace) {
            const int error = link_unnamed(fd_.get(), path);
            if (error == 0) {
                placed_ = true;
                const int closed = fd_.close();
                return closed == 0 ? std::nullopt : std::optional<std::string>(error_text(closed));
            }
            // Something took the name meanwhile: only a regular file is replaced.
            struct stat st {};
            if (error != EEXIST || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                return error_text(error);
            }
        }
        // Renamed over the old file from a name of its own, so readers see the old file or the
        // new one, never neither.
        for (int attempt = 0; attempt < kNameAttempts && hidden_.empty(); ++attempt) {
            std::string name = folder_ + hidden_name(base_);
            const int error = link_unnamed(fd_.get(), name);
            if (error == 0) {
                hidden_ = std::move(name);
            } else if (error != EEXIST) {
                return error_text(error);
            }
        }
        if (hidden_.empty()) {
            return error_text(EEXIST);
        }
    }
    if (::rename(hidden_.c_str(), path.c_str()) != 0) {
        return error_text(errno);
    }
    placed_ = true;
    const int closed = fd_.close();
    return closed == 0 ? std::nullopt : std::optional<std::string>(error_text(closed));
}

std::optional<std::string> write_export_to(const std::string& target, scan::Node root,
                                           const ExportOptions& options, const scan::ScanControl& control,
                                           bool unnamed_temporary) {
    if (!root.is_dir()) {
        // Checked before anything at the path is touched or opened.
        return std::string(kRootNotAFolder);
    }
    auto planned = plan_output(target);
    if (const std::string* error = std::get_if<std::string>(&planned)) {
        return *error;
    }
    const OutputPlan& plan = std::get<OutputPlan>(planned);
    if (plan.way == OutputPlan::Way::WriteThrough) {
        auto opened = open_write_through(plan, control);
        if (const std::string* error = std::get_if<std::string>(&opened)) {
            return *error;
        }
        OutputFd& fd = std::get<OutputFd>(opened);
        std::optional<std::string> error;
        {
            const PipeSignalHeld held;
            error = write_export(fd.get(), root, options, control);
        }
        if (!error && S_ISREG(plan.mode) && ::fsync(fd.get()) != 0) {
            error = error_text(errno);
        }
        const int closed = fd.close();
        if (!error && closed != 0) {
            error = error_text(closed);
        }
        return error;
    }
    auto opened = TemporaryFile::open(folder_of(plan.path), base_of(plan.path), unnamed_temporary);
    if (const std::string* error = std::get_if<std::string>(&opened)) {
        return *error;
    }
    TemporaryFile& file = std::get<TemporaryFile>(opened);
    if (plan.way == OutputPlan::Way::Replace) {
        file.take_over(plan);
    }
    if (std::optional<std::string> error = write_export(file.fd(), root, options, control)) {
        return error;
    }
    return file.place(plan.path, plan.way == OutputPlan::Way::Replace);
}

}  // namespace plotmere::scanfile::detail
