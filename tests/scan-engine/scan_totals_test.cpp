// Totals against du, and the parallel scan against a one-thread scan.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "plotmere/scan/scan.h"
#include "scan_test_support.h"
#include "temp_tree.h"

namespace plotmere::scan {
namespace {

using plotmere::testing::TempTree;
using test::scan_ok;

// The first number du prints for `args` (du reports one line: "N<TAB>path").
std::uint64_t du(const std::string& args) {
    std::FILE* pipe = ::popen(("du " + args + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return 0;
    unsigned long long value = 0;
    const int read = std::fscanf(pipe, "%llu", &value);
    ::pclose(pipe);
    return read == 1 ? value : 0;
}

// Hard links inside and across folders, symbolic links (dangling too), sparse and empty
// files, empty folders, non-UTF-8 names and some width.
void make_mixed_tree(TempTree& tree) {
    tree.mkdir("a");
    tree.mkdir("a/empty");
    tree.mkdir("b");
    tree.mkdir("b/c");
    tree.mkdir("b/c/d");
    tree.file("a/big", 123457);
    tree.hardlink("a/big", "a/big-again");
    tree.hardlink("a/big", "b/c/d/big-elsewhere");
    tree.file("b/small", 3);
    tree.hardlink("b/small", "b/c/small-link");
    tree.sparse("b/sparse", 50 * 1024 * 1024);
    tree.file("b/empty-file", 0);
    tree.symlink("../a/big", "b/to-big");
    tree.symlink("nowhere/at/all", "b/dangling");
    tree.file("name-\xFF\xFE", 17);
    for (int i = 0; i < 300; ++i) {
        tree.file("b/c/d/f" + std::to_string(i), static_cast<std::size_t>(i * 37));
    }
}

TEST(ScanTotals, MatchDuForBothMeasures) {
    TempTree tree;
    make_mixed_tree(tree);
    const ScanReport report = scan_ok(tree.root());
    EXPECT_TRUE(report.issues.empty());
    EXPECT_EQ(report.root().total_blocks(), du("-s -x -B512 '" + tree.root() + "'"));
    EXPECT_EQ(report.root().total_bytes(), du("-s -x -b -l '" + tree.root() + "'"));
    EXPECT_EQ(report.root().included_bytes(), report.root().total_bytes());
    EXPECT_EQ(report.root().included_blocks(), report.root().total_blocks());
    EXPECT_EQ(report.entries, 316u);
}

TEST(ScanTotals, ParallelAndOneThreadScansGiveTheSameTree) {
    TempTree tree;
    make_mixed_tree(tree);
    for (int d = 0; d < 12; ++d) {
        const std::string dir = "w" + std::to_string(d);
        tree.mkdir(dir);
        for (int s = 0; s < 4; ++s) {
            tree.mkdir(dir + "/s" + std::to_string(s));
            for (int f = 0; f < 25; ++f)
                tree.file(dir + "/s" + std::to_string(s) + "/" + std::to_string(f), 100);
        }
        tree.hardlink("a/big", dir + "/link");
    }
    for (const bool mark : {false, true}) {
        ScanOptions one;
        one.threads = 1;
        one.mark_ignored = mark;
        ScanOptions many;
        many.threads = 4;
        many.mark_ignored = mark;
        const std::string single = test::dump(scan_ok(tree.root(), one));
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(test::dump(scan_ok(tree.root(), many)), single);
        }
    }
}

// A folder mounted inside itself (same file system, so no mount boundary stops the walk) is
// its own ancestor: it is not descended, one issue names it, and it counts as nothing, as in du.
TEST(ScanTotals, FolderBoundInsideItselfIsAnIssueAndCountsOnce) {
    struct Case {
        const char* label;
        std::string source;  // mounted on `target`; both relative to the root
        std::string target;
    };
    std::string deep;  // beyond 64 levels the walk runs on one thread
    for (int level = 0; level < 66; ++level) deep += level ? "/d" : "d";
    const Case cases[] = {
        {"root_in_child", "", "sub"},
        {"ancestor_two_levels_up", "a", "a/b/c"},
        {"beyond_64_levels", deep, deep + "/d/loop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        make_mixed_tree(tree);
        tree.mkdir("sub");
        tree.mkdir("a/b");
        tree.mkdir("a/b/c");
        tree.file("a/b/f", 2000);
        for (std::size_t at = deep.find('/'); at != std::string::npos; at = deep.find('/', at + 1)) {
            tree.mkdir(deep.substr(0, at));
        }
        tree.mkdir(deep);
        tree.mkdir(deep + "/d");
        tree.mkdir(deep + "/d/loop");
        tree.file(deep + "/d/g", 3000);
        const std::string target = tree.path(c.target);
        if (::mount(tree.path(c.source).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            GTEST_SKIP() << "cannot bind-mount here (needs root and mount rights)";
        }
        struct Unmount {
            std::string path;
            ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
        } unmount{target};

        ScanOptions options;
        options.stop_at_mounts = true;  // as the session scans: a bind mount keeps the device
        const ScanReport report = scan_ok(tree.root(), options);
        ASSERT_EQ(report.issues.size(), 1u);
        EXPECT_EQ(report.issues[0].path, target);
        EXPECT_EQ(report.issues[0].message, "File system loop detected");
        const std::optional<Node> loop = test::find(report.root(), c.target);
        ASSERT_TRUE(loop);
        EXPECT_EQ(loop->entry_type(), EntryType::Dir);
        EXPECT_TRUE(loop->children().empty());
        EXPECT_FALSE(loop->complete());
        EXPECT_EQ(report.root().total_blocks(), du("-s -x -B512 '" + tree.root() + "'"));
        EXPECT_EQ(report.root().total_bytes(), du("-s -x -b -l '" + tree.root() + "'"));
    }
}

// A folder in memory (/dev/shm): tmpfs takes sparse files of any length up to 2^63 - 1 bytes,
// where most disk file systems stop at a few TiB.
class MemoryFolder {
public:
    MemoryFolder() {
        std::string templ = "/dev/shm/plotmere-sizes-XXXXXX";
        if (::mkdtemp(templ.data())) {
            root_ = templ;
        }
    }
    ~MemoryFolder() {
        if (!root_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
    }
    const std::string& root() const { return root_; }
    bool sparse(const std::string& name, off_t length) const {
        const int fd = ::open((root_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && ::ftruncate(fd, length) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }

private:
    std::string root_;
};

TEST(ScanTotals, SumsStopAtTheLargestSizeInsteadOfWrapping) {
    MemoryFolder folder;
    if (folder.root().empty()) {
        GTEST_SKIP() << "no /dev/shm to hold sparse files of 8 EiB";
    }
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    constexpr off_t kEightEiB = std::numeric_limits<off_t>::max();  // 2^63 - 1
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_TRUE(folder.sparse(name, kEightEiB)) << name;
    }
    for (const bool mark : {false, true}) {
        ScanOptions options;
        options.mark_ignored = mark;
        const ScanReport report = scan_ok(folder.root(), options);
        ASSERT_EQ(report.root().children().size(), 3u);
        for (const Node& child : report.root().children()) {
            EXPECT_EQ(child.total_bytes(), static_cast<std::uint64_t>(kEightEiB));
        }
        EXPECT_EQ(report.root().total_bytes(), kLargest);
        EXPECT_EQ(report.root().included_bytes(), kLargest);
        EXPECT_EQ(report.root().size(true), kLargest);
    }
}

}  // namespace
}  // namespace plotmere::scan
