/*
 * Checks the scan tree's storage: a TreeBuilder hands out MutableNode and MutableChildren handles
 * that set names, types, flags, identities and sizes, and moving the builder into finish() yields
 * a Tree that is read back through Node and Children handles. Each test builds a small tree,
 * finishes it and checks that every value set comes back unchanged, including values at the edges
 * of 8-, 16-, 32- and 64-bit ranges. A builder takes exactly one root before finish(), child
 * blocks may be made first and attached once later, and several threads may add children to
 * different folders of one builder at the same time. The last tests cover ScanControl's shared
 * counter and flag and the texts of ScanError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "plotmere/scan/scan.h"
#include "plotmere/scan/tree_builder.h"

namespace plotmere::scan {
namespace {

// Largest 64-bit value, used to probe where narrow fields must spill into wider storage and where
// the allocated size saturates.
constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

// No identity, no sizes, no children, none of the rare flags, included; the rest as given.
void expect_shape(Node node, EntryType type, bool readable_and_complete) {
    EXPECT_EQ(node.entry_type(), type);
    EXPECT_FALSE(node.identity());
    EXPECT_EQ(node.readable(), readable_and_complete);
    EXPECT_EQ(node.complete(), readable_and_complete);
    EXPECT_TRUE(node.included());
    EXPECT_FALSE(node.symlink() || node.skipped_mount() || node.duplicate_link());
    // One unsigned sum stands in for six separate checks that a fresh node holds no sizes.
    EXPECT_EQ(node.total_bytes() + node.total_blocks() + node.included_bytes() + node.included_blocks() +
                  node.own_bytes() + node.own_blocks(),
              0u);
    EXPECT_TRUE(node.children().empty());
}

// A freshly added entry is a readable, complete File with nothing else set; the default Tree's
// root and every child from add_children are expected to look like this.
void expect_defaults(Node node) {
    expect_shape(node, EntryType::File, true);
}

TEST(Tree, DefaultTreeIsOneDefaultEntry) {
    const Tree tree;
    EXPECT_EQ(tree.root().name(), "");
    expect_defaults(tree.root());
    // entries() includes the root, so the lone default entry gives 1.
    EXPECT_EQ(tree.entries(), 1u);
}

TEST(Tree, UnavailableShape) {
    // unavailable() turns a path that could not be scanned into a one-entry tree whose root keeps
    // the path as its name but has Unknown type and is neither readable nor complete.
    const Tree tree = unavailable("/some/where");
    EXPECT_EQ(tree.root().name(), "/some/where");
    expect_shape(tree.root(), EntryType::Unknown, false);
}

TEST(TreeBuilder, NamesOfEveryLengthKeepTheirBytes) {
    // Around the one-byte length prefix's limit, beyond 16 bits, and bytes that are no text.
    const std::vector<std::string> names = {
        std::string(),         std::string("a"),        std::string(254, 'x'),        std::string(255, 'y'),
        std::string(256, 'z'), std::string(70000, 'w'), std::string("n\xFF\x00m", 4), std::string(23, 'v'),
    };
    // Each name serves once as the root's name, and in every pass all eight also become its
    // children, so each length is tried in both positions.
    for (const std::string& root_name : names) {
        TreeBuilder builder;
        const MutableNode root = builder.add_root(root_name);
        const std::vector<std::string_view> views(names.begin(), names.end());
        builder.add_children(root, views);
        // finish() takes the builder as an rvalue; the builder is spent afterwards and each pass
        // makes a new one.
        const Tree tree = std::move(builder).finish();
        EXPECT_EQ(tree.root().name(), root_name);
        const Children children = tree.root().children();
        ASSERT_EQ(children.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The index goes into the failure message to tell which name broke.
            EXPECT_EQ(children[i].name(), names[i]) << i;
            expect_defaults(children[i]);
        }
    }
}

TEST(TreeBuilder, IdentityRoundTripsThroughTheNarrowAndTheWideForms) {
    // Twenty devices: more than the record numbers itself, so the later ones go to the side.
    const struct {
        std::uint64_t device, inode, links;
    } cases[] = {
        {0, 0, 0},     {kLargest, 1ull << 40, 3}, {7, 9, 65534},
        {7, 9, 65535}, {8, 10, 1ull << 40},       {8, 10, kLargest},
    };
    TreeBuilder builder;
    const MutableNode root = builder.add_root("/");
    std::vector<std::string> names;
    // Forty children, so the six cases repeat: the first twenty get device numbers offset by their
    // index, the last twenty reuse the base devices.
    for (int i = 0; i < 40; ++i) names.push_back(std::to_string(i));
    const std::vector<std::string_view> views(names.begin(), names.end());
    const MutableChildren children = builder.add_children(root, views);
    std::vector<FileIdentity> expected;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto& c = cases[i % std::size(cases)];
        // Worked example: i = 7 picks cases[1] (7 % 6), so the device becomes kLargest + 7, which
        // wraps to 6 in unsigned arithmetic; expected holds the same wrapped value, so the check
        // still matches.
        expected.push_back(FileIdentity{c.device + (i < 20 ? i : 0), c.inode, c.links});
        children[i].set_identity(expected.back());
    }
    // Clearing child 0's identity after it was set checks that nullopt replaces an earlier value;
    // expected[0] is never compared.
    children[0].set_identity(std::nullopt);
    const Tree tree = std::move(builder).finish();
    const Children read = tree.root().children();
    EXPECT_FALSE(read[0].identity());
    for (std::size_t i = 1; i < read.size(); ++i) {
        EXPECT_EQ(read[i].identity(), expected[i]) << i;
    }
}

TEST(TreeBuilder, OwnSizesAndTotals) {
    const struct {
        const char* label;
        std::uint64_t bytes, blocks;
        bool duplicate;
        std::uint64_t total_bytes, total_blocks, included_bytes, included_blocks;
    } cases[] = {
        {"totals equal to own", 10, 8, false, 10, 8, 10, 8},
        {"duplicate link counts no blocks", 10, 8, true, 10, 0, 10, 0},
        {"below an ignored entry", 10, 8, false, 10, 8, 0, 0},
        {"included blocks counted elsewhere", 10, 8, false, 10, 8, 10, 0},
        {"totals unlike own", 10, 8, false, 99, 7, 5, 6},
        {"blocks beyond 32 bits", 1, 0xFFFFFFFEull, false, 1, 0xFFFFFFFEull, 1, 0xFFFFFFFEull},
        {"blocks at the 32-bit mark", 1, 0xFFFFFFFFull, false, 1, 0xFFFFFFFFull, 1, 0xFFFFFFFFull},
        {"largest sizes", kLargest, kLargest, false, kLargest, kLargest, kLargest, 0},
    };
    TreeBuilder builder;
    const MutableNode root = builder.add_root("/");
    // All children share the name "x": sibling names need not be distinct.
    std::vector<std::string_view> names(std::size(cases), "x");
    const MutableChildren children = builder.add_children(root, names);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto& c = cases[i];
        children[i].set_own_size(c.bytes, c.blocks);
        children[i].set_duplicate_link(c.duplicate);
        // Explicit totals are stored as given, even when they contradict the own size or exceed 32
        // bits.
        children[i].set_totals(c.total_bytes, c.total_blocks, c.included_bytes, c.included_blocks);
    }
    // The root gets its own distinct values, so the folder's fields are checked apart from its
    // children's.
    root.set_own_size(1, 2);
    root.set_totals(3, 4, 5, 6);
    const Tree tree = std::move(builder).finish();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const Node node = tree.root().children()[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(node.own_bytes(), c.bytes);
        EXPECT_EQ(node.own_blocks(), c.blocks);
        EXPECT_EQ(node.duplicate_link(), c.duplicate);
        EXPECT_EQ(node.total_bytes(), c.total_bytes);
        EXPECT_EQ(node.total_blocks(), c.total_blocks);
        EXPECT_EQ(node.included_bytes(), c.included_bytes);
        EXPECT_EQ(node.included_blocks(), c.included_blocks);
        // size(true) equals total_bytes in every case here.
        EXPECT_EQ(node.size(true), c.total_bytes);
    }
    const Node folder = tree.root();
    EXPECT_EQ(folder.own_bytes(), 1u);
    EXPECT_EQ(folder.own_blocks(), 2u);
    EXPECT_EQ(folder.total_bytes(), 3u);
    EXPECT_EQ(folder.total_blocks(), 4u);
    EXPECT_EQ(folder.included_bytes(), 5u);
    EXPECT_EQ(folder.included_blocks(), 6u);
}

// Without set_totals, the totals mirror the own size, and marking a duplicate link drops the total
// blocks to zero while the own blocks stay.
TEST(TreeBuilder, UnsetTotalsFollowTheOwnSizes) {
    TreeBuilder builder;
    const MutableNode root = builder.add_root("f");
    root.set_own_size(100, 8);
    // Read on the mutable handle before finish(): derived values are already visible while
    // building.
    EXPECT_EQ(root.total_bytes(), 100u);
    EXPECT_EQ(root.total_blocks(), 8u);
    EXPECT_EQ(root.included_blocks(), 8u);
    root.set_duplicate_link(true);
    EXPECT_EQ(root.total_blocks(), 0u);
    EXPECT_EQ(root.own_blocks(), 8u);
}

TEST(TreeBuilder, AllocatedSizeStopsAtTheLargestSize) {
    // Blocks are counted in 512-byte units, so beyond 2^55 of them the size in bytes would wrap.
    const struct {
        std::uint64_t blocks;
        std::uint64_t bytes;
    } cases[] = {
        {0, 0},
        {(1ull << 55) - 1, ((1ull << 55) - 1) * 512},
        {1ull << 55, kLargest},
        {kLargest, kLargest},
    };
    // (2^55 - 1) * 512 is below 2^64 and comes back exactly, while 2^55 * 512 equals 2^64 and is
    // clamped to kLargest, as is every larger count.
    for (const auto& c : cases) {
        TreeBuilder builder;
        // Bytes are zero, so size(false) can only come from the block count.
        builder.add_root("f").set_own_size(0, c.blocks);
        const Tree tree = std::move(builder).finish();
        EXPECT_EQ(tree.root().size(false), c.bytes) << c.blocks;
    }
}

TEST(TreeBuilder, FlagsAndTypesAreIndependent) {
    TreeBuilder builder;
    const MutableNode root = builder.add_root("/");
    std::vector<std::string_view> names(8, "e");
    const MutableChildren children = builder.add_children(root, names);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const MutableNode n = children[i];
        // i % 4 cycles through the first four EntryType values; the is_dir check below takes value
        // 1 to be Dir.
        n.set_entry_type(static_cast<EntryType>(i % 4));
        // Each flag reads a different bit of i or its negation, so over i = 0..7 every combination
        // appears and no flag follows another; for example i = 5 gives readable, not complete,
        // symlink, not skipped_mount, duplicate_link, not included.
        n.set_readable(i & 1);
        n.set_complete(i & 2);
        n.set_symlink(i & 4);
        n.set_skipped_mount(!(i & 1));
        n.set_duplicate_link(!(i & 2));
        n.set_included(!(i & 4));
        n.set_identity(FileIdentity{i, i, i});
    }
    const Tree tree = std::move(builder).finish();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Node n = tree.root().children()[i];
        EXPECT_EQ(n.entry_type(), static_cast<EntryType>(i % 4));
        EXPECT_EQ(n.is_dir(), i % 4 == 1);
        EXPECT_EQ(n.readable(), bool(i & 1));
        EXPECT_EQ(n.complete(), bool(i & 2));
        EXPECT_EQ(n.symlink(), bool(i & 4));
        EXPECT_EQ(n.skipped_mount(), !(i & 1));
        EXPECT_EQ(n.duplicate_link(), !(i & 2));
        EXPECT_EQ(n.included(), !(i & 4));
        EXPECT_EQ(n.identity(), (FileIdentity{i, i, i}));
    }
}

// A streaming import meets a folder's children before it knows the folder's siblings: blocks
// made first and attached later read exactly like blocks added in place.
TEST(TreeBuilder, ChildrenMadeBeforeTheirFolder) {
    TreeBuilder builder;
    const std::vector<std::string_view> inner = {"x", "y"};
    // add_entries makes a free-standing block of siblings that has no parent yet.
    const MutableChildren grandchildren = builder.add_entries(inner);
    grandchildren[1].set_own_size(5, 1);
    const std::vector<std::string_view> outer = {"a", "b"};
    const MutableChildren children = builder.add_entries(outer);
    children[0].set_entry_type(EntryType::Dir);
    children[0].set_totals(7, 7, 7, 7);  // kept before the folder has children
    // attach gives a folder its child block; the size set earlier on grandchild y travels with it.
    builder.attach(children[0], grandchildren);
    // The root can be added last, after all its descendants exist.
    const MutableNode root = builder.add_root("/r");
    builder.attach(root, children);
    // Attaching the same block twice, or adding a second root, throws logic_error; the tree
    // finished below still holds the first attachment.
    EXPECT_THROW(builder.attach(root, children), std::logic_error);
    EXPECT_THROW(builder.add_root("/again"), std::logic_error);
    const Tree tree = std::move(builder).finish();

    const Node a = tree.root().children()[0];
    EXPECT_EQ(a.name(), "a");
    EXPECT_EQ(a.total_bytes(), 7u);
    ASSERT_EQ(a.children().size(), 2u);
    EXPECT_EQ(a.children()[1].name(), "y");
    EXPECT_EQ(a.children()[1].own_bytes(), 5u);
    // Five entries: the root, a, b, x and y.
    EXPECT_EQ(tree.entries(), 5u);
}

TEST(TreeBuilder, FinishingWithoutARootFails) {
    TreeBuilder builder;
    EXPECT_THROW(std::move(builder).finish(), std::logic_error);
}

TEST(Tree, ChildrenAreARandomAccessRange) {
    TreeBuilder builder;
    const MutableNode root = builder.add_root("/");
    const std::vector<std::string_view> names = {"a", "b", "c", "d"};
    builder.add_children(root, names);
    Tree moved_from = std::move(builder).finish();
    const Node before = moved_from.root();
    const Tree tree = std::move(moved_from);  // moving keeps every handle valid
    // The handle taken before the move still equals the moved tree's root.
    EXPECT_EQ(tree.root(), before);

    const Children children = tree.root().children();
    std::string forward, backward;
    for (const Node child : children) forward += child.name();
    // Reverse iteration here and the iterator arithmetic below require bidirectional and
    // random-access iterators over Children.
    for (auto it = children.rbegin(); it != children.rend(); ++it) backward += (*it).name();
    EXPECT_EQ(forward, "abcd");
    EXPECT_EQ(backward, "dcba");
    const auto found = std::find_if(children.begin(), children.end(), [](Node n) { return n.name() == "c"; });
    EXPECT_EQ(found - children.begin(), 2);
    EXPECT_EQ(children.begin()[3].name(), "d");
    EXPECT_EQ(children.back().name(), "d");
    EXPECT_EQ(std::distance(children.begin(), children.end()), 4);
}

TEST(Tree, BuildingAndReleasingAVeryDeepTreeNeedsNoStack) {
    TreeBuilder builder;
    MutableNode tip = builder.add_root("/");
    const std::vector<std::string_view> one = {"d"};
    for (int i = 0; i < 200000; ++i) {
        // Each pass hangs one child under the previous tip and moves the tip down, giving a chain
        // 200000 folders deep below the root.
        tip = builder.add_children(tip, one)[0];
    }
    Tree tree = std::move(builder).finish();
    // The root plus one entry per pass.
    EXPECT_EQ(tree.entries(), 200001u);
    tree = Tree();  // would overflow the stack if destruction recursed
    // The replacing default Tree has a childless root.
    EXPECT_TRUE(tree.root().children().empty());
}

// The scan builds on several threads at once, each on its own folders; rare values (new
// devices, wide link counts and sizes) share tables between them.
TEST(TreeBuilder, ThreadsBuildDifferentFoldersAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kFolders = 50;
    constexpr int kFiles = 64;
    TreeBuilder builder;
    const MutableNode root = builder.add_root("/");
    std::vector<std::string> names;
    for (int i = 0; i < kThreads * kFolders; ++i) names.push_back("d" + std::to_string(i));
    const std::vector<std::string_view> folder_names(names.begin(), names.end());
    const MutableChildren folders = builder.add_children(root, folder_names);
    const std::vector<std::string_view> file_names(kFiles, "file");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Thread t takes folders t, t + 4, t + 8 and so on, so no two threads add to the same
            // folder.
            for (int f = t; f < kThreads * kFolders; f += kThreads) {
                const MutableChildren files = builder.add_children(folders[f], file_names);
                for (int i = 0; i < kFiles; ++i) {
                    const auto n = static_cast<std::uint64_t>(f * kFiles + i);
                    // Devices n % 23 give 23 distinct devices, every third file has 70000 links
                    // (beyond 16 bits) and every fifth has blocks beyond 32 bits: these are the
                    // rare values that land in shared tables.
                    files[i].set_identity(FileIdentity{n % 23, n, n % 3 == 0 ? 70000u : 1u});
                    files[i].set_own_size(n, n % 5 == 0 ? (1ull << 33) + n : n);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    const Tree tree = std::move(builder).finish();
    // The root plus 200 folders, each counting itself and 64 files: 1 + 200 * 65 = 13001.
    EXPECT_EQ(tree.entries(), 1u + kThreads * kFolders * (1 + kFiles));
    for (int f = 0; f < kThreads * kFolders; ++f) {
        const Children files = tree.root().children()[f].children();
        ASSERT_EQ(files.size(), static_cast<std::size_t>(kFiles));
        for (int i = 0; i < kFiles; ++i) {
            const auto n = static_cast<std::uint64_t>(f * kFiles + i);
            // ASSERT stops the test at the first mismatch rather than reporting thousands.
            ASSERT_EQ(files[i].identity(), (FileIdentity{n % 23, n, n % 3 == 0 ? 70000u : 1u}));
            ASSERT_EQ(files[i].own_blocks(), n % 5 == 0 ? (1ull << 33) + n : n);
        }
    }
}

// Copies of ScanControl share one counter and one cancel flag: counting on either copy shows on
// both, and cancelling twice is allowed.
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
    // Path bytes that are not valid UTF-8 are replaced in the message, and the OS text from
    // os_error_text ends with its number.
    EXPECT_EQ((ScanError{ScanError::Case::Io, "/x\xFFy", os_error_text(2)}).text(),
              "cannot scan '/x\xEF\xBF\xBDy': No such file or directory (os error 2)");
    // to_string gives the enumerator's name.
    EXPECT_EQ(to_string(EntryType::Special), "Special");
}

}  // namespace
}  // namespace plotmere::scan
