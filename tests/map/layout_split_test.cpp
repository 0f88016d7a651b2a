// The two-way split of one folder's children: grouping, orientation, float arithmetic,
// aggregation and the minimum sides. Expected rectangles are exact 32-bit float values.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "plotmere/map/layout.h"
#include "tree_builder.h"

namespace plotmere::map {
namespace {

using test::build_tree;
using test::flat;

// Checks how layout splits one folder's children and places them, using flat folders of files f0,
// f1, … so each tile's trail and name give back its child index. Children are taken largest first
// and dealt greedily into groups A and B. The rectangle is cut in proportion to the group sums:
// side by side when it is wider than tall, otherwise one above the other. Each group is then split
// again the same way. Rectangles too small to split, and tile lists that are already full,
// collapse the remaining items into one aggregate tile. ordered_children, partition and children
// are also called directly to check ordering, item filtering and the tile budget.
struct Placed {
    std::size_t index;
    Rect rect;
};

// One parameter row: the child sizes of a flat folder, the rectangle to fill, and the expected
// tiles, each given as a child index and its exact rectangle.
struct SplitCase {
    std::string label;
    std::vector<std::uint64_t> sizes;
    Rect rect;
    std::vector<Placed> expected;  // in emission order
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

// Every tile here is a file directly under the viewed root, so it must sit at depth 0, be neither
// folder nor aggregate, and carry the one-element trail of its child index.
TEST_P(SplitTest, PlacesEveryChildExactly) {
    const SplitCase& c = GetParam();
    const scan::Tree tree = build_tree(flat(c.sizes));
    const scan::Node root = tree.root();
    // The empty trail views the root itself, true selects apparent sizes, and 18 is the header
    // height, which has no effect because no child is a folder.
    const std::vector<Tile> tiles = layout(root, {}, c.rect, true, 18);
    ASSERT_EQ(tiles.size(), c.expected.size());
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        SCOPED_TRACE("tile " + std::to_string(k));
        const Placed& want = c.expected[k];
        EXPECT_EQ(tiles[k].trail, Trail{want.index});
        EXPECT_EQ(tiles[k].name, "f" + std::to_string(want.index));
        EXPECT_EQ(tiles[k].rect, want.rect);
        // The tile keeps the child's byte count rather than an area, so it compares exactly with
        // the input.
        EXPECT_EQ(tiles[k].size, c.sizes[want.index]);
        EXPECT_EQ(tiles[k].depth, 0u);
        EXPECT_FALSE(tiles[k].folder);
        EXPECT_FALSE(tiles[k].aggregate);
    }
}

// First row worked through: sizes 3 and 1 in a 100 x 50 rectangle, which is wider than tall, so
// the two go side by side at 100 * 3/4 = 75. Zero-size children take no room, so {0, 3, 0, 1}
// gives the same 75/25 split as {3, 1}. A 12 x 12 square still splits, and a lone item fits even
// 1.5 wide, but a side of 1 gets no tile.
INSTANTIATE_TEST_SUITE_P(
    Layout, SplitTest,
    ::testing::Values(
        SplitCase{"wide_side_by_side", {3, 1}, {0, 0, 100, 50}, {{0, {0, 0, 75, 50}}, {1, {75, 0, 25, 50}}}},
        SplitCase{
            "tall_one_above_other", {3, 1}, {0, 0, 50, 100}, {{0, {0, 0, 50, 75}}, {1, {0, 75, 50, 25}}}},
        SplitCase{"square_one_above_other",
                  {3, 1},
                  {0, 0, 100, 100},
                  {{0, {0, 0, 100, 75}}, {1, {0, 75, 100, 25}}}},
        SplitCase{"smaller_index_first_is_reordered",
                  {1, 3},
                  {10, 20, 100, 50},
                  {{1, {10, 20, 75, 50}}, {0, {85, 20, 25, 50}}}},
        // 5, 4, 3, 2 (at indices 1, 3, 2, 0) group as A = {5, 2}, B = {4, 3}: both sums 7.
        SplitCase{"greedy_grouping",
                  {2, 5, 3, 4},
                  {0, 0, 140, 100},
                  {{1, {0, 0, 70, 71.4285736f}},
                   {0, {0, 71.4285736f, 70, 28.5714264f}},
                   {3, {70, 0, 70, 57.1428604f}},
                   {2, {70, 57.1428604f, 70, 42.8571396f}}}},
        // The ratio is rounded to float before the multiplication: 900 * (4/7 in double)
        // would give 514.285706 instead.
        SplitCase{"ratio_rounded_to_float",
                  {4, 3},
                  {0, 0, 900, 100},
                  {{0, {0, 0, 514.285767f, 100}}, {1, {514.285767f, 0, 385.714233f, 100}}}},
        // Equal sizes keep index order; the third joins A on the tie (7 <= 7).
        SplitCase{"equal_sizes_in_index_order",
                  {7, 7, 7},
                  {0, 0, 100, 100},
                  {{0, {0, 0, 50, 66.6666718f}},
                   {2, {50, 0, 50, 66.6666718f}},
                   {1, {0, 66.6666718f, 100, 33.3333282f}}}},
        SplitCase{"zero_sizes_get_no_tile_and_no_room",
                  {0, 3, 0, 1},
                  {0, 0, 100, 50},
                  {{1, {0, 0, 75, 50}}, {3, {75, 0, 25, 50}}}},
        SplitCase{
            "twelve_square_still_splits", {1, 1}, {0, 0, 12, 12}, {{0, {0, 0, 12, 6}}, {1, {0, 6, 12, 6}}}},
        SplitCase{"single_item_in_thin_rect", {5}, {0, 0, 1.5f, 100}, {{0, {0, 0, 1.5f, 100}}}},
        SplitCase{"width_one_receives_nothing", {5, 4}, {0, 0, 1, 100}, {}},
        SplitCase{"height_one_receives_nothing", {5}, {0, 0, 100, 1}, {}},
        SplitCase{"all_zero_children", {0, 0, 0}, {0, 0, 100, 100}, {}},
        SplitCase{"empty_folder", {}, {0, 0, 100, 100}, {}}),
    [](const auto& row) { return row.param.label; });

// No expected tiles are listed: the test derives the aggregate's name and size from the sizes.
struct AggregateCase {
    std::string label;
    std::vector<std::uint64_t> sizes;
    Rect rect;
};

class AggregateTest : public ::testing::TestWithParam<AggregateCase> {};

// Viewed inside a folder, so the aggregate must carry that folder's trail rather than the
// root's.
TEST_P(AggregateTest, NarrowRectangleBecomesOneAggregateTile) {
    const AggregateCase& c = GetParam();
    // The root holds "before" at index 0 and the flat folder at index 1, so the view trail {1}
    // selects that folder.
    const scan::Tree tree = build_tree(test::dir("/", {test::file("before", 1), flat(c.sizes)}));
    const scan::Node root = tree.root();
    const std::vector<Tile> tiles = layout(root, {1}, c.rect, true, 18);
    ASSERT_EQ(tiles.size(), 1u);
    // The name counts only non-zero sizes, while the size sums all of them; for example, {0, 8, 0,
    // 2} gives "2 smaller items" of size 10.
    std::uint64_t sum = 0;
    std::size_t count = 0;
    for (auto size : c.sizes) {
        sum += size;
        count += size != 0;
    }
    EXPECT_EQ(tiles[0].trail, Trail{1});
    EXPECT_EQ(tiles[0].name, std::to_string(count) + " smaller items");
    EXPECT_EQ(tiles[0].rect, c.rect);
    EXPECT_EQ(tiles[0].size, sum);
    EXPECT_EQ(tiles[0].depth, 0u);
    EXPECT_FALSE(tiles[0].folder);
    EXPECT_TRUE(tiles[0].aggregate);
}

// Each row puts more than one item in a rectangle with a side below 12 (11 wide, 11.9 high, 2
// high), whereas the 12 x 12 split case still gets two tiles.
INSTANTIATE_TEST_SUITE_P(Layout, AggregateTest,
                         ::testing::Values(AggregateCase{"three_in_11_wide", {5, 3, 2}, {0, 0, 11, 100}},
                                           AggregateCase{"two_in_low_rect", {1, 1}, {4, 4, 100, 11.9f}},
                                           AggregateCase{
                                               "zero_sizes_not_counted", {0, 8, 0, 2}, {0, 0, 100, 2}}),
                         [](const auto& row) { return row.param.label; });

TEST(Layout, AggregationHappensInsideSplitsWhereRoomRunsOut) {
    // 1000 outweighs the rest: it takes group A alone, and the twenty ones share the
    // 100 x 1.96 strip below it, too low for a split.
    std::vector<std::uint64_t> sizes(21, 1);
    sizes[0] = 1000;
    const scan::Tree tree = build_tree(flat(sizes));
    const scan::Node root = tree.root();
    // The total is 1020 and the square splits one above the other, so A gets 100 * 1000/1020 ≈
    // 98.04 of the height.
    const std::vector<Tile> tiles = layout(root, {}, {0, 0, 100, 100}, true, 18);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].trail, Trail{0});
    EXPECT_FALSE(tiles[0].aggregate);
    EXPECT_TRUE(tiles[1].aggregate);
    EXPECT_EQ(tiles[1].name, "20 smaller items");
    EXPECT_EQ(tiles[1].size, 20u);
    // The aggregate stands for children of the root view, so it carries the view's own trail,
    // which is empty.
    EXPECT_EQ(tiles[1].trail, Trail{});
    EXPECT_EQ(tiles[1].rect.y, tiles[0].rect.h);
}

