// Layout over whole trees: the view trail, nesting rules, depth limit, names, the tile budget
// and the invariants every frame relies on.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "plotmere/map/layout.h"
#include "tree_builder.h"

namespace plotmere::map {
namespace {

using test::build_tree;
using test::dir;
using test::file;

// Checks layout over nested trees: which tiles appear for a given view trail, when a folder tile
// also shows its children, how deep nesting goes, and how tiles are named and held to the tile
// budget. A folder's children are laid out in a nested rectangle that is inset by kInset on the
// sides and bottom and by the header height on top. They are emitted right after their folder's
// tile, one depth deeper. A random-tree test walks the emitted list with a stack of open folders
// and checks these rules on arbitrary input.
struct NestingCase {
    std::string label;
    Rect rect;
    float header;
    std::optional<Rect> nested;  // the lone file's tile inside the folder, when shown
};

class NestingTest : public ::testing::TestWithParam<NestingCase> {};

// The lone file fills the whole nested rectangle. For example, 37 x 100 with header 18 gives x +
// 3, y + 18, 37 - 6 = 31 wide and 100 - 18 - 3 = 79 high.
TEST_P(NestingTest, FolderShowsChildrenOnlyWhenLargeEnough) {
    const NestingCase& c = GetParam();
    const scan::Tree tree = build_tree(dir("/", {dir("d", {file("x", 10)})}));
    const scan::Node root = tree.root();
    const std::vector<Tile> tiles = layout(root, {}, c.rect, true, c.header);
    ASSERT_FALSE(tiles.empty());
    EXPECT_EQ(tiles[0].trail, Trail{0});
    EXPECT_EQ(tiles[0].name, "d");
    EXPECT_EQ(tiles[0].rect, c.rect);
    EXPECT_TRUE(tiles[0].folder);
    // A nullopt row expects the folder tile alone.
    if (!c.nested) {
        EXPECT_EQ(tiles.size(), 1u);
        return;
    }
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[1].trail, (Trail{0, 0}));
    EXPECT_EQ(tiles[1].name, "x");
    EXPECT_EQ(tiles[1].rect, *c.nested);
    EXPECT_EQ(tiles[1].depth, 1u);
    EXPECT_FALSE(tiles[1].folder);
}

// With header 18, a width of 36 or a height of 37 shows no children, while 37 wide or 37.5 high
// does. With no header, the nested rectangle starts at the folder's top edge.
INSTANTIATE_TEST_SUITE_P(
    Layout, NestingTest,
    ::testing::Values(
        NestingCase{"width_36_hides", {0, 0, 36, 100}, 18, std::nullopt},
        NestingCase{"width_37_shows", {0, 0, 37, 100}, 18, Rect{3, 18, 31, 79}},
        NestingCase{"height_header_plus_19_hides", {0, 0, 100, 37}, 18, std::nullopt},
        NestingCase{"height_above_header_plus_19_shows", {0, 0, 100, 37.5f}, 18, Rect{3, 18, 94, 16.5f}},
        NestingCase{"offset_rect", {10, 20, 200, 100}, 18, Rect{13, 38, 194, 79}},
        NestingCase{"no_header", {0, 0, 100, 20}, 0, Rect{3, 0, 94, 17}}),
    [](const auto& row) { return row.param.label; });

TEST(Layout, AggregateInsideNestedFolderCarriesThatFoldersTrail) {
    // "d" fills the square; inside it "big" takes group A and leaves a strip under 2 points
    // wide to the two small files.
    const scan::Tree tree =
        build_tree(dir("/", {file("empty", 0), dir("d", {file("big", 100), file("a", 1), file("b", 1)})}));
    const scan::Node root = tree.root();
    const std::vector<Tile> tiles = layout(root, {}, {0, 0, 100, 100}, true, 18);
    ASSERT_EQ(tiles.size(), 3u);
    // "empty" has size 0 and gets no tile, so "d" comes first with trail {1}.
    EXPECT_EQ(tiles[0].trail, Trail{1});
    EXPECT_EQ(tiles[1].trail, (Trail{1, 0}));
    EXPECT_EQ(tiles[1].depth, 1u);
    EXPECT_TRUE(tiles[2].aggregate);
    EXPECT_EQ(tiles[2].name, "2 smaller items");
    // The aggregate stands for children of "d", so it takes "d"'s trail and their depth of 1.
    EXPECT_EQ(tiles[2].trail, Trail{1});
    EXPECT_EQ(tiles[2].depth, 1u);
    EXPECT_EQ(tiles[2].size, 2u);
}

TEST(Layout, NestingStopsAtMaximumDepth) {
    test::EntryOutline chain = file("leaf", 100);
    // The chain is built from the leaf outward, so d1 becomes the root and d70 holds the leaf.
    for (int level = 70; level > 0; --level) {
        std::vector<test::EntryOutline> inner;
        inner.push_back(std::move(chain));
        chain = dir("d" + std::to_string(level), std::move(inner));
    }
    const scan::Tree tree = build_tree(chain);
    const scan::Node node = tree.root();
    const std::vector<Tile> tiles = layout(node, {}, {0, 0, 1000, 1000}, true, 0);
    // Tile k is folder d(k + 2) with a trail of k + 1 zeros, so a last name of "d66" fixes
    // kMaximumDepth at 64.
    ASSERT_EQ(tiles.size(), kMaximumDepth + 1);
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        EXPECT_EQ(tiles[k].depth, k);
        EXPECT_EQ(tiles[k].trail, Trail(k + 1, 0));
        EXPECT_TRUE(tiles[k].folder);
    }
    EXPECT_EQ(tiles.back().name, "d66");  // the root is d1

