// Where an export goes: a regular file is replaced whole keeping its mode and owner, a link is
// followed and kept, anything else is written through and never replaced, and a file being
// written never shows under a name of its own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <variant>

#include "output_target.h"
#include "plotmere/scan/tree_builder.h"
#include "plotmere/scanfile/export_writer.h"
#include "scanfile_test_support.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

// A folder with two files: three entries.
scan::Tree small_tree() {
    scan::TreeBuilder builder;
    const scan::MutableNode root = builder.add_root("/srv/data");
    root.set_entry_type(scan::EntryType::Dir);
    const std::vector<std::string_view> names = {"a", "b"};
    const scan::MutableChildren kids = builder.add_children(root, names);
    kids[0].set_own_size(10, 8);
    kids[1].set_own_size(20, 8);
    root.set_totals(30, 16, 30, 16);
    return std::move(builder).finish();
}

// One folder of `count` files, for an export that takes a while to write.
scan::Tree wide_tree(std::size_t count) {
    scan::TreeBuilder builder;
    const scan::MutableNode root = builder.add_root("/srv/wide");
    root.set_entry_type(scan::EntryType::Dir);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        names.push_back("file-with-a-longish-name-" + std::to_string(1000000 + i));
    }
    const std::vector<std::string_view> views(names.begin(), names.end());
    const scan::MutableChildren kids = builder.add_children(root, views);
    for (std::size_t i = 0; i < count; ++i) {
        kids[i].set_own_size(i, 8);
    }
    return std::move(builder).finish();
}

std::optional<std::string> export_to(const std::string& target, bool unnamed,
                                     const scan::ScanControl& control = scan::ScanControl()) {
    static const scan::Tree tree = small_tree();
    return scanfile::detail::write_export_to(target, tree.root(), scanfile::ExportOptions(), control,
                                             unnamed);
}

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

struct stat lstat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::uint64_t entries_in(const std::string& path) {
    const scanfile::LoadResult result = scanfile::read_export_file(path, scan::ScanControl());
    return std::holds_alternative<scanfile::LoadedScan>(result) ? loaded(result).entries : 0;
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

TEST(ExportOutput, ARegularFileIsReplacedWholeAndALinkIsFollowedAndKept) {
    const bool root = ::geteuid() == 0;
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "hidden temporary");
        TempTree tree;
        tree.mkdir("real");
        tree.file("private.json", 5);
        tree.chmod("private.json", 0600);
        if (root) {
            ASSERT_EQ(::chown(tree.path("private.json").c_str(), 4321, 4322), 0);
        }
        tree.file("real/target.json", 5);
        tree.chmod("real/target.json", 0640);
        tree.symlink("real/target.json", "link.json");
        tree.symlink("real/later.json", "dangling.json");
        const ino_t old_inode = lstat_of(tree.path("private.json")).st_ino;

        // Table: the path written, the file that must hold the export, its mode afterwards.
        struct Case {
            const char* target;
            const char* holder;
            mode_t mode;
        };
        const Case cases[] = {
            {"new.json", "new.json", new_file_mode()},
            {"private.json", "private.json", 0600},
            {"link.json", "real/target.json", 0640},
            {"dangling.json", "real/later.json", new_file_mode()},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.target);
            EXPECT_FALSE(export_to(tree.path(c.target), unnamed));
            const struct stat st = lstat_of(tree.path(c.holder));
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(entries_in(tree.path(c.holder)), 3u);
        }
        EXPECT_NE(lstat_of(tree.path("private.json")).st_ino, old_inode) << "replaced, not rewritten";
        if (root) {
            EXPECT_EQ(lstat_of(tree.path("private.json")).st_uid, 4321u);
            EXPECT_EQ(lstat_of(tree.path("private.json")).st_gid, 4322u);
        }
        for (const char* link : {"link.json", "dangling.json"}) {
            EXPECT_TRUE(S_ISLNK(lstat_of(tree.path(link)).st_mode)) << link;
        }
        EXPECT_EQ(std::filesystem::read_symlink(tree.path("link.json")), "real/target.json");

        // A folder is no file to write: refused, untouched.
        tree.mkdir("folder");
        const auto error = export_to(tree.path("folder"), unnamed);
        ASSERT_TRUE(error);
        EXPECT_NE(error->find("Is a directory"), std::string::npos) << *error;
        EXPECT_TRUE(names_in(tree.path("folder")).empty());

        // No temporary file left behind anywhere.
        EXPECT_EQ(names_in(tree.root()), (std::set<std::string>{"dangling.json", "folder", "link.json",
                                                                "new.json", "private.json", "real"}));
        EXPECT_EQ(names_in(tree.path("real")), (std::set<std::string>{"later.json", "target.json"}));
    }
}

TEST(ExportOutput, AFileBeingWrittenHasNoNameUntilItIsComplete) {
    // A process killed while writing leaves nothing: the folder never shows a name of the file
    // being written, neither for a new file nor while one is being replaced.
    const scan::Tree tree = wide_tree(100000);
    TempTree folder;
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replacing" : "new");
        const std::string target = folder.path("scan.json");
        if (replace) {
            writeBytes(target, "old");
        }
        std::atomic<bool> done{false};
        std::set<std::string> seen;
        std::thread watcher([&] {
            while (!done.load()) {
                for (const std::string& name : names_in(folder.root())) {
                    seen.insert(name);
                }
            }
        });
        EXPECT_FALSE(
            scanfile::write_export_file(target, tree.root(), scanfile::ExportOptions(), scan::ScanControl()));
        done = true;
        watcher.join();
        seen.erase("scan.json");
        // Replacing links the complete file under a hidden name for one rename: a watcher may
        // catch that instant, never a file still being written (the export takes far longer).
        EXPECT_LE(seen.size(), replace ? 1u : 0u) << (seen.empty() ? "" : *seen.begin());
        EXPECT_EQ(names_in(folder.root()), std::set<std::string>{"scan.json"});
        EXPECT_EQ(entries_in(target), 100001u);
    }
}

