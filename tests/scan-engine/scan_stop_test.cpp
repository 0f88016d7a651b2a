// A stopped scan keeps what it measured: the folders it did not finish are partial, and its
// totals count each measured entry once, hard links included.

#include <gtest/gtest.h>

#include <variant>

#include "plotmere/scan/scan.h"
#include "scan_observer.h"
#include "scan_test_support.h"
#include "temp_tree.h"

namespace plotmere::scan {
namespace {

using plotmere::testing::TempTree;
using test::find;

// The scan stops as it counts d/e/h, the only entry of d/e: everything above h was measured
// (every folder's entries are measured before any subfolder is descended), h is never listed.
// f1 and d/link are one file, both measured, so its blocks must count once.
TEST(ScanStop, KeepsWhatWasMeasuredOnce) {
    TempTree tree;
    tree.file("f1", 40000);
    tree.file("f2", 3000);
    tree.mkdir("d");
    tree.hardlink("f1", "d/link");
    tree.file("d/other", 5000);
    tree.mkdir("d/e");
    tree.mkdir("d/e/h");
    for (int i = 0; i < 5; ++i) tree.file("d/e/h/" + std::to_string(i), 7000);

    ScanOptions options;
    options.threads = 1;
    const ScanResult whole_result = scan_tree(tree.root(), options, ScanControl());
    ASSERT_TRUE(std::holds_alternative<ScanReport>(whole_result));
    const ScanReport& whole = std::get<ScanReport>(whole_result);
    EXPECT_FALSE(whole.stopped);
    EXPECT_FALSE(whole.root().partial());
    const Node whole_h = *find(whole.root(), "d/e/h");
    const std::uint64_t h_bytes = whole_h.total_bytes() - whole_h.own_bytes();
    const std::uint64_t h_blocks = whole_h.total_blocks() - whole_h.own_blocks();

    const ScanControl control;
    const ScanResult result =
        detail::scan_tree_observed(tree.root(), options, control, [&](const std::string& path) {
            if (path == tree.path("d/e/h")) {
                EXPECT_TRUE(control.stop());
            }
        });
    ASSERT_TRUE(std::holds_alternative<ScanReport>(result));
    const ScanReport& report = std::get<ScanReport>(result);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.entries, whole.entries - 5);
    EXPECT_EQ(report.tree.entries(), report.entries);

    const Node root = report.root();
    EXPECT_EQ(root.total_bytes(), whole.root().total_bytes() - h_bytes);
    EXPECT_EQ(root.total_blocks(), whole.root().total_blocks() - h_blocks);
    EXPECT_EQ(root.included_blocks(), root.total_blocks());
    EXPECT_GT(root.total_bytes(), 0u);

    for (const char* partial : {"", "d", "d/e", "d/e/h"}) {
        EXPECT_TRUE(partial[0] == 0 ? root.partial() : find(root, partial)->partial()) << partial;
    }
    for (const char* whole_entry : {"f1", "f2", "d/link", "d/other"}) {
        ASSERT_TRUE(find(root, whole_entry)) << whole_entry;
        EXPECT_FALSE(find(root, whole_entry)->partial()) << whole_entry;
    }
    EXPECT_TRUE(find(root, "d/e/h")->children().empty());
    EXPECT_NE(find(root, "f1")->duplicate_link(), find(root, "d/link")->duplicate_link());
    EXPECT_TRUE(root.complete());  // a stop is no read error
}

TEST(ScanStop, CancelAfterStopDiscardsAndStopAfterCancelIsRefused) {
    TempTree tree;
    tree.mkdir("a");
    tree.file("a/x", 10);
    for (const bool stop_first : {true, false}) {
        const ScanControl control;
        const ScanResult result =
            detail::scan_tree_observed(tree.root(), {}, control, [&](const std::string& path) {
                if (path == tree.path("a")) {
                    if (stop_first) {
                        EXPECT_TRUE(control.stop());
                        control.cancel();
                    } else {
                        control.cancel();
                        EXPECT_FALSE(control.stop());
                    }
                }
            });
        EXPECT_TRUE(std::holds_alternative<ScanError>(result)) << stop_first;
    }
}

}  // namespace
}  // namespace plotmere::scan
