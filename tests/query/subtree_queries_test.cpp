// Largest files, search and kind totals: exact cases for the rules, and a random tree large
// enough to be split across threads checked against plain recursive walks.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "plotmere/query/kind_totals.h"
#include "plotmere/query/largest_files.h"
#include "plotmere/query/name_search.h"
#include "query_tree.h"

namespace plotmere::query {
namespace {

using test::dir;
using test::file;
using test::link;

// Maps ranked entries back to their names, keeping their order, so that the expected rankings can
// be written as plain lists.
std::vector<std::string> names_of(const SnapshotIndex& index, const std::vector<RankedEntry>& ranked) {
    std::vector<std::string> names;
    for (const RankedEntry& entry : ranked) {
        names.emplace_back(index.node(entry.id).name());
    }
    return names;
}

// The ids are r=0, small=1, empty=2, big=3, sub=4, second=5, mid=6, tie=7, first=8.
TEST(LargestFiles, LargestFirstWithoutEmptyFilesOrUncountedLinks) {
    // Apparent sizes (bytes) and allocated ones (blocks) rank differently.
    const test::Built root(
        dir("/r",
            {file("small", 10, 8), file("empty", 0, 0), file("big", 900, 1),
             dir("sub", {file("mid", 500, 2), file("tie", 500, 2), link("first", 9, 300, 4, true)}),
             link("second", 9, 300, 4, false)},
            4096, 8));
    const auto index = SnapshotIndex::build(root);
    ASSERT_TRUE(index);

    const LargestFiles apparent = largest_files(*index, 0, true, 100);
    // Equal sizes go to the lower id: mid (6) comes before tie (7), and second (5) comes before
    // first (8). The empty file is left out of the list but still counted, so file_count is 7.
    EXPECT_EQ(names_of(*index, apparent.files),
              (std::vector<std::string>{"big", "mid", "tie", "second", "first", "small"}));
    EXPECT_EQ(apparent.file_count, 7u);
    EXPECT_EQ(apparent.files.front().size, 900u);

    const LargestFiles allocated = largest_files(*index, 0, false, 100);
    // Allocated sizes are blocks times 512. small (8 blocks) leads with 4096, and big's 1 block
    // puts it last. second drops out because its blocks were counted at first, which leaves its
    // allocated size at zero.
    EXPECT_EQ(names_of(*index, allocated.files),
              (std::vector<std::string>{"small", "first", "mid", "tie", "big"}));
    EXPECT_EQ(allocated.files.front().size, 8u * 512);

    EXPECT_EQ(names_of(*index, largest_files(*index, 0, true, 2).files),
              (std::vector<std::string>{"big", "mid"}));
    // A limit of zero returns no files.
    EXPECT_TRUE(largest_files(*index, 0, true, 0).files.empty());
    // Trail {3} is sub, the fourth child of the root.
    const auto sub = index->find(std::vector<std::uint64_t>{3});
    const LargestFiles below = largest_files(*index, *sub, true, 100);
    EXPECT_EQ(names_of(*index, below.files), (std::vector<std::string>{"mid", "tie", "first"}));
    EXPECT_EQ(below.file_count, 3u);
    // A file asked about is its own subtree.
    EXPECT_EQ(names_of(*index, largest_files(*index, 1, true, 100).files),
              (std::vector<std::string>{"small"}));
}

// The outer node_modules totals 10 + (10 + 100) + 50 = 170, and the inner one 10 + 100 = 110.
TEST(NameSearch, CountsEveryMatchAndTheSpaceOnce) {
    // Matches nested in a matching folder, and one file with three links of which the scan
    // counted the one outside every match.
    const test::Built root(
        dir("/r", {dir("node_modules",
                       {dir("node_modules", {file("x.js", 100, 1)}, 10, 1), file("y.js", 50, 1)}, 10, 1),
                   dir("keep", {link("a.bin", 7, 4000, 8, true)}, 10, 1),
                   dir("found", {link("b.bin", 7, 4000, 8, false), link("c.bin", 7, 4000, 8, false)}, 10, 1),
                   file("other", 1, 1)}));
    const auto index = SnapshotIndex::build(root);
    ASSERT_TRUE(index);

    // The summed bytes count only topmost matches. The inner node_modules lies inside the outer
    // one, so its 110 is not added again, but it still counts as a match and appears in the top
    // list.
    const SearchOutcome modules = search_names(*index, NamePattern("node_modules"), true, 10);
    EXPECT_EQ(modules.matches, 2u);
    EXPECT_EQ(modules.bytes, 170u);  // the outer folder's size: the inner one is inside it
    EXPECT_EQ(names_of(*index, modules.top), (std::vector<std::string>{"node_modules", "node_modules"}));
    EXPECT_EQ(modules.top[0].size, 170u);
    EXPECT_EQ(modules.top[1].size, 110u);

    // The two uncounted links share one file: its blocks count once, though the scan counted
    // them at a link the search does not cover.
    const SearchOutcome found = search_names(*index, NamePattern("found"), false, 10);
    // found's own block plus the shared file's 8 blocks gives (1 + 8) * 512. The 8 blocks are
    // added once because the only counted link, a.bin, lies outside the match.
    EXPECT_EQ(found.matches, 1u);
    EXPECT_EQ(found.bytes, (1u + 8u) * 512);
    EXPECT_EQ(found.top[0].size, 512u);  // the folder's own size in the map: its links count elsewhere
    // Here a.bin, the counted link, is itself a match, so the 8 blocks are already included and
    // the two uncounted links add nothing. Apparent bytes, on the other hand, count all three
    // links at 4000 each.
    EXPECT_EQ(search_names(*index, NamePattern("*.bin"), false, 10).bytes, 8u * 512);
    EXPECT_EQ(search_names(*index, NamePattern("*.bin"), true, 10).bytes, 3u * 4000);
    // A single uncounted link still brings the file's 8 blocks, because no counted link is among
    // the matches.
    EXPECT_EQ(search_names(*index, NamePattern("c.bin"), false, 10).bytes, 8u * 512);

    // The limit bounds the list, never the count.
    const SearchOutcome all_js = search_names(*index, NamePattern("*.js"), true, 1);
    // x.js (100) outranks y.js (50) for the single slot, while matches and bytes still cover both.
    EXPECT_EQ(all_js.matches, 2u);
    EXPECT_EQ(names_of(*index, all_js.top), (std::vector<std::string>{"x.js"}));
    EXPECT_EQ(all_js.bytes, 150u);

    const SearchOutcome none = search_names(*index, NamePattern("zzz"), true, 10);
    EXPECT_EQ(none.matches, 0u);
    EXPECT_EQ(none.bytes, 0u);
    EXPECT_TRUE(none.top.empty());
    // The root's name is its whole path and never a match.
    EXPECT_EQ(search_names(*index, NamePattern("/r"), true, 10).matches, 0u);
}

// Only the two marking bits are compared, so any other bits in marks do not affect this test.
TEST(NameSearch, MarksMatchesAndTheFoldersAboveThem) {
    const test::Built root(dir("/r", {dir("a", {dir("deep", {file("hit.iso", 1)})}),
                                      dir("b", {file("miss", 1)}), file("top.iso", 1)}));
    const auto index = SnapshotIndex::build(root);
    ASSERT_TRUE(index);
    const SearchOutcome outcome = search_names(*index, NamePattern("*.iso"), true, 10);
    const auto mark = [&](std::vector<std::uint64_t> trail) {
        return outcome.marks[*index->find(trail)] & (kMatches | kHoldsMatches);
    };
    // Every folder on the way down to hit.iso holds a match. b and miss get no mark, and top.iso
    // matches without holding anything.
    EXPECT_EQ(mark({}), kHoldsMatches);
    EXPECT_EQ(mark({0}), kHoldsMatches);
    EXPECT_EQ(mark({0, 0}), kHoldsMatches);
    EXPECT_EQ(mark({0, 0, 0}), kMatches);
    EXPECT_EQ(mark({1}), 0);
    EXPECT_EQ(mark({1, 0}), 0);
    EXPECT_EQ(mark({2}), kMatches);
}

TEST(KindTotals, EveryByteHasOneKindOrIsAFolders) {
    const test::Built root(dir("/r",
                               {file("a.png", 100, 1), file("b.PNG", 50, 1), file("c.mkv", 1000, 3),
                                dir("src", {file("main.c", 10, 1), link("x.so", 4, 70, 2, true)}, 4096, 8),
                                link("y.so", 4, 70, 2, false), file("README", 5, 1)},
                               4096, 8));
    const auto index = SnapshotIndex::build(root);
    ASSERT_TRUE(index);
    const KindTotals apparent = kind_totals(*index, 0, true);
    EXPECT_EQ(apparent.bytes[static_cast<std::size_t>(FileKind::Images)], 150u);
    EXPECT_EQ(apparent.bytes[static_cast<std::size_t>(FileKind::Video)], 1000u);
    EXPECT_EQ(apparent.bytes[static_cast<std::size_t>(FileKind::Code)], 10u);
    EXPECT_EQ(apparent.bytes[static_cast<std::size_t>(FileKind::Binaries)], 140u);
    EXPECT_EQ(apparent.bytes[static_cast<std::size_t>(FileKind::Other)], 5u);
    EXPECT_EQ(apparent.folder_bytes, 8192u);
    const KindTotals allocated = kind_totals(*index, 0, false);
    // Allocated, only x.so's 2 blocks count, because y.so is an uncounted link.
    EXPECT_EQ(allocated.bytes[static_cast<std::size_t>(FileKind::Binaries)], 2u * 512);
    EXPECT_EQ(allocated.folder_bytes, 16u * 512);
    // Trail {3} is src. Only its own contents and its own 4096 folder bytes are counted.
    const KindTotals src = kind_totals(*index, *index->find(std::vector<std::uint64_t>{3}), true);
    EXPECT_EQ(src.bytes[static_cast<std::size_t>(FileKind::Images)], 0u);
    EXPECT_EQ(src.bytes[static_cast<std::size_t>(FileKind::Code)], 10u);
    EXPECT_EQ(src.folder_bytes, 4096u);
}

// A reproducible tree of about 30,000 entries: one folder wider than a task's share, nested
// folders up to nine levels deep, repeated sizes, hard links and empty files.
class RandomTree {
public:
    // random_ is declared before root, so it is seeded before make() draws from it. Reordering the
    // two members would build the tree from an unseeded engine.
    RandomTree() : random_(20240611), root(make()) {}

