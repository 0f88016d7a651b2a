// Other tools' files: exports written by the ncdu and gdu packages open with the sizes their
// writers report, and gdu reads our exports with the same totals. Skipped when a tool is not
// installed.

#include <gtest/gtest.h>

#include <sstream>
#include <variant>

#include "plotmere/scan/saturating.h"
#include "plotmere/scan/scan.h"
#include "plotmere/scanfile/export_writer.h"
#include "scanfile_test_support.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

bool installed(const char* tool) {
    return run_command(std::string("command -v ") + tool + " >/dev/null 2>&1");
}

std::string quoted(const std::string& path) {
    std::string out = "'";
    for (const char c : path) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// A tree with a hard link across folders, a sparse file, an empty file and names with a
// newline and bytes that are not UTF-8.
void fill(TempTree& tree) {
    tree.mkdir("docs");
    tree.mkdir("docs/deep");
    tree.file("docs/report.txt", 10000);
    tree.file("docs/deep/data.bin", 70000);
    tree.hardlink("docs/report.txt", "linked.txt");
    tree.sparse("sparse.img", 50 << 20);
    tree.file("empty");
    tree.file("new\nline", 3);
    tree.file("caf\xe9", 700);
}

scan::ScanReport scanned(const std::string& root) {
    scan::ScanOptions options;
    options.stop_at_mounts = true;
    scan::ScanResult result = scan::scan_tree(root, options, scan::ScanControl());
    EXPECT_TRUE(std::holds_alternative<scan::ScanReport>(result));
    return std::move(std::get<scan::ScanReport>(result));
}

// Every entry's name and totals in both measures, in tree order.
std::string totals_outline(scan::Node root) {
    std::ostringstream out;
    std::vector<std::pair<scan::Node, int>> pending = {{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << node.name() << ' '
            << node.total_bytes() << ' ' << scan::blocks_to_bytes(node.total_blocks()) << '\n';
        for (auto child = node.children().rbegin(); child != node.children().rend(); ++child) {
            pending.emplace_back(*child, depth + 1);
        }
    }
    return out.str();
}

// gdu's non-interactive total of a file, in bytes: allocated, or apparent with -a.
std::uint64_t gdu_total(const std::string& file, bool apparent) {
    std::string output;
    EXPECT_TRUE(run_command(
        "gdu -n -s --no-prefix " + std::string(apparent ? "-a " : "") + "-f " + quoted(file) + " 2>/dev/null",
        &output));
    return std::strtoull(output.c_str(), nullptr, 10);
}

TEST(PeerTools, NcduExportsOpenWithTheSizesNcduMeasured) {
    if (!installed("ncdu")) {
        GTEST_SKIP() << "ncdu is not installed (Debian package ncdu)";
    }
    TempTree tree;
    fill(tree);
    TempTree out;
    const std::string file = out.path("ncdu.json");
    ASSERT_TRUE(run_command("ncdu -o " + quoted(file) + " -x " + quoted(tree.root()) + " >/dev/null 2>&1"));
    const scan::ScanReport ours = scanned(tree.root());
    const scanfile::LoadResult result = scanfile::read_export_file(file, scan::ScanControl());
    EXPECT_EQ(totals_outline(loaded(result).root()), totals_outline(ours.root()));
    EXPECT_EQ(std::get<scanfile::LoadedScan>(result).progname, "ncdu");
    // Compressed the way people carry them home.
    ASSERT_TRUE(run_command("gzip -k " + quoted(file)));
    EXPECT_EQ(totals_outline(loaded(scanfile::read_export_file(file + ".gz", scan::ScanControl())).root()),
              totals_outline(ours.root()));
}

TEST(PeerTools, NcduReadsOurExportsAndWritesBackTheSameTree) {
    if (!installed("ncdu")) {
        GTEST_SKIP() << "ncdu is not installed (Debian package ncdu)";
    }
    TempTree tree;
    fill(tree);
    const scan::ScanReport ours = scanned(tree.root());
    TempTree out;
    const std::string file = out.path("ours.json");
    ASSERT_FALSE(
        scanfile::write_export_file(file, ours.root(), scanfile::ExportOptions(), scan::ScanControl()));
    // ncdu has no non-interactive report; reading our file and writing its own shows what it read.
    const std::string again = out.path("again.json");
    ASSERT_TRUE(
        run_command("ncdu -q -f " + quoted(file) + " -o " + quoted(again) + " </dev/null >/dev/null 2>&1"));
    const scanfile::LoadResult result = scanfile::read_export_file(again, scan::ScanControl());
    EXPECT_EQ(totals_outline(loaded(result).root()), totals_outline(ours.root()));
}

TEST(PeerTools, PzstdCompressedExportsOpen) {
    if (!installed("pzstd")) {
        GTEST_SKIP() << "pzstd is not installed (Debian package zstd)";
    }
    TempTree tree;
    fill(tree);
    const scan::ScanReport ours = scanned(tree.root());
    TempTree out;
    const std::string file = out.path("ours.json");
    ASSERT_FALSE(
        scanfile::write_export_file(file, ours.root(), scanfile::ExportOptions(), scan::ScanControl()));
    ASSERT_TRUE(run_command("pzstd -q -p 2 " + quoted(file) + " -o " + quoted(file + ".zst") + " 2>&1"));
    ASSERT_EQ(readBytes(file + ".zst").substr(0, 4), std::string("\x50\x2A\x4D\x18", 4))
        << "pzstd no longer starts with a skippable frame";
    const scanfile::LoadResult result = scanfile::read_export_file(file + ".zst", scan::ScanControl());
    EXPECT_EQ(totals_outline(loaded(result).root()), totals_outline(ours.root()));
}

TEST(PeerTools, GduExportsOpenWithTheAllocatedTotalGduMeasured) {
    if (!installed("gdu")) {
        GTEST_SKIP() << "gdu is not installed (Debian package gdu)";
    }
    TempTree tree;
    fill(tree);
    TempTree out;
    const std::string file = out.path("gdu.json");
    ASSERT_TRUE(run_command("gdu -n -x -o " + quoted(file) + " " + quoted(tree.root()) + " >/dev/null 2>&1"));
    std::string measured;
    ASSERT_TRUE(run_command("gdu -n -s --no-prefix " + quoted(tree.root()) + " 2>/dev/null", &measured));
    const scanfile::LoadResult result = scanfile::read_export_file(file, scan::ScanControl());
    const scan::ScanReport& report = loaded(result);
    EXPECT_EQ(scan::blocks_to_bytes(report.root().total_blocks()),
              std::strtoull(measured.c_str(), nullptr, 10));
    EXPECT_EQ(report.root().total_blocks(), scanned(tree.root()).root().total_blocks());
}

TEST(PeerTools, GduReadsOurExportsWithTheSameTotals) {
    if (!installed("gdu")) {
        GTEST_SKIP() << "gdu is not installed (Debian package gdu)";
    }
    TempTree tree;
    fill(tree);
    const scan::ScanReport ours = scanned(tree.root());
    TempTree out;
    const std::string file = out.path("ours.json");
    ASSERT_FALSE(
        scanfile::write_export_file(file, ours.root(), scanfile::ExportOptions(), scan::ScanControl()));
    EXPECT_EQ(gdu_total(file, false), scan::blocks_to_bytes(ours.root().total_blocks()));
    // gdu's apparent total counts a hard-linked file's length once; ours counts every link.
    const std::uint64_t linked_once = 10000;
    EXPECT_EQ(gdu_total(file, true), ours.root().total_bytes() - linked_once);
}

}  // namespace
}  // namespace plotmere::testing
