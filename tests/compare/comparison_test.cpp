// Comparisons of real trees changed between two scans: every change the library reports, in
// both measures, against the sizes measured with lstat before and after the change; the order
// and the cut of the list of largest changes; and a baseline whose children are not in name
// order.

#include "plotmere/compare/comparison.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <variant>

#include "measured_tree.h"
#include "plotmere/scan/scan.h"
#include "plotmere/scanfile/export_reader.h"
#include "plotmere/scanfile/export_writer.h"
#include "temp_tree.h"
#include "tree_outline.h"

namespace plotmere::testing {
namespace {

// Scans with default options and a fresh control. On a failed scan the EXPECT records a failure,
// and std::get then throws, which ends the test.
scan::ScanReport scan_of(const std::string& root) {
    scan::ScanResult result = scan::scan_tree(root, scan::ScanOptions{}, scan::ScanControl());
    EXPECT_TRUE(std::holds_alternative<scan::ScanReport>(result)) << root;
    return std::move(std::get<scan::ScanReport>(result));
}

// A scan written as a zstd scan file and read back, as a remembered scan is; the scan itself
// when its root is no folder (a scan file's root always is).
scan::ScanReport remembered(scan::ScanReport report, const std::string& file) {
    // A scan file cannot hold a root that is a file, so the scenario whose root changes type
    // compares against the live scan instead.
    if (!report.root().is_dir()) {
        return report;
    }
    scanfile::ExportOptions options;
    options.zstd = true;
    // write_export_file returns an optional error text, so EXPECT_FALSE means the write succeeded.
    EXPECT_FALSE(scanfile::write_export_file(file, report.root(), options, scan::ScanControl()));
    scanfile::LoadResult loaded = scanfile::read_export_file(file, scan::ScanControl());
    EXPECT_TRUE(std::holds_alternative<scanfile::LoadedScan>(loaded));
    return std::move(std::get<scanfile::LoadedScan>(loaded).report);
}

// Strips the root and the separator after it: with root "/t/r", "/t/r/keep/grows" becomes
// "keep/grows", and the root itself becomes "". The path must start with the root.
std::string relative(const std::string& path, const std::string& root) {
    return path == root ? std::string() : path.substr(root.size() + 1);
}

// Turns each ranked row into its relative path, status name and signed change. Gone rows are
// measured with gone_change, because a gone entry exists only in the baseline. Every other row
// goes through change on the new index.
std::vector<ChangeRow> reported(const compare::Comparison& comparison, const query::SnapshotIndex& index,
                                const compare::ChangeList& list, bool apparent, const std::string& root) {
    std::vector<ChangeRow> out;
    for (const compare::RankedChange& row : list.rows) {
        const compare::Change change = row.is_gone ? comparison.gone_change(row.ref, apparent)
                                                   : comparison.change(index, row.ref, apparent);
        out.emplace_back(relative(compare::row_path(comparison, index, row), root),
                         compare::status_name(change.status), change.signed_change());
    }
    return out;
}

// Both steps act on one TempTree, so the scans before and after read the same root path.
struct Scenario {
    const char* name;
    std::function<void(TempTree&)> before;
    std::function<void(TempTree&)> after;
};

// Covers each status, changes of type below and at the root, hard links and a sparse file. In
// these cases the allocated and apparent measures can differ.
const Scenario kScenarios[] = {
    {"grown, shrunk, new and gone, at file and folder level",
     [](TempTree& t) {
         t.mkdir("r");
         t.mkdir("r/keep");
         t.mkdir("r/keep/deeper");
         t.file("r/keep/grows", 10000);
         t.file("r/keep/deeper/shrinks", 50000);
         t.file("r/keep/same", 100);
         t.mkdir("r/gone");
         t.mkdir("r/gone/sub");
         t.file("r/gone/g", 3000);
         t.file("r/gone/sub/h", 7000);
     },
     [](TempTree& t) {
         t.file("r/keep/grows", 200000);
         // The file goes from 50000 to 1000 bytes, so its folders shrink while r/keep/grows makes
         // r/keep grow.
         writeBytes(t.path("r/keep/deeper/shrinks"), std::string(1000, 'y'));
         ::unlink(t.path("r/gone/sub/h").c_str());
         ::rmdir(t.path("r/gone/sub").c_str());
         ::unlink(t.path("r/gone/g").c_str());
         ::rmdir(t.path("r/gone").c_str());
         t.mkdir("r/new");
         t.mkdir("r/new/deep");
         t.file("r/new/n", 9000);
         t.file("r/new/deep/x", 5000);
     }},
    {"a file that became a folder and a folder that became a file",
     [](TempTree& t) {
         t.mkdir("r");
         t.mkdir("r/d2f");
         t.file("r/d2f/inner", 20000);
         t.file("r/f2d", 3000);
     },
     [](TempTree& t) {
         ::unlink(t.path("r/d2f/inner").c_str());
         ::rmdir(t.path("r/d2f").c_str());
         // The same path now holds a file where a folder was, so it must come out as one gone row
         // and one new row.
         t.file("r/d2f", 500);
         ::unlink(t.path("r/f2d").c_str());
         t.mkdir("r/f2d");
         t.file("r/f2d/inner2", 40000);
     }},
    {"a root that was a file and is a folder now", [](TempTree& t) { t.file("r", 12345); },
     [](TempTree& t) {
         ::unlink(t.path("r").c_str());
         t.mkdir("r");
         t.mkdir("r/sub");
         t.file("r/sub/a", 7000);
     }},
    {"hard links added and removed inside a folder",
     [](TempTree& t) {
         t.mkdir("r");
         t.mkdir("r/h");
         t.file("r/h/a", 20000);
         // The folder's file contents do not change here: only links are added and removed, apart
         // from r/sparse, which goes from 1048576 to 65536 bytes.
         t.hardlink("r/h/a", "r/h/b");
         t.file("r/h/c", 4000);
         t.sparse("r/sparse", 1 << 20);
     },
     [](TempTree& t) {
         ::unlink(t.path("r/h/b").c_str());
         t.hardlink("r/h/c", "r/h/c2");
         t.hardlink("r/h/c", "r/h/c3");
         t.file("r/sparse", 1 << 16);
     }},
};

// For each scenario the baseline goes through a zstd scan file and back, while the new side is a
// live scan. Both are checked against lstat measurements taken at the same moments.
TEST(Comparison, ReportsEveryChangeOfARealTreeAsMeasuredInBothMeasures) {
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        TempTree temp;
        scenario.before(temp);
        const std::string root = temp.path("r");
        const MeasuredTree before = measure_tree(root);
        // Measured and scanned before the tree is changed in place, since the same folder is
        // scanned again afterwards.
        const scan::ScanReport then = remembered(scan_of(root), temp.path("then.zst"));
        scenario.after(temp);
        const MeasuredTree after = measure_tree(root);
        const scan::ScanReport now = scan_of(root);

        const std::optional<query::SnapshotIndex> index = query::SnapshotIndex::build(now.root());
        ASSERT_TRUE(index);
        const compare::Comparison comparison = compare::Comparison::build(*index, then.root());
        for (const bool apparent : {false, true}) {
            SCOPED_TRACE(apparent ? "apparent" : "allocated");
            const compare::ChangeList all =
                compare::ranked_changes(comparison, *index, 0, apparent, std::nullopt, true);
            const std::vector<ChangeRow> rows = reported(comparison, *index, all, apparent, root);
            const std::vector<ChangeRow> expected = expected_changes(before, after, apparent);
            EXPECT_EQ(comparable(rows, before, after, apparent), expected);
            EXPECT_EQ(all.changed, rows.size());

            // Largest absolute change first; equal ones shallower first, then by path bytes, and
            // at one path (a type change) the gone entry first.
            for (std::size_t k = 1; k < all.rows.size(); ++k) {
                const compare::RankedChange& a = all.rows[k - 1];
                const compare::RankedChange& b = all.rows[k];
                const auto key = [&](const compare::RankedChange& row) {
                    // ~ reverses the order of magnitudes, so larger changes sort first, e.g. ~100
                    // < ~50. !is_gone is false for the gone row, which puts it before the new row
                    // at the same path. ASSERT_LT is strict, so no two rows may share a key.
                    return std::make_tuple(~row.magnitude, row.depth,
                                           compare::row_path(comparison, *index, row), !row.is_gone);
                };
                ASSERT_LT(key(a), key(b)) << k;
            }
            // A cut keeps the head of the same list.
            for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
                const compare::ChangeList cut =
                    compare::ranked_changes(comparison, *index, 0, apparent, limit, true);
                const std::vector<ChangeRow> head = reported(comparison, *index, cut, apparent, root);
                EXPECT_EQ(head,
                          std::vector<ChangeRow>(rows.begin(), rows.begin() + std::min(limit, rows.size())));
                EXPECT_EQ(cut.changed, rows.size());
            }

            // The summary: the roots' sizes as measured, and the counts of the list.
            const compare::Summary& summary = comparison.summary(apparent);
            // The key "" is the root, as relative gives it.
            EXPECT_EQ(summary.then, apparent ? before.at("").apparent : before.at("").allocated);
            EXPECT_EQ(summary.now, apparent ? after.at("").apparent : after.at("").allocated);
            EXPECT_EQ(summary.changed, rows.size());
            // A type change adds one to each count, since it yields both a gone row and a new row.
            std::uint64_t added = 0, gone = 0;
            for (const ChangeRow& row : rows) {
                added += std::get<1>(row) == "new";
                gone += std::get<1>(row) == "gone";
            }
            EXPECT_EQ(summary.added, added);
            EXPECT_EQ(summary.gone, gone);
        }
    }
}

