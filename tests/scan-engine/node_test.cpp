#include <gtest/gtest.h>

#include <limits>

#include "plotmere/scan/scan.h"

namespace plotmere::scan {
namespace {

TEST(Node, UnavailableShape) {
    const Node node = unavailable("/some/where");
    EXPECT_EQ(node.name(), "/some/where");
    EXPECT_EQ(node.entry_type(), EntryType::Unknown);
    EXPECT_FALSE(node.identity());
    EXPECT_FALSE(node.readable());
    EXPECT_FALSE(node.complete());
    EXPECT_TRUE(node.included());
    EXPECT_FALSE(node.symlink() || node.skipped_mount() || node.duplicate_link());
    EXPECT_EQ(node.total_bytes() + node.total_blocks() + node.included_bytes() + node.included_blocks() +
                  node.own_bytes() + node.own_blocks(),
              0u);
    EXPECT_TRUE(node.children().empty());
}

TEST(Node, NamesOfEveryLengthSurviveCopiesAndMoves) {
    for (const std::string& name :
         {std::string(), std::string("a"), std::string(22, 'x'), std::string(23, 'y'), std::string(24, 'z'),
          std::string(300, 'w'), std::string("n\xFF\x00m", 4)}) {
        Node node;
        node.set_name(name);
        Node copy = node;
        Node moved = std::move(node);
        EXPECT_EQ(copy.name(), name);
        EXPECT_EQ(moved.name(), name);
        if (!name.empty()) {
            copy.set_name(copy.name().substr(1));  // assigning from its own bytes
            EXPECT_EQ(copy.name(), name.substr(1));
        }
    }
}

TEST(Node, IncludedTotalsAreIndependentOfTotals) {
    Node node;
    node.set_total_bytes(100);
    node.set_total_blocks(8);
    EXPECT_EQ(node.included_bytes(), 0u);  // never set: still 0
    EXPECT_EQ(node.included_blocks(), 0u);
    node.set_included_bytes(100);
    node.set_included_blocks(8);
    node.set_total_bytes(200);
    EXPECT_EQ(node.included_bytes(), 100u);
    node.set_totals(5, 6, 5, 6);
    EXPECT_EQ(node.included_bytes(), 5u);
    EXPECT_EQ(node.included_blocks(), 6u);
    node.set_totals(5, 6, 1, 2);
    const Node copy = node;
    EXPECT_EQ(copy.included_bytes(), 1u);
    EXPECT_EQ(copy.included_blocks(), 2u);
    EXPECT_EQ(copy.size(true), 5u);
    EXPECT_EQ(copy.size(false), 6u * 512);
}

TEST(Node, AllocatedSizeStopsAtTheLargestSize) {
    // Blocks are counted in 512-byte units, so beyond 2^55 of them the size in bytes would wrap.
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::uint64_t blocks;
        std::uint64_t bytes;
    } cases[] = {
        {0, 0},
        {(1ull << 55) - 1, ((1ull << 55) - 1) * 512},
        {1ull << 55, kLargest},
        {kLargest, kLargest},
    };
    for (const auto& c : cases) {
        Node node;
        node.set_total_blocks(c.blocks);
        EXPECT_EQ(node.size(false), c.bytes) << c.blocks;
    }
}

TEST(Node, IdentityRoundTrips) {
    Node node;
    node.set_identity(FileIdentity{0xFFFFFFFFFFFFFFFFull, 1ull << 40, 3});
    EXPECT_EQ(node.identity(), (FileIdentity{0xFFFFFFFFFFFFFFFFull, 1ull << 40, 3}));
    node.set_identity(std::nullopt);
    EXPECT_FALSE(node.identity());
}

TEST(Node, ReleasingAVeryDeepTreeNeedsNoStack) {
    Node root;
    Node* tip = &root;
    for (int i = 0; i < 200000; ++i) {
        tip->mutable_children().emplace_back();
        tip = &tip->mutable_children().back();
    }
    root = Node();  // would overflow the stack if destruction recursed
    EXPECT_TRUE(root.children().empty());
}

TEST(ScanControl, CopiesShareFlagAndCounter) {
    const ScanControl a;
    const ScanControl b = a;  // NOLINT: the copy is the point
    a.count_entry();
    b.count_entry();
    EXPECT_EQ(a.entries_scanned(), 2u);
    EXPECT_FALSE(b.is_cancelled());
    b.cancel();
    b.cancel();
    EXPECT_TRUE(a.is_cancelled());
}

TEST(ScanError, Texts) {
    EXPECT_EQ((ScanError{ScanError::Case::Cancelled, {}, {}}).text(), "scan cancelled");
    EXPECT_EQ((ScanError{ScanError::Case::Workers, {}, "no threads"}).text(),
              "cannot start scan workers: no threads");
    EXPECT_EQ((ScanError{ScanError::Case::Io, "/x\xFFy", os_error_text(2)}).text(),
              "cannot scan '/x\xEF\xBF\xBDy': No such file or directory (os error 2)");
    EXPECT_EQ(to_string(EntryType::Special), "Special");
}

}  // namespace
}  // namespace plotmere::scan