    std::mt19937 random_;
    const test::Built root;

private:
    // The 6000-file folder sits at trail {0}, and the twelve branches at {1} to {12}.
    test::Outline make() {
        std::vector<test::Outline> wide;
        for (int i = 0; i < 6000; ++i) {
            wide.push_back(make_file(i));
        }
        std::vector<test::Outline> top;
        top.push_back(make_dir("wide", std::move(wide)));
        for (int i = 0; i < 12; ++i) {
            top.push_back(make_branch(0, i));
        }
        test::Outline outline = dir("/random", std::move(top), 4096, 8);
        std::set<std::pair<std::uint64_t, std::uint64_t>> counted;
        recount(outline, counted);
        return outline;
    }

    // The empty extension and the upper-case ".PDF" are included among the names.
    static constexpr const char* kExtensions[] = {".png", ".mkv", ".c", ".iso", "", ".log", ".so.1", ".PDF"};

    test::Outline make_file(int n) {
        const std::string name =
            "f" + std::to_string(n) + kExtensions[random_() % (sizeof kExtensions / sizeof *kExtensions)];
        // About one draw in five gives an empty file. Otherwise the size is a multiple of 1000 up
        // to 63000, which can also be 0, so sizes often repeat and ties occur.
        const std::uint64_t bytes = random_() % 5 == 0 ? 0 : (random_() % 64) * 1000;
        // About one file in forty becomes a link to one of only 30 inodes, so several links share
        // a file across the tree. recount later decides which of them keeps its blocks.
        if (random_() % 40 == 0) {
            return link(name, 1 + random_() % 30, 5000, 10, true);
        }
        // Blocks are rounded up: 1000 bytes gives (1000 + 511) / 512 = 2.
        return file(name, bytes, (bytes + 511) / 512);
    }