// Rows below a include only a's descendants. The folder a is not listed, even though it changed,
// and neither is r/b, which grew more than a/gone-dir.
TEST(Comparison, ChangesBelowAFolderLeaveOutTheFolderAndWhatLiesElsewhere) {
    TempTree temp;
    temp.mkdir("r");
    temp.mkdir("r/a");
    temp.mkdir("r/a/gone-dir");
    temp.file("r/a/gone-dir/x", 8000);
    temp.file("r/a/f", 1000);
    temp.file("r/b", 1000);
    const std::string root = temp.path("r");
    const scan::ScanReport then = scan_of(root);
    ::unlink(temp.path("r/a/gone-dir/x").c_str());
    ::rmdir(temp.path("r/a/gone-dir").c_str());
    temp.file("r/a/f", 90000);
    temp.file("r/b", 70000);
    const scan::ScanReport now = scan_of(root);
    const std::optional<query::SnapshotIndex> index = query::SnapshotIndex::build(now.root());
    ASSERT_TRUE(index);
    const compare::Comparison comparison = compare::Comparison::build(*index, then.root());
    // Finds the root's child at position 0, which the test takes to be a.
    const std::optional<query::EntryId> a = index->find(std::vector<std::uint64_t>{0});
    ASSERT_TRUE(a);
    const compare::ChangeList below = compare::ranked_changes(comparison, *index, *a, false, std::nullopt);
    std::vector<std::string> paths;
    for (const compare::RankedChange& row : below.rows) {
        paths.push_back(relative(compare::row_path(comparison, *index, row), root));
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"a/f", "a/gone-dir", "a/gone-dir/x"}));
    // In the allocated measure a/f gains about 89000 bytes while a/gone-dir loses about 8000, so
    // a's net change is positive and its text starts with "+".
    EXPECT_EQ(compare::change_text(comparison.change(*index, *a, false)).substr(0, 1), "+");
}

