// Trees the system itself struggles with: deeper than PATH_MAX, with few descriptors to spare.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "plotmere/scan/scan.h"
#include "scan_test_support.h"
#include "temp_tree.h"

namespace plotmere::scan {
namespace {

using plotmere::testing::TempTree;

constexpr int kDepth = 5000;

// A chain root/d/d/.../d (kDepth folders) with one 100-byte file at the bottom, built and
// removed through descriptors: its paths are far longer than PATH_MAX. It lives in memory
// (/dev/shm) when it can: removing thousands of folders one by one is slow on some disks.
class DeepChain {
public:
    DeepChain() {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string templ = std::string(base) + "/plotmere-deep-XXXXXX";
            if (::mkdtemp(templ.data())) {
                root_ = templ;
                break;
            }
        }
        int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < kDepth && fd >= 0; ++i) {
            ::mkdirat(fd, "d", 0755);
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        if (fd >= 0) {
            const int file = ::openat(fd, "leaf", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (file >= 0) {
                built_ = ::write(file, std::string(100, 'x').data(), 100) == 100;
                ::close(file);
            }
            ::close(fd);
        }
    }
    ~DeepChain() {
        int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int levels = 0;
        for (int next; fd >= 0 && (next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0;
             ++levels) {
            ::close(fd);
            fd = next;
        }
        if (fd < 0)
            return;
        ::unlinkat(fd, "leaf", 0);
        for (; levels > 0; --levels) {
            const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = up;
            if (fd < 0)
                return;
            ::unlinkat(fd, "d", AT_REMOVEDIR);
        }
        ::close(fd);
        ::rmdir(root_.c_str());
    }
    bool built() const { return built_; }
    const std::string& root() const { return root_; }

private:
    std::string root_;
    bool built_ = false;
};

int open_descriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) ++count;
        ::closedir(dir);
    }
    return count;
}

TEST(ScanStress, TreeDeeperThanPathMaxWithFewDescriptors) {
    DeepChain chain;
    ASSERT_TRUE(chain.built());
    ASSERT_GT(kDepth * 2, PATH_MAX);

    // Allow only a few dozen descriptors beyond those already open: the scan must not hold
    // one per level.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    struct rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(open_descriptors() + 100);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    ScanResult result = scan_tree(chain.root(), {}, ScanControl());
    ::setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_TRUE(std::holds_alternative<ScanReport>(result));
    const ScanReport& report = std::get<ScanReport>(result);
    for (const ScanIssue& issue : report.issues) ADD_FAILURE() << issue.message;
    EXPECT_EQ(report.entries, static_cast<std::uint64_t>(kDepth + 2));
    EXPECT_TRUE(report.root().complete());
    Node node = report.root();
    int depth = 0;
    while (!node.children().empty()) {
        node = node.children()[0];
        ++depth;
    }
    EXPECT_EQ(depth, kDepth + 1);
    EXPECT_EQ(node.name(), "leaf");
    EXPECT_EQ(node.total_bytes(), 100u);
    EXPECT_GT(report.root().total_bytes(), 100u + kDepth);

    // The same tree with one worker.
    ScanOptions one;
    one.threads = 1;
    const ScanReport single = test::scan_ok(chain.root(), one);
    EXPECT_EQ(test::dump(single), test::dump(report));
}

TEST(ScanStress, WideFolderIsMeasuredCompletely) {
    TempTree tree;
    tree.mkdir("wide");
    for (int i = 0; i < 5000; ++i) tree.file("wide/" + std::to_string(i), static_cast<std::size_t>(i % 7));
    const ScanReport report = test::scan_ok(tree.root());
    ASSERT_EQ(report.root().children().size(), 1u);
    const Node wide = report.root().children()[0];
    ASSERT_EQ(wide.children().size(), 5000u);
    std::uint64_t bytes = wide.own_bytes();
    for (int i = 0; i < 5000; ++i) bytes += static_cast<std::uint64_t>(i % 7);
    EXPECT_EQ(wide.total_bytes(), bytes);
    EXPECT_EQ(report.entries, 5002u);
}

}  // namespace
}  // namespace plotmere::scan
