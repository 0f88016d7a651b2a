// Totals against du, and the parallel scan against a one-thread scan.

#include <gtest/gtest.h>

#include <cstdio>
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
    EXPECT_EQ(report.root.total_blocks(), du("-s -x -B512 '" + tree.root() + "'"));
    EXPECT_EQ(report.root.total_bytes(), du("-s -x -b -l '" + tree.root() + "'"));
    EXPECT_EQ(report.root.included_bytes(), report.root.total_bytes());
    EXPECT_EQ(report.root.included_blocks(), report.root.total_blocks());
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

}  // namespace
}  // namespace plotmere::scan