// The baseline lists its children as z, then the two names that differ only in their last byte,
// then m. Matching must pair them by exact bytes, not by position.
TEST(Comparison, MatchesNamesAsBytesWhateverOrderABaselineFileKeeps) {
    // A scan file may list children in any order; names differ only in bytes above 0x7F.
    const EntryOutline baseline{"/old",
                                scan::EntryType::Dir,
                                0,
                                0,
                                {{"z", scan::EntryType::File, 10, 1, {}},
                                 {"a\xc3\xa9", scan::EntryType::File, 20, 1, {}},
                                 {"a\xc3\xa8", scan::EntryType::File, 30, 1, {}},
                                 {"m", scan::EntryType::File, 40, 1, {}}}};
    const EntryOutline today{"/new",
                             scan::EntryType::Dir,
                             0,
                             0,
                             {{"a\xc3\xa8", scan::EntryType::File, 30, 1, {}},
                              {"a\xc3\xa9", scan::EntryType::File, 25, 1, {}},
                              {"m", scan::EntryType::File, 40, 1, {}},
                              {"z", scan::EntryType::File, 5, 1, {}}}};
    // Trees built from outlines, with no file system involved.
    const scan::Tree then = build_tree(baseline);
    const scan::Tree now = build_tree(today);
    const std::optional<query::SnapshotIndex> index = query::SnapshotIndex::build(now.root());
    ASSERT_TRUE(index);
    const compare::Comparison comparison = compare::Comparison::build(*index, then.root());
    // With apparent sizes, 20 becomes 25 (+5) and 10 becomes 5 (-5). Both roots total 100
    // (10+20+30+40 and 30+25+40+5), so the root shows no change and is not listed.
    const compare::ChangeList all = compare::ranked_changes(comparison, *index, 0, true, std::nullopt, true);
    std::vector<ChangeRow> rows = reported(comparison, *index, all, true, "/new");
    // Both changes have magnitude 5 and depth 1, so path bytes decide: 'a' before 'z'.
    EXPECT_EQ(rows, (std::vector<ChangeRow>{{"a\xc3\xa9", "grown", 5}, {"z", "shrunk", -5}}));
    EXPECT_EQ(comparison.summary(true).added, 0u);
    EXPECT_EQ(comparison.summary(true).gone, 0u);
}

}  // namespace
}  // namespace plotmere::testing