    // Viewing further down restarts the depth count at the view.
    const std::vector<Tile> deeper = layout(node, Trail(10, 0), {0, 0, 1000, 1000}, true, 0);
    ASSERT_EQ(deeper.size(), 60u);  // d12 … d70 and the leaf
    EXPECT_EQ(deeper.back().name, "leaf");
    EXPECT_EQ(deeper.back().depth, 59u);
}

// Expected tiles for one view trail, in emission order; each depth defaults to 0 and counts from
// the view.
struct ViewCase {
    std::string label;
    Trail view;
    struct Expected {
        Trail trail;
        std::string name;
        unsigned depth = 0;
    };
    std::vector<Expected> expected;
};

class ViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewTest, FollowsViewTrail) {
    const ViewCase& c = GetParam();
    // Child indices are docs 0, big.bin 1, empty 2 and the invalid-UTF-8 name 3; inside docs,
    // a.txt is 0 and b.txt is 1.
    const scan::Tree tree =
        build_tree(dir("/srv/data", {dir("docs", {file("a.txt", 10), file("b.txt", 0)}), file("big.bin", 100),
                                     file("empty", 0), file("bad\xff name", 5)}));
    const scan::Node root = tree.root();
    const Rect rect{5, 6, 300, 200};
    const std::vector<Tile> tiles = layout(root, c.view, rect, true, 18);
    ASSERT_EQ(tiles.size(), c.expected.size());
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        EXPECT_EQ(tiles[k].trail, c.expected[k].trail);
        EXPECT_EQ(tiles[k].name, c.expected[k].name);
        EXPECT_EQ(tiles[k].depth, c.expected[k].depth);
    }
    // A view that yields a single tile fills the whole rectangle.
    if (tiles.size() == 1) {
        EXPECT_EQ(tiles[0].rect, rect);
    }
}

// At the root, big.bin (100) comes before docs (10), a.txt follows docs at depth 1, and the 5-byte
// file comes last; zero-size entries get no tile. The invalid byte is shown as U+FFFD, encoded as
// EF BF BD. A trail that is out of range, lies below a file or points to a zero-size entry yields
// no tiles.
INSTANTIATE_TEST_SUITE_P(
    Layout, ViewTest,
    ::testing::Values(
        ViewCase{"root_folder",
                 {},
                 {{{1}, "big.bin"}, {{0}, "docs"}, {{0, 0}, "a.txt", 1}, {{3}, "bad\xEF\xBF\xBD name"}}},
        ViewCase{"nested_folder_skips_zero_size", {0}, {{{0, 0}, "a.txt"}}},
        ViewCase{"file_covers_view", {1}, {{{1}, "big.bin"}}},
        ViewCase{"invalid_utf8_name_replaced", {3}, {{{3}, "bad\xEF\xBF\xBD name"}}},
        ViewCase{"zero_size_file", {2}, {}}, ViewCase{"index_out_of_range", {4}, {}},
        ViewCase{"huge_index", {~std::uint64_t{0}}, {}}, ViewCase{"index_below_a_file", {1, 0}, {}},
        ViewCase{"out_of_range_deeper", {0, 2}, {}}),
    [](const auto& row) { return row.param.label; });

TEST(Layout, FileAsRootIsNamedByItsLastComponent) {
    // The trail is empty because the file itself is the view.
    const auto one = layout(build_tree(file("/var/log/syslog", 7)).root(), {}, {0, 0, 50, 50}, true, 18);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, "syslog");
    EXPECT_EQ(one[0].trail, Trail{});
    EXPECT_EQ(one[0].size, 7u);
    EXPECT_FALSE(one[0].folder);

    // A path of just "/" has no last component, so the name is empty.
    const auto unnamed = layout(build_tree(file("/", 7)).root(), {}, {0, 0, 50, 50}, true, 18);
    ASSERT_EQ(unnamed.size(), 1u);
    EXPECT_EQ(unnamed[0].name, "");

    // Allocated measure: no blocks, no tile.
    EXPECT_TRUE(layout(build_tree(file("/x", 7, 0)).root(), {}, {0, 0, 50, 50}, false, 18).empty());
}

