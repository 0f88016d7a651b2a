// Ignore files while scanning: skip_ignored drops entries, mark_ignored keeps and marks them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "plotmere/scan/scan.h"
#include "scan_test_support.h"
#include "temp_tree.h"

namespace plotmere::scan {
namespace {

using plotmere::testing::TempTree;
using test::find;
using test::scan_ok;

std::vector<std::string> names(std::optional<Node> node) {
    std::vector<std::string> out;
    if (node) {
        for (const Node& child : node->children()) out.emplace_back(child.name());
    }
    return out;
}

// A git work tree with rules at two levels and a .ignore beside the .gitignore.
void make_repository(TempTree& tree) {
    tree.mkdir(".git");
    tree.file(".gitignore", 0);
    {
        std::FILE* f = std::fopen(tree.path(".gitignore").c_str(), "w");
        std::fputs("# build output\n*.log\nbuild/\n!keep.log\n!secret.txt\n", f);
        std::fclose(f);
        f = std::fopen(tree.path(".ignore").c_str(), "w");
        std::fputs("secret*\n", f);
        std::fclose(f);
    }
    tree.file("a.log", 10);
    tree.file("keep.log", 20);
    tree.mkdir("build");
    tree.file("build/out.o", 300);
    tree.file("secret.txt", 40);
    tree.file("normal", 50);
    tree.mkdir("src");
    {
        std::FILE* f = std::fopen(tree.path("src/.gitignore").c_str(), "w");
        std::fputs("*.tmp\n/only-here\n", f);
        std::fclose(f);
    }
    tree.file("src/t.tmp", 1);
    tree.file("src/main.c", 2);
    tree.file("src/build", 3);  // a file: "build/" matches folders only
    tree.file("src/local.log", 4);
    tree.file("src/only-here", 5);
}

TEST(ScanIgnore, SkipDropsIgnoredEntries) {
    TempTree tree;
    make_repository(tree);
    ScanOptions options;
    options.skip_ignored = true;
    const ScanReport report = scan_ok(tree.root(), options);
    EXPECT_EQ(names(report.root()),
              (std::vector<std::string>{".git", ".gitignore", ".ignore", "keep.log", "normal", "src"}));
    EXPECT_EQ(names(find(report.root(), "src")), (std::vector<std::string>{".gitignore", "build", "main.c"}));
    EXPECT_TRUE(report.issues.empty());
    EXPECT_TRUE(report.root().complete());

    // Without the flag every entry is listed and included.
    const ScanReport all = scan_ok(tree.root());
    EXPECT_EQ(all.root().children().size(), 9u);
    EXPECT_EQ(all.root().included_bytes(), all.root().total_bytes());
}

// Included totals recomputed from the flags: a node counts when its whole ancestry is included.
void included_sums(const Node& node, bool counted, std::uint64_t& bytes) {
    counted = counted && node.included();
    if (counted)
        bytes += node.own_bytes();
    for (const Node& child : node.children()) included_sums(child, counted, bytes);
}

TEST(ScanIgnore, MarkKeepsEntriesAndExcludesThemFromIncludedTotals) {
    TempTree tree;
    make_repository(tree);
    ScanOptions options;
    options.mark_ignored = true;
    options.skip_ignored = true;  // mark takes precedence
    const ScanReport report = scan_ok(tree.root(), options);
    EXPECT_EQ(report.root().children().size(), 9u);
    for (const char* ignored :
         {"a.log", "build", "secret.txt", "src/t.tmp", "src/local.log", "src/only-here"}) {
        ASSERT_TRUE(find(report.root(), ignored)) << ignored;
        EXPECT_FALSE(find(report.root(), ignored)->included()) << ignored;
    }
    for (const char* kept : {"keep.log", "normal", "build/out.o", "src/build", "src/main.c", ".git"}) {
        EXPECT_TRUE(find(report.root(), kept)->included()) << kept;
    }
    std::uint64_t expected = 0;
    included_sums(report.root(), true, expected);
    EXPECT_EQ(report.root().included_bytes(), expected);
    EXPECT_EQ(report.root().total_bytes() - report.root().included_bytes(),
              10u + 40u + 1u + 4u + 5u + 300u + find(report.root(), "build")->own_bytes());
    EXPECT_LT(report.root().included_blocks(), report.root().total_blocks());
}

// A file linked from an ignored folder and from a kept one: the first link met in walk order
// keeps the file's blocks in the totals, but it does not count in the included totals, so
// there the kept link, met later, keeps them.
TEST(ScanIgnore, HardLinksCountOnceInEachMeasure) {
    TempTree tree;
    make_repository(tree);
    tree.file("build/shared", 8192);
    tree.hardlink("build/shared", "src/shared");
    tree.hardlink("build/shared", "src/shared-again");
    ScanOptions options;
    options.mark_ignored = true;
    for (const unsigned threads : {1u, 0u}) {
        options.threads = threads;
        const ScanReport report = scan_ok(tree.root(), options);
        const std::optional<Node> first = find(report.root(), "build/shared");
        const std::optional<Node> kept = find(report.root(), "src/shared");
        const std::optional<Node> again = find(report.root(), "src/shared-again");
        ASSERT_TRUE(first && kept && again);
        const std::uint64_t blocks = first->own_blocks();
        ASSERT_GT(blocks, 0u);

        EXPECT_FALSE(first->duplicate_link());
        EXPECT_EQ(first->total_blocks(), blocks);
        EXPECT_EQ(first->included_blocks(), 0u);  // below an ignored folder
        EXPECT_TRUE(kept->duplicate_link());
        EXPECT_EQ(kept->total_blocks(), 0u);
        EXPECT_EQ(kept->included_blocks(), blocks);
        EXPECT_EQ(kept->included_bytes(), 8192u);
        EXPECT_TRUE(again->duplicate_link());
        EXPECT_EQ(again->total_blocks() + again->included_blocks(), 0u);

        // Each folder's totals are its own sizes plus its children's, after the links settled.
        for (const char* folder : {"", "build", "src"}) {
            const std::optional<Node> node = folder[0] ? find(report.root(), folder) : report.root();
            std::uint64_t total = node->own_blocks(), included = node->included() ? node->own_blocks() : 0;
            for (const Node child : node->children()) {
                total += child.total_blocks();
                included += child.included_blocks();
            }
            EXPECT_EQ(node->total_blocks(), total) << folder;
            EXPECT_EQ(node->included_blocks(), included) << folder;
        }
    }
}

TEST(ScanIgnore, RulesAboveTheRootApplyAndGitignoreNeedsAWorkTree) {
    TempTree tree;
    make_repository(tree);
    ScanOptions options;
    options.skip_ignored = true;
    // The repository's top-level .gitignore applies when only src is scanned.
    const ScanReport src = scan_ok(tree.path("src"), options);
    EXPECT_EQ(names(src.root()), (std::vector<std::string>{".gitignore", "build", "main.c"}));

    // Without .git the .gitignore files are not read; .ignore still is.
    std::filesystem::remove_all(tree.path(".git"));
    const ScanReport plain = scan_ok(tree.root(), options);
    EXPECT_EQ(names(plain.root()), (std::vector<std::string>{".gitignore", ".ignore", "a.log", "build",
                                                             "keep.log", "normal", "src"}));
    EXPECT_EQ(names(find(plain.root(), "src")).size(), 6u);
}

TEST(ScanIgnore, NearerIgnoreFileWins) {
    TempTree tree;
    std::FILE* f = std::fopen(tree.path(".ignore").c_str(), "w");
    std::fputs("*.bin\nsub/fixed/*.dat\n", f);
    std::fclose(f);
    tree.mkdir("sub");
    f = std::fopen(tree.path("sub/.ignore").c_str(), "w");
    std::fputs("!keep.bin\n", f);
    std::fclose(f);
    tree.file("sub/keep.bin", 1);
    tree.file("sub/drop.bin", 1);
    tree.mkdir("sub/fixed");
    tree.file("sub/fixed/x.dat", 1);
    tree.file("sub/fixed/x.txt", 1);
    ScanOptions options;
    options.skip_ignored = true;
    const ScanReport report = scan_ok(tree.root(), options);
    EXPECT_EQ(names(find(report.root(), "sub")), (std::vector<std::string>{".ignore", "fixed", "keep.bin"}));
    EXPECT_EQ(names(find(report.root(), "sub/fixed")), (std::vector<std::string>{"x.txt"}));
}

}  // namespace
}  // namespace plotmere::scan