// Reads everything written to `fd` until its end, on a thread of its own.
class Drain {
public:
    explicit Drain(std::function<int()> open, std::size_t stop_after = SIZE_MAX)
        : thread_([this, open = std::move(open), stop_after] {
              const int fd = open();
              char buffer[65536];
              ssize_t n = 0;
              while (fd >= 0 && text_.size() < stop_after && (n = ::read(fd, buffer, sizeof buffer)) > 0) {
                  text_.append(buffer, static_cast<std::size_t>(n));
              }
              if (fd >= 0) {
                  ::close(fd);
              }
          }) {}
    ~Drain() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    const std::string& text() {
        thread_.join();
        return text_;
    }

private:
    std::string text_;
    std::thread thread_;
};

TEST(ExportOutput, AnythingButARegularFileIsWrittenThroughAndStays) {
    TempTree tree;
    const std::string fifo = tree.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    // A FIFO with a reader gets the whole export and stays a FIFO.
    {
        Drain reader([&] { return ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC); });
        EXPECT_FALSE(export_to(fifo, true));
        EXPECT_EQ(loaded(read_text(reader.text())).entries, 3u);
        EXPECT_TRUE(S_ISFIFO(lstat_of(fifo).st_mode));
    }
    // Through a link to it, likewise; the link stays.
    tree.symlink("fifo", "fifo-link");
    {
        Drain reader([&] { return ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC); });
        EXPECT_FALSE(export_to(tree.path("fifo-link"), true));
        EXPECT_EQ(loaded(read_text(reader.text())).entries, 3u);
        EXPECT_TRUE(S_ISLNK(lstat_of(tree.path("fifo-link")).st_mode));
    }
    // A reader that goes away early is a write error, not the end of the process.
    {
        const scan::Tree wide = wide_tree(50000);
        Drain reader([&] { return ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC); }, 1);
        const auto error =
            scanfile::write_export_file(fifo, wide.root(), scanfile::ExportOptions(), scan::ScanControl());
        ASSERT_TRUE(error);
        EXPECT_NE(error->find("Broken pipe"), std::string::npos) << *error;
    }
    // No reader at all: waited for until cancelled.
    {
        const scan::ScanControl control;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            control.cancel();
        });
        const auto error = export_to(fifo, true, control);
        canceller.join();
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, "export cancelled");
        EXPECT_TRUE(S_ISFIFO(lstat_of(fifo).st_mode));
    }
    // A socket is connected to.
    const std::string socket_path = tree.path("socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    {
        Drain reader([&] { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); });
        EXPECT_FALSE(export_to(socket_path, true));
        EXPECT_EQ(loaded(read_text(reader.text())).entries, 3u);
        EXPECT_TRUE(S_ISSOCK(lstat_of(socket_path).st_mode));
    }
    ::close(listener);
    // A descriptor under /proc (what /dev/stdout is): a pipe, and a regular file written where
    // it is rather than replaced.
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    {
        Drain reader([&] { return pipe_ends[0]; });
        EXPECT_FALSE(export_to("/proc/self/fd/" + std::to_string(pipe_ends[1]), true));
        ::close(pipe_ends[1]);
        EXPECT_EQ(loaded(read_text(reader.text())).entries, 3u);
    }
    tree.file("held.json", 100000);
    const int held = ::open(tree.path("held.json").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(export_to("/proc/self/fd/" + std::to_string(held), true));
    struct stat through {};
    ASSERT_EQ(::fstat(held, &through), 0);
    EXPECT_EQ(through.st_ino, lstat_of(tree.path("held.json")).st_ino) << "the same file, written through";
    EXPECT_EQ(entries_in(tree.path("held.json")), 3u);
    ::close(held);
    EXPECT_EQ(names_in(tree.root()), (std::set<std::string>{"fifo", "fifo-link", "held.json", "socket"}));
}

TEST(ExportOutput, ADeviceIsWrittenThroughAndAFullOneIsAnError) {
    TempTree tree;
    // As root, copies of the null and full devices in the temporary folder: a fault here must
    // not replace the system's own. Otherwise the system's, which cannot be replaced then.
    std::string null_device = "/dev/null";
    std::string full_device = "/dev/full";
    if (::geteuid() == 0) {
        null_device = tree.path("null");
        full_device = tree.path("full");
        if (::mknod(null_device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0 ||
            ::mknod(full_device.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
            GTEST_SKIP() << "cannot make device nodes here";
        }
    } else if (::access(full_device.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    EXPECT_FALSE(export_to(null_device, true));
    const auto error = export_to(full_device, true);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("No space left on device"), std::string::npos) << *error;
    for (const std::string& device : {null_device, full_device}) {
        EXPECT_TRUE(S_ISCHR(lstat_of(device).st_mode)) << device;
    }
}

}  // namespace
}  // namespace plotmere::testing