TEST(Layout, MeasureSelectsSizeAndOrder) {
    // Apparent sizes favour f0; allocated sizes favour f1.
    const scan::Tree tree =
        build_tree(test::dir("/", {test::file("f0", 3000, 1), test::file("f1", 1000, 3)}));
    const scan::Node root = tree.root();
    // true measures apparent bytes and false measures allocated 512-byte blocks: f0 leads with
    // 3000 to 1000 apparent bytes, but trails with 512 to 1536 allocated.
    const auto apparent = layout(root, {}, {0, 0, 100, 50}, true, 18);
    const auto allocated = layout(root, {}, {0, 0, 100, 50}, false, 18);
    ASSERT_EQ(apparent.size(), 2u);
    ASSERT_EQ(allocated.size(), 2u);
    EXPECT_EQ(apparent[0].trail, Trail{0});
    EXPECT_EQ(apparent[0].size, 3000u);
    EXPECT_EQ(allocated[0].trail, Trail{1});
    EXPECT_EQ(allocated[0].size, 3u * 512);
    // 1536 of 2048 allocated bytes is 3/4, so f1 takes 75 of the 100-wide side.
    EXPECT_EQ(allocated[0].rect, (Rect{0, 0, 75, 50}));
    EXPECT_EQ(ordered_children(root, true), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(ordered_children(root, false), (std::vector<std::size_t>{1, 0}));
}

TEST(Layout, OrderedChildrenListsZeroSizesLastInIndexOrder) {
    // Sorted by size, largest first, with equal sizes kept in index order: the 5s at indices 1 and
    // 4, then the 2s at 0 and 2, then the zeros at 3 and 5.
    const scan::Tree tree = build_tree(flat({2, 5, 2, 0, 5, 0}));
    const scan::Node root = tree.root();
    EXPECT_EQ(ordered_children(root, true), (std::vector<std::size_t>{1, 4, 0, 2, 3, 5}));
    EXPECT_EQ(ordered_children(build_tree(flat({0, 0, 0})).root(), true),
              (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_TRUE(ordered_children(build_tree(test::file("x", 9)).root(), true).empty());
}

// Large folders take a different sorting path than small ones; both must give the reference
// order, ties included, whatever range the sizes span.
TEST(Layout, OrderedChildrenMatchesStableSortForLargeFolders) {
    std::mt19937_64 rng(3);
    // Range 4 produces many ties, 70000 a moderate number, and the full 64-bit range almost none.
    for (const std::uint64_t range : {std::uint64_t{4}, std::uint64_t{70000}, ~std::uint64_t{0}}) {
        for (const std::size_t count : {std::size_t{255}, std::size_t{256}, std::size_t{5000}}) {
            std::vector<std::uint64_t> sizes(count);
            for (auto& size : sizes) {
                // About one size in seven is forced to 0, so zeros always appear; with range 4 the
                // modulo adds more.
                size = rng() % 7 == 0 ? 0 : rng() % range;
            }
            std::vector<std::size_t> expected(count);
            std::iota(expected.begin(), expected.end(), std::size_t{0});
            // A stable sort with a strict greater-than keeps ties in index order and leaves zeros
            // last, which is the order ordered_children must return.
            std::stable_sort(expected.begin(), expected.end(),
                             [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
            EXPECT_EQ(ordered_children(build_tree(flat(sizes)).root(), true), expected)
                << "range " << range << " count " << count;
        }
    }
}

TEST(Layout, PartitionSkipsItemsThatCannotBePlaced) {
    const scan::Tree tree = build_tree(flat({3, 1, 0}));
    const scan::Node root = tree.root();
    std::vector<Tile> tiles;
    // Each item pairs a child index with a size. Index 7 lies beyond the folder's three children
    // and {2, 0} is empty, so only {0, 3} and {1, 1} are placed, at 75 and 25 wide.
    const std::vector<Item> items = {{0, 3}, {7, 50}, {2, 0}, {1, 1}};
    // Each tile gets the prefix {4} with its child index appended to the trail, and its depth is
    // set to 2.
    partition(root, {4}, items, {0, 0, 100, 50}, 2, true, 18, tiles);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].trail, (Trail{4, 0}));
    EXPECT_EQ(tiles[0].rect, (Rect{0, 0, 75, 50}));
    EXPECT_EQ(tiles[0].depth, 2u);
    EXPECT_EQ(tiles[1].trail, (Trail{4, 1}));
}

TEST(Layout, BudgetCountsTilesAlreadyInTheList) {
    const scan::Tree tree = build_tree(flat({3, 2, 1}));
    const scan::Node root = tree.root();
    std::vector<Tile> tiles(kTileBudget);
    // The list already holds kTileBudget tiles, so all three children collapse into one aggregate
    // with the folder's trail {9} at depth 1.
    children(root, {9}, {0, 0, 500, 500}, 1, true, 18, tiles);
    ASSERT_EQ(tiles.size(), kTileBudget + 1);
    EXPECT_TRUE(tiles.back().aggregate);
    EXPECT_EQ(tiles.back().name, "3 smaller items");
    EXPECT_EQ(tiles.back().trail, Trail{9});
    EXPECT_EQ(tiles.back().depth, 1u);

    // Removing the aggregate and one filler leaves kTileBudget - 1 tiles, which is exactly one
    // free slot.
    tiles.pop_back();
    tiles.pop_back();
    children(root, {9}, {0, 0, 500, 500}, 1, true, 18, tiles);
    // One slot left: the first split still happens and the single item in A takes the
    // last slot; B = {2, 1} then meets a full list.
    ASSERT_EQ(tiles.size(), kTileBudget + 1);
    EXPECT_EQ(tiles[kTileBudget - 1].trail, (Trail{9, 0}));
    EXPECT_FALSE(tiles[kTileBudget - 1].aggregate);
    EXPECT_TRUE(tiles[kTileBudget].aggregate);
    EXPECT_EQ(tiles[kTileBudget].name, "2 smaller items");
    EXPECT_EQ(tiles[kTileBudget].size, 3u);
}

}  // namespace
}  // namespace plotmere::map