    test::Outline make_dir(std::string name, std::vector<test::Outline> children) {
        return dir(std::move(name), std::move(children), 4096, 8);
    }

    // Depths 0 to 8 give nine folder levels per branch. Every third branch at each level is named
    // node_modules plus its depth, so the name patterns below find nested folder matches.
    test::Outline make_branch(int depth, int n) {
        std::vector<test::Outline> children;
        const int files = static_cast<int>(random_() % 40);
        for (int i = 0; i < files; ++i) {
            children.push_back(make_file(i));
        }
        if (depth < 8) {
            const int folders = static_cast<int>(random_() % 4);
            for (int i = 0; i < folders; ++i) {
                children.push_back(make_branch(depth + 1, i));
            }
        }
        return make_dir((n % 3 == 0 ? "node_modules" : "d") + std::to_string(depth), std::move(children));
    }

    // What a scan's reduction does: totals from the children, a hard link's blocks counted at
    // its first link in walk order only.
    static void recount(test::Outline& node, std::set<std::pair<std::uint64_t, std::uint64_t>>& counted) {
        // This runs parent first, then children in order, which is the order in which "first link"
        // is decided. It replaces the totals that dir() summed, because those still counted every
        // link's blocks.
        std::uint64_t bytes = node.bytes;
        std::uint64_t blocks = node.blocks;
        // Only non-folder entries with an identity are links. The first one seen for a file keeps
        // its blocks in its totals, and later ones total zero blocks but keep their own block
        // count.
        if (const auto id = node.identity; id && !node.is_dir()) {
            const bool first = counted.insert({id->device, id->inode}).second;
            node.duplicateLink = !first;
            blocks = first ? blocks : 0;
        }
        for (test::Outline& child : node.children) {
            recount(child, counted);
            bytes += child.totalBytes;
            blocks += child.totalBlocks;
        }
        node.set_totals(bytes, blocks);
    }
};

// Calls visit(node, trail, ancestor_matched) for every node, parents first.
void walk(const scan::Node& node, map::Trail& trail,
          const std::function<void(const scan::Node&, const map::Trail&)>& visit) {
    // The trail is pushed before each child and popped after it, so during visit it always holds
    // the current node's path from the root.
    visit(node, trail);
    const auto children = node.children();
    for (std::size_t k = 0; k < children.size(); ++k) {
        trail.push_back(k);
        walk(children[k], trail, visit);
        trail.pop_back();
    }
}

TEST(SubtreeQueries, AgreeWithPlainWalksOnALargeTree) {
    const RandomTree tree;
    const auto index = SnapshotIndex::build(tree.root);
    ASSERT_TRUE(index);
    ASSERT_GT(index->size(), 20000u);

    // The root, the wide folder, one branch, an entry two levels down and a single file in the
    // wide folder, which must act as its own subtree.
    const map::Trail tops[] = {{}, {0}, {1}, {4, 0}, {0, 17}};
    for (const map::Trail& top_trail : tops) {
        const std::optional<EntryId> top = index->find(top_trail);
        ASSERT_TRUE(top);
        const scan::Node top_node = index->node(*top);
        for (const bool apparent : {true, false}) {
            std::vector<RankedEntry> files;
            std::uint64_t file_count = 0;
            std::uint64_t entries = 0;
            KindTotals kinds;
            map::Trail trail = top_trail;
            walk(top_node, trail, [&](const scan::Node& node, const map::Trail& at) {
                ++entries;
                const auto kind = kind_of(node);
                if (kind) {
                    kinds.bytes[static_cast<std::size_t>(*kind)] += node.size(apparent);
                } else {
                    // Folders have no kind, so only their own size counts toward folder bytes.
                    // Their contents are counted at each descendant.
                    kinds.folder_bytes += apparent ? node.own_bytes() : node.own_blocks() * 512;
                }
                if (node.entry_type() == scan::EntryType::File) {
                    ++file_count;
                    if (node.size(apparent) > 0) {
                        files.push_back({node.size(apparent), *index->find(at)});
                    }
                }
            });
            // The reference list is sorted with the same ranks_before and cut to the same limit of
            // 100, so ties are ordered identically.
            std::sort(files.begin(), files.end(), ranks_before);
            files.resize(std::min<std::size_t>(files.size(), 100));
            const LargestFiles largest = largest_files(*index, *top, apparent, 100);
            EXPECT_EQ(largest.files, files);
            EXPECT_EQ(largest.file_count, file_count);
            // The walk also counted top itself, which entries_below leaves out.
            EXPECT_EQ(index->entries_below(*top), entries - 1);
            const KindTotals totals = kind_totals(*index, *top, apparent);
            EXPECT_EQ(totals.bytes, kinds.bytes);
            EXPECT_EQ(totals.folder_bytes, kinds.folder_bytes);
            std::uint64_t sum = totals.folder_bytes;
            for (const std::uint64_t bytes : totals.bytes) {
                sum += bytes;
            }
            // Every byte of the subtree has exactly one kind or is a folder's own. The sum can
            // match the total only if uncounted links contribute zero allocated bytes.
            EXPECT_EQ(sum, top_node.size(apparent));
        }
    }

    // "f1" matches any name containing it, such as f12.c. "[a-d]?" matches the folders d0 to d8.
    // "*.so.?" matches ".so.1". "zzz" matches nothing.
    for (const char* text : {"*.png", "node_modules*", "f1", "[a-d]?", "*.so.?", "zzz"}) {
        const NamePattern pattern(text);
        for (const bool apparent : {true, false}) {
            // The space of the matches: the topmost matches' sizes, with hard links that the scan
            // left out of them (counted at a link elsewhere) added back once each.
            std::uint64_t matches = 0;
            std::uint64_t bytes = 0;
            std::vector<RankedEntry> ranked;
            std::vector<std::uint8_t> marks(index->size(), 0);
            std::set<std::pair<std::uint64_t, std::uint64_t>> links_inside;
            std::set<std::pair<std::uint64_t, std::uint64_t>> links_counted_inside;
            std::function<bool(const scan::Node&, map::Trail&, bool)> visit =
                [&](const scan::Node& node, map::Trail& trail, bool inside) -> bool {
                const EntryId id = *index->find(trail);
                // The root is never a match, because its name is its whole path.
                const bool match = !trail.empty() && pattern.matches(node.name());
                if (match) {
                    ++matches;
                    ranked.push_back({node.size(apparent), id});
                    // Only topmost matches add their size, since a nested match's size is already
                    // inside its matching ancestor's total.
                    if (!inside) {
                        bytes += node.size(apparent);
                    }
                }
                // These collect the identity of every link at or below a match, and separately
                // those whose counted link is among them.
                if ((inside || match) && node.identity() && !node.is_dir()) {
                    links_inside.insert({node.identity()->device, node.identity()->inode});
                    if (!node.duplicate_link()) {
                        links_counted_inside.insert({node.identity()->device, node.identity()->inode});
                    }
                }
                bool holds = false;
                const auto children = node.children();
                for (std::size_t k = 0; k < children.size(); ++k) {
                    trail.push_back(k);
                    // The recursion is placed before the ||, so every child is always visited even
                    // once holds is true.
                    holds = visit(children[k], trail, inside || match) || holds;
                    trail.pop_back();
                }
                marks[id] = static_cast<std::uint8_t>((match ? kMatches : 0) | (holds ? kHoldsMatches : 0));
                return match || holds;
            };
            map::Trail trail;
            visit(tree.root, trail, false);
            if (!apparent) {
                // Each file whose links inside matches were all uncounted adds its blocks once.
                // Every link in this tree has 10 blocks, so that is 10 * 512 per file.
                bytes += 10 * 512 * (links_inside.size() - links_counted_inside.size());
            }
            std::sort(ranked.begin(), ranked.end(), ranks_before);
            // The reference is cut to 50 to match the limit passed to search_names.
            ranked.resize(std::min<std::size_t>(ranked.size(), 50));

            const SearchOutcome outcome = search_names(*index, pattern, apparent, 50);
            EXPECT_EQ(outcome.matches, matches) << text;
            EXPECT_EQ(outcome.bytes, bytes) << text << (apparent ? " apparent" : " allocated");
            EXPECT_EQ(outcome.top, ranked) << text;
            for (EntryId id = 0; id < index->size(); ++id) {
                // Every id's marks must agree, not only those of the matches.
                ASSERT_EQ(outcome.marks[id] & (kMatches | kHoldsMatches), marks[id]) << text << " at " << id;
            }
        }
    }
}

}  // namespace
}  // namespace plotmere::query