TEST(Layout, TileBudgetBoundsHugeFolder) {
    std::vector<std::uint64_t> sizes(20000, 4096);
    const scan::Tree tree = build_tree(test::flat(sizes));
    const scan::Node root = tree.root();
    const std::vector<Tile> tiles = layout(root, {}, {0, 0, 100000, 100000}, true, 18);
    // Every tile has ample room, so aggregates come only from the budget; each split still
    // under way when the list fills contributes at most one more tile per recursion level.
    ASSERT_GE(tiles.size(), kTileBudget);
    EXPECT_LT(tiles.size(), kTileBudget + 32);
    std::uint64_t sum = 0;
    std::set<Trail> trails;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        sum += tiles[k].size;
        // Aggregates may appear only after the budget is reached, and they then stand for children
        // of the root view.
        if (tiles[k].aggregate) {
            EXPECT_GE(k, kTileBudget) << "aggregate before the budget was reached";
            EXPECT_EQ(tiles[k].trail, Trail{});
        } else {
            // insert returns false for a trail that has already appeared.
            EXPECT_TRUE(trails.insert(tiles[k].trail).second);
        }
    }
    // No bytes are lost or counted twice between tiles and aggregates.
    EXPECT_EQ(sum, 20000u * 4096);
}

// A random tree of folders and files, some of them empty.
test::EntryOutline random_tree(std::mt19937_64& rng, int depth, std::uint64_t& next_name) {
    std::vector<test::EntryOutline> kids;
    // A folder gets up to 8 entries down to depth 4 and at most 2 below that, which keeps trees
    // bounded.
    const int count = static_cast<int>(rng() % (depth > 4 ? 3 : 9));
    for (int i = 0; i < count; ++i) {
        const std::string name = "n" + std::to_string(next_name++);
        // One entry in three becomes a subfolder while the depth is under 6.
        if (depth < 6 && rng() % 3 == 0) {
            kids.push_back(random_tree(rng, depth + 1, next_name));
            // The recursive call names its folder "/r"; the unique name replaces that.
            kids.back().name = name;
        } else {
            const std::uint64_t size =
                rng() % 5 == 0 ? 0 : (rng() % 4 == 0 ? rng() % 1000000000 : rng() % 5000);
            kids.push_back(file(name, size));
        }
    }
    return dir("/r", std::move(kids));
}

bool inside(const Rect& inner, const Rect& outer) {
    // A slack of a thousandth of the larger side absorbs float rounding in the split arithmetic.
    const float slack = 1e-3f * std::max(outer.w, outer.h);
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.w <= outer.x + outer.w + slack && inner.y + inner.h <= outer.y + outer.h + slack;
}

// The invariants frames and navigation rely on: unique trails, aggregates carrying their
// folder's trail, nested tiles inside their folder's nested rectangle and emitted right after
// it, and a deterministic result.
TEST(Layout, RandomTreesKeepFrameInvariants) {
    // Even seeds use apparent sizes and odd seeds allocated ones; the header varies from 0 to 29.
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937_64 rng(seed);
        std::uint64_t next_name = 0;
        const scan::Tree tree = build_tree(random_tree(rng, 0, next_name));
        const scan::Node root = tree.root();
        const float header = static_cast<float>(rng() % 30);
        const Rect view{0, 0, 200 + static_cast<float>(rng() % 1500), 150 + static_cast<float>(rng() % 900)};
        const std::vector<Tile> tiles = layout(root, {}, view, seed % 2 == 0, header);
        // Determinism is checked only by comparing the tile counts of two layouts of the same
        // tree.
        EXPECT_EQ(tiles.size(), layout(root, {}, view, seed % 2 == 0, header).size());

        std::set<Trail> trails;
        // Open folders along the current branch: (trail, nested rect).
        std::vector<std::pair<Trail, Rect>> open = {{Trail{}, view}};
        for (const Tile& tile : tiles) {
            ASSERT_LE(tile.depth, kMaximumDepth);
            // A tile may nest only in a folder still on the stack; a deeper depth means its folder
            // tile was not emitted just before it.
            ASSERT_LT(tile.depth, open.size()) << "tile nested in a folder that was not emitted just before";
            // Dropping deeper entries closes folders whose children have all been emitted.
            open.resize(tile.depth + 1);
            const auto& [folder_trail, folder_rect] = open.back();
            EXPECT_TRUE(inside(tile.rect, folder_rect));
            // No tile of any kind, aggregates included, may have size 0.
            EXPECT_GT(tile.size, 0u);
            if (tile.aggregate) {
                EXPECT_EQ(tile.trail, folder_trail);
                continue;
            }
            EXPECT_TRUE(trails.insert(tile.trail).second);
            // A non-aggregate tile is a direct child of the open folder, so its trail is the
            // folder's trail plus one index.
            ASSERT_EQ(tile.trail.size(), folder_trail.size() + 1);
            EXPECT_TRUE(std::equal(folder_trail.begin(), folder_trail.end(), tile.trail.begin()));
            if (tile.folder) {
                // This is the same nested rectangle as in the nesting cases: inset by kInset on
                // the sides and bottom and by the header on top.
                open.emplace_back(tile.trail, Rect{tile.rect.x + kInset, tile.rect.y + header,
                                                   tile.rect.w - 2 * kInset, tile.rect.h - header - kInset});
            }
        }
    }
}

}  // namespace
}  // namespace plotmere::map
