// The flat index: breadth-first numbers, trails, paths and subtrees.

#include "plotmere/query/snapshot_index.h"

#include <gtest/gtest.h>

#include <vector>

#include "query_tree.h"

namespace plotmere::query {
namespace {

using test::dir;
using test::file;

// /r: a{x, y}, b, c{z{w}}; breadth-first: r a b c x y z w.
test::Outline sample() {
    // The ids run r=0, a=1, b.mp3=2, c=3, x.png=4, y=5, z=6, w=7. Every expectation below is
    // written in these numbers.
    return dir("/r", {dir("a", {file("x.png", 1), file("y", 2)}), file("b.mp3", 3),
                      dir("c", {dir("z", {file("w", 4)})})});
}

TEST(SnapshotIndex, NumbersEntriesBreadthFirst) {
    const test::Built root(sample());
    const auto index = SnapshotIndex::build(root);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->size(), 8u);
    const char* names[] = {"/r", "a", "b.mp3", "c", "x.png", "y", "z", "w"};
    for (EntryId id = 0; id < 8; ++id) {
        EXPECT_EQ(index->node(id).name(), names[id]) << id;
    }
    // Child ranges are half-open. The root's children 1..3 give {1,4}. A file such as b.mp3 gets
    // an empty range, {6,6}, placed where its children would have started.
    EXPECT_EQ(index->children(0), (IdRange{1, 4}));
    EXPECT_EQ(index->children(1), (IdRange{4, 6}));
    EXPECT_EQ(index->children(2), (IdRange{6, 6}));
    EXPECT_EQ(index->children(6), (IdRange{7, 8}));
    // The root is its own parent, so asking for the root's parent gives 0 rather than an
    // out-of-range id.
    EXPECT_EQ(index->parent(0), 0u);
    EXPECT_EQ(index->parent(5), 1u);
    EXPECT_EQ(index->parent(7), 6u);
    // Each level is the id range at one depth: {0,1} for the root, then {1,4}, {4,7} and {7,8}.
    const std::vector<IdRange> levels(index->levels().begin(), index->levels().end());
    EXPECT_EQ(levels, (std::vector<IdRange>{{0, 1}, {1, 4}, {4, 7}, {7, 8}}));
    // Folders have no kind, and a file with no known extension, such as y, still gets Other.
    EXPECT_EQ(index->kind(0), std::nullopt);
    EXPECT_EQ(index->kind(2), FileKind::Audio);
    EXPECT_EQ(index->kind(4), FileKind::Images);
    EXPECT_EQ(index->kind(5), FileKind::Other);
}

TEST(SnapshotIndex, TrailsAndPathsGoBothWays) {
    const test::Built root(sample());
    const auto index = SnapshotIndex::build(root);
    ASSERT_TRUE(index);
    // A trail lists child positions from the root. {2,0,0} takes c (the third child), then z, then
    // w, which is id 7.
    const struct {
        map::Trail trail;
        EntryId id;
        const char* path;
    } cases[] = {
        {{}, 0, "/r"},        {{0}, 1, "/r/a"}, {{0, 1}, 5, "/r/a/y"}, {{2, 0, 0}, 7, "/r/c/z/w"},
        {{1}, 2, "/r/b.mp3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(index->find(c.trail), c.id) << c.path;
        EXPECT_EQ(index->trail(c.id), c.trail) << c.path;
        EXPECT_EQ(index->path(c.id), c.path);
    }
    // The root has only three children, so position 3 is out of range.
    EXPECT_EQ(index->find(std::vector<std::uint64_t>{3}), std::nullopt);
    EXPECT_EQ(index->find(std::vector<std::uint64_t>{1, 0}), std::nullopt);  // a file has no children
    // The largest 64-bit position must still be rejected as out of range.
    EXPECT_EQ(index->find(std::vector<std::uint64_t>{0, 18446744073709551615ull}), std::nullopt);
    // The second argument starts the trail at id 3 (c), so position 0 gives z, id 6.
    EXPECT_EQ(index->find(std::vector<std::uint64_t>{0}, 3), 6u);  // from c

    // A root named "/" must join as "/etc" and not "//etc".
    const test::Built system_root(dir("/", {file("etc", 1)}));
    EXPECT_EQ(SnapshotIndex::build(system_root)->path(1), "/etc");
}

TEST(SnapshotIndex, SubtreesAndCountsBelow) {
    const test::Built root(sample());
    const auto index = SnapshotIndex::build(root);
    ASSERT_TRUE(index);
    // A subtree is one id range per level. For c (3) that is itself, {3,4}, then z and w together,
    // {6,8}.
    EXPECT_EQ(index->subtree(0), (std::vector<IdRange>{{0, 8}}));
    EXPECT_EQ(index->subtree(3), (std::vector<IdRange>{{3, 4}, {6, 8}}));
    EXPECT_EQ(index->subtree(1), (std::vector<IdRange>{{1, 2}, {4, 6}}));
    EXPECT_EQ(index->subtree(5), (std::vector<IdRange>{{5, 6}}));
    // These count descendants only: the root has 7, a has x and y, c has z and w, and z has w.
    const std::uint64_t below[] = {7, 2, 0, 2, 0, 0, 1, 0};
    for (EntryId id = 0; id < 8; ++id) {
        EXPECT_EQ(index->entries_below(id), below[id]) << id;
    }
}

TEST(SnapshotIndex, ARootFileIsKnownByItsLastComponent) {
    const test::Built root(file("/media/films.d/holiday.MKV", 10));
    const auto index = SnapshotIndex::build(root);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->size(), 1u);
    // The kind comes from the root's last path component. The test expects the upper-case ".MKV"
    // to give Video.
    EXPECT_EQ(index->kind(0), FileKind::Video);
    EXPECT_EQ(index->subtree(0), (std::vector<IdRange>{{0, 1}}));
    EXPECT_EQ(index->entries_below(0), 0u);
}

}  // namespace
}  // namespace plotmere::query
