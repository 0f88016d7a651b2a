// Frames with options, the largest files, search and showing an entry, through the C interface.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <string>

#include "core_session.h"
#include "plotmere/map/layout.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

// The five flags the combined-frame checks ask for together; PM_FRAME_BYTES, PM_FRAME_CHANGE and
// PM_FRAME_LINKS are left out, so the full frame expected below has no bytes, change or links
// keys.
constexpr std::uint32_t kAllOptions =
    PM_FRAME_ITEMS | PM_FRAME_KINDS | PM_FRAME_SEARCH | PM_FRAME_LEGEND | PM_FRAME_REVISION;

// Uses lstat, so a symbolic link reports its own metadata and not its target's. A failed call is
// recorded as a non-fatal failure naming the path, and the zeroed struct is still returned, so its
// sizes read as 0.
struct stat lstat_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// The entry's own apparent size. For a folder this is the directory inode's st_size and not its
// contents, which is why callers add the file bytes on top.
std::uint64_t own_size(const std::string& path) {
    return static_cast<std::uint64_t>(lstat_of(path).st_size);
}

// Asks for a frame with the fixed arguments 100, 50 and 16. A null answer becomes the text
// "<null>", so a refused call fails the comparison instead of dereferencing null.
std::string framed(pm_session* session, std::uint32_t options, bool apparent = true) {
    return take(pm_frame_with_options_json(session, apparent, 100, 50, 16, options)).value_or("<null>");
}

std::string searched(pm_session* session, const char* pattern, bool apparent = true,
                     std::uint32_t limit = 100) {
    // A limit of 100 is above every match count in these trees, so by default nothing is cut from
    // the list.
    return take(pm_search_json(session, pattern, apparent, limit)).value_or("<null>");
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A file of one name as a list of found entries shows it; `id` is its number in the snapshot.
std::string listed_file(const TempTree& tree, const std::string& trail, const std::string& relative,
                        std::uint64_t bytes, const std::string& kind, int id) {
    // The name is the text after the last slash. For a top-level name rfind gives npos, and npos +
    // 1 wraps to 0, so "photo.PNG" is kept whole while "sub/main.c" gives "main.c". Links is fixed
    // at 1 and shortened at false, so this only matches single-name rows with full paths.
    return "{\"trail\":[" + trail + "],\"name\":\"" + relative.substr(relative.rfind('/') + 1) +
           "\",\"path\":\"" + tree.path(relative) + "\",\"size\":\"" + map::size_label(bytes) +
           "\",\"folder\":false,\"complete\":true,\"bytes\":" + std::to_string(bytes) + ",\"kind\":\"" +
           kind + "\",\"links\":1,\"id\":" + std::to_string(id) + ",\"shortened\":false}";
}

// root: photo.PNG (30,000 bytes), sub/{empty, main.c (1,000 bytes)}.
class QueryTree {
public:
    QueryTree() {
        tree.file("photo.PNG", 30000);
        tree.mkdir("sub");
        tree.file("sub/empty", 0);
        tree.file("sub/main.c", 1000);
    }
    std::string entry(const std::string& trail, const std::string& relative, const std::string& size,
                      bool folder, const std::string& extra) const {
        // Takes the same last-component rule as listed_file, so "sub" and "photo.PNG" come out
        // whole.
        const std::string name = relative.substr(relative.rfind('/') + 1);
        // The `extra` text is spliced in right after "complete", where the options add their keys.
        // This lets each test state the exact key order it expects. The size arrives already
        // formatted, for example "29.3 KiB" for 30,000 bytes (30000 / 1024 ≈ 29.3).
        return "{\"trail\":[" + trail + "],\"name\":\"" + name + "\",\"path\":\"" + tree.path(relative) +
               "\",\"size\":\"" + size + "\",\"folder\":" + (folder ? "true" : "false") +
               ",\"complete\":true" + extra + "}";
    }
    // The tree lives exactly as long as the QueryTree that owns it, so each test's files exist for
    // the whole test.
    TempTree tree;
};

TEST(CoreFrameOptions, WithoutOptionsTheFrameIsThePlainOne) {
    const QueryTree files;
    const SessionPtr session = make_session();
    // Option 0 is compared against the plain frame before any scan, after a scan, after navigation
    // and with a search active.
    EXPECT_EQ(framed(session.get(), 0), frame(session.get()));
    scan_and_wait(session.get(), files.tree.root());
    EXPECT_EQ(framed(session.get(), 0), frame(session.get()));
    // These moves put the view in sub and select main.c, so the plain frame being compared has
    // both a non-root path and a selection.
    ASSERT_TRUE(pm_navigate(session.get(), 1, "[1]"));
    ASSERT_TRUE(pm_navigate(session.get(), 0, "[1,1]"));
    searched(session.get(), "main");  // an active search changes nothing either
    EXPECT_EQ(framed(session.get(), 0, false), frame(session.get(), false));

    // Unknown options are refused like bad sizes.
    EXPECT_EQ(pm_frame_with_options_json(session.get(), true, 100, 50, 16, 1u << 8), nullptr);
    // Bit 8 and bit 31 both lie outside the flags in use, and each makes the call answer null.
    EXPECT_EQ(pm_frame_with_options_json(session.get(), true, 100, 50, 16, 0x80000000u), nullptr);
    // A negative first size is refused with the same null as an unknown option.
    EXPECT_EQ(pm_frame_with_options_json(session.get(), true, -1, 50, 16, PM_FRAME_ITEMS), nullptr);
    // A null session is refused before anything else is read.
    EXPECT_EQ(pm_frame_with_options_json(nullptr, true, 100, 50, 16, PM_FRAME_ITEMS), nullptr);
}

TEST(CoreFrameOptions, EachOptionAddsItsKeysInOrder) {
    const QueryTree files;
    const TempTree& tree = files.tree;
    const SessionPtr session = make_session();
    // Before any scan every key still appears: the lists are empty, revision is 0, and search and
    // legend are null.
    EXPECT_EQ(
        framed(session.get(), kAllOptions),
        R"({"root_path":"","path":"","size":"","can_up":false,"selection":null,"entries":[],"tiles":[],)"
        R"("revision":0,"search":null,"legend":null})");
    scan_and_wait(session.get(), tree.root());
    ASSERT_TRUE(pm_navigate(session.get(), 0, "[1,1]"));
    // rfind with position 0 is a prefix test. The search answer must start with revision 1, the
    // first scan's snapshot.
    ASSERT_EQ(searched(session.get(), "main").rfind("{\"revision\":1,", 0), 0u);

    // The sub folder's apparent size is its own directory size plus main.c's 1,000 bytes. The
    // empty file adds 0.
    const std::uint64_t sub = own_size(tree.path("sub")) + 1000;
    const std::string all = framed(session.get(), kAllOptions);
    // For a file, items is null. The upper-case .PNG extension still classifies as images, and
    // photo.PNG does not match "main".
    const std::string photo_keys = R"(,"items":null,"kind":"images","match":false,"contains_match":false)";
    // For a folder, items counts its two children and kind is null. It is not itself a match, but
    // contains_match is true because main.c inside it matches.
    const std::string sub_keys = R"(,"items":2,"kind":null,"match":false,"contains_match":true)";
    // The selection and the two root entries must appear in sequence, with keys in the order
    // items, kind, match, contains_match.
    EXPECT_TRUE(
        has(all, "\"selection\":" +
                     files.entry("1,1", "sub/main.c", "1000 B", false,
                                 R"(,"items":null,"kind":"code","match":true,"contains_match":false)") +
                     ",\"entries\":[" + files.entry("0", "photo.PNG", "29.3 KiB", false, photo_keys) + "," +
                     files.entry("1", "sub", map::size_label(sub), true, sub_keys) + "],"))
        << all;
    // Tiles wrap the same entry object, followed by their coordinates.
    EXPECT_TRUE(
        has(all, "{\"entry\":" + files.entry("0", "photo.PNG", "29.3 KiB", false, photo_keys) + ",\"x\":"))
        << all;
    // Legend bytes = the root's and sub's own directory sizes + 30,000 + 1,000 (+0 for the empty
    // file), and folder_bytes is the directory part alone.
    const std::uint64_t folders = own_size(tree.root()) + own_size(tree.path("sub"));
    // All ten kinds are listed in a fixed order, including those with 0 bytes.
    const std::string legend =
        "{\"bytes\":" + std::to_string(folders + 31000) + ",\"size\":\"" + map::size_label(folders + 31000) +
        "\",\"folder_bytes\":" + std::to_string(folders) +
        R"(,"kinds":[{"kind":"images","bytes":30000,"size":"29.3 KiB"},{"kind":"video","bytes":0,"size":"0 B"},)"
        R"({"kind":"audio","bytes":0,"size":"0 B"},{"kind":"archives","bytes":0,"size":"0 B"},)"
        R"({"kind":"documents","bytes":0,"size":"0 B"},{"kind":"code","bytes":1000,"size":"1000 B"},)"
        R"({"kind":"binaries","bytes":0,"size":"0 B"},{"kind":"packages","bytes":0,"size":"0 B"},)"
        R"({"kind":"system","bytes":0,"size":"0 B"},{"kind":"other","bytes":0,"size":"0 B"}]})";
    // Everything after the last entries or tiles array: revision, then the active pattern, then
    // the legend, closing the object.
    EXPECT_EQ(all.substr(all.find("],\"revision\":") + 1),
              ",\"revision\":1,\"search\":\"main\",\"legend\":" + legend + "}");

    // One option at a time: only its own keys.
    const std::string items = framed(session.get(), PM_FRAME_ITEMS);
    // With PM_FRAME_ITEMS alone, the sub entry ends right after its items count.
    EXPECT_TRUE(has(items, files.entry("1", "sub", map::size_label(sub), true, ",\"items\":2"))) << items;
    EXPECT_FALSE(has(items, "\"kind\"") || has(items, "\"match\"") || has(items, "\"revision\""));
    const std::string kinds = framed(session.get(), PM_FRAME_KINDS);
    EXPECT_TRUE(has(kinds, files.entry("0", "photo.PNG", "29.3 KiB", false, ",\"kind\":\"images\"")))
        << kinds;
    // Kinds only adds per-entry keys. Nothing follows the last array but the closing brace.
    EXPECT_EQ(kinds.substr(kinds.rfind("]") + 1), "}");
    // Bytes comes after kind. For the folder it is sub's whole apparent total, the same number its
    // size label is made from.
    const std::string bytes = framed(session.get(), PM_FRAME_BYTES | PM_FRAME_KINDS);
    EXPECT_TRUE(
        has(bytes, files.entry("0", "photo.PNG", "29.3 KiB", false, ",\"kind\":\"images\",\"bytes\":30000")))
        << bytes;
    EXPECT_TRUE(has(bytes, files.entry("1", "sub", map::size_label(sub), true,
                                       ",\"kind\":null,\"bytes\":" + std::to_string(sub))))
        << bytes;
    const std::string revision = framed(session.get(), PM_FRAME_REVISION);
    EXPECT_EQ(revision.substr(revision.rfind("]") + 1), ",\"revision\":1}");
    // Apart from the trailing revision key, the frame is byte for byte the plain one.
    EXPECT_EQ(revision.substr(0, revision.rfind("]") + 1),
              frame(session.get()).substr(0, revision.rfind("]") + 1));

    // The legend is the viewed folder's, in the frame's measure.
    ASSERT_TRUE(pm_navigate(session.get(), 1, "[1]"));
    // Passing false selects the allocated measure, so the legend is built from 512-byte blocks.
    const std::string inside = framed(session.get(), PM_FRAME_LEGEND, false);
    // st_blocks counts 512-byte units. The empty file is expected to add nothing, so the legend
    // total is sub's own blocks plus main.c's.
    const std::uint64_t sub_blocks = static_cast<std::uint64_t>(lstat_of(tree.path("sub")).st_blocks) * 512;
    const std::uint64_t code_blocks =
        static_cast<std::uint64_t>(lstat_of(tree.path("sub/main.c")).st_blocks) * 512;
    // Only the first kind is spelled out whole. The code kind's bytes depend on the filesystem's
    // block counts and are checked separately.
    EXPECT_TRUE(has(inside, ",\"legend\":{\"bytes\":" + std::to_string(sub_blocks + code_blocks) +
                                ",\"size\":\"" + map::size_label(sub_blocks + code_blocks) +
                                "\",\"folder_bytes\":" + std::to_string(sub_blocks) +
                                R"(,"kinds":[{"kind":"images","bytes":0,"size":"0 B"},)"))
        << inside;
    EXPECT_TRUE(has(inside, "{\"kind\":\"code\",\"bytes\":" + std::to_string(code_blocks) + ",")) << inside;
}

TEST(CoreFrameOptions, AggregateTilesStandForSeveralEntries) {
    TempTree tree;
    tree.file("a.iso", 300);
    tree.file("b.iso", 200);
    tree.file("c.iso", 100);
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());
    searched(session.get(), "iso");
    // At 11 by 100, the three .iso files (300 + 200 + 100) share one tile named "3 smaller items"
    // with the summed size 600 B. Kind and both match flags stay false or null, even though every
    // member matches "iso".
    const std::string narrow =
        take(pm_frame_with_options_json(session.get(), true, 11, 100, 0, kAllOptions)).value_or("");
    EXPECT_TRUE(has(narrow,
                    R"("name":"3 smaller items","path":"3 smaller items","size":"600 B","folder":false,)"
                    R"("complete":true,"items":null,"kind":null,"match":false,"contains_match":false},)"))
        << narrow;
    const std::string sized =
        take(pm_frame_with_options_json(session.get(), true, 11, 100, 0, PM_FRAME_BYTES)).value_or("");
    // An aggregate's bytes key is null, even though its size label shows the summed 600 B.
    EXPECT_TRUE(has(sized, R"("size":"600 B","folder":false,"complete":true,"bytes":null},)")) << sized;
}

TEST(CoreSearch, ListsTheLargestMatchesAndCountsThemAll) {
    TempTree tree;
    tree.mkdir("node_modules");
    tree.mkdir("node_modules/left-pad");
    tree.mkdir("node_modules/left-pad/node_modules");
    tree.file("node_modules/left-pad/node_modules/x.js", 100);
    tree.file("Photo.png", 5000);
    tree.file("photo.PNG", 7000);
    tree.file("other", 9);
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());

    // Lower case ignores case. Sorted by path (bytes), the children are Photo.png, node_modules,
    // other and photo.PNG.
    EXPECT_EQ(searched(session.get(), "*.png"),
              "{\"revision\":1,\"pattern\":\"*.png\",\"glob\":true,\"case_sensitive\":false,\"matches\":2,"
              "\"bytes\":12000,\"size\":\"11.7 KiB\",\"results\":[" +
                  listed_file(tree, "3", "photo.PNG", 7000, "images", 4) + "," +
                  listed_file(tree, "0", "Photo.png", 5000, "images", 1) + "]}");
    // A capital makes case count; the limit bounds the list, never the count or the total.
    EXPECT_EQ(searched(session.get(), "Photo"),
              "{\"revision\":1,\"pattern\":\"Photo\",\"glob\":false,\"case_sensitive\":true,\"matches\":1,"
              "\"bytes\":5000,\"size\":\"4.9 KiB\",\"results\":[" +
                  listed_file(tree, "0", "Photo.png", 5000, "images", 1) + "]}");
    const std::string limited = searched(session.get(), "o", true, 1);
    EXPECT_TRUE(has(limited, "\"matches\":5,")) << limited;  // node_modules twice, Photo, photo, other
    // The first and last row starts coincide, so a limit of 1 lists at most one row while matches
    // still reports 5.
    EXPECT_EQ(limited.find("{\"trail\""), limited.rfind("{\"trail\"")) << limited;
    // A limit of 0 is accepted and gives an empty list.
    EXPECT_TRUE(has(searched(session.get(), "o", true, 0), ",\"results\":[]}"));

    // Nested matches count once in the total.
    const std::string modules = searched(session.get(), "node_modules");
    // The outer node_modules total: the three directories' own sizes plus x.js's 100 bytes. The
    // inner match lies inside it, so the total equals the outer folder alone.
    const std::uint64_t outer = own_size(tree.path("node_modules")) +
                                own_size(tree.path("node_modules/left-pad")) +
                                own_size(tree.path("node_modules/left-pad/node_modules")) + 100;
    EXPECT_TRUE(has(modules, "\"matches\":2,\"bytes\":" + std::to_string(outer) + ",")) << modules;
    // The outer folder, at trail [1], is the first row.
    EXPECT_TRUE(has(modules, "\"results\":[{\"trail\":[1],\"name\":\"node_modules\",")) << modules;
    EXPECT_TRUE(has(modules, "\"folder\":true,\"complete\":true,\"bytes\":" + std::to_string(outer) +
                                 ",\"kind\":null,\"links\":1,\"id\":2,\"shortened\":false}"))
        << modules;

    // An empty pattern ends the search and answers nothing.
    EXPECT_EQ(searched(session.get(), ""),
              R"({"revision":1,"pattern":"","glob":false,"case_sensitive":false,"matches":0,"bytes":0,)"
              R"("size":"0 B","results":[]})");
    // After the empty pattern, frames report no active search.
    EXPECT_TRUE(has(framed(session.get(), PM_FRAME_SEARCH), ",\"search\":null}"));
}

TEST(CoreSearch, HardLinksCountOnceInTheAllocatedMeasure) {
    TempTree tree;
    tree.mkdir("keep");
    tree.file("keep/first.iso", 64 * 1024);
    tree.mkdir("found");
    tree.hardlink("keep/first.iso", "found/second.iso");
    tree.hardlink("keep/first.iso", "found/third.iso");
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());
    const std::uint64_t blocks =
        static_cast<std::uint64_t>(lstat_of(tree.path("keep/first.iso")).st_blocks) * 512;
    // This guards against a filesystem that allocates no blocks, where the allocated checks below
    // would pass with 0.
    ASSERT_GT(blocks, 0u);
    const std::uint64_t keep = static_cast<std::uint64_t>(lstat_of(tree.path("keep")).st_blocks) * 512;

    // Allocated measure: three names match, yet the shared blocks count once.
    EXPECT_TRUE(has(searched(session.get(), "*.iso", false),
                    "\"matches\":3,\"bytes\":" + std::to_string(blocks) + ","));
    // Apparent measure: each of the three names counts its 65,536 bytes, 3 × 65536 = 196608.
    EXPECT_TRUE(has(searched(session.get(), "*.iso", true), "\"matches\":3,\"bytes\":196608,"));
    // The scan walks found/ first and counts the blocks at found/second.iso; the map shows keep/
    // and found/third.iso without them, yet they still hold the file.
    EXPECT_TRUE(has(searched(session.get(), "keep", false),
                    "\"matches\":1,\"bytes\":" + std::to_string(keep + blocks) + ","));
    EXPECT_TRUE(has(searched(session.get(), "third", false),
                    "\"matches\":1,\"bytes\":" + std::to_string(blocks) + ","));
}

TEST(CoreSearch, FramesMarkMatchesUntilTheSearchEnds) {
    const QueryTree files;
    const SessionPtr session = make_session();
    // Without a snapshot, a non-empty search is refused with null.
    EXPECT_EQ(pm_search_json(session.get(), "main", true, 10), nullptr);  // nothing to search yet
    // An empty pattern is still answered without a snapshot, reporting revision 0.
    EXPECT_EQ(searched(session.get(), ""),
              R"({"revision":0,"pattern":"","glob":false,"case_sensitive":false,"matches":0,"bytes":0,)"
              R"("size":"0 B","results":[]})");
    scan_and_wait(session.get(), files.tree.root());
    searched(session.get(), "main");
    // At the root, sub is not a match itself but contains one.
    EXPECT_TRUE(has(framed(session.get(), PM_FRAME_SEARCH), R"("match":false,"contains_match":true})"));

    // Refused searches leave the active one in force.
    EXPECT_EQ(pm_search_json(session.get(), nullptr, true, 10), nullptr);
    // A limit one above PM_MOST_LISTED is refused, and the search for "main" stays active.
    EXPECT_EQ(pm_search_json(session.get(), "photo", true, PM_MOST_LISTED + 1), nullptr);
    EXPECT_TRUE(has(framed(session.get(), PM_FRAME_SEARCH), ",\"search\":\"main\"}"));

    // A new snapshot ends it: its marks belonged to the old one.
    scan_and_wait(session.get(), files.tree.root());
    const std::string fresh = framed(session.get(), PM_FRAME_SEARCH | PM_FRAME_REVISION);
    EXPECT_FALSE(has(fresh, "\"contains_match\":true")) << fresh;
    // The rescan raised the revision to 2 and cleared the search.
    EXPECT_TRUE(has(fresh, ",\"revision\":2,\"search\":null}")) << fresh;
}

TEST(CoreLargestFiles, ListsTheLargestFilesBelowAFolder) {
    TempTree tree;
    tree.mkdir("a");
    tree.mkdir("a/b");
    tree.file("a/big.mkv", 9000);
    tree.file("a/b/mid.zip", 5000);
    tree.file("a/b/empty", 0);
    tree.file("top.txt", 7000);
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());

    // The arguments are the snapshot revision 1, the empty trail for the root, the apparent
    // measure and a limit of 100.
    const std::string all = take(pm_largest_files_json(session.get(), 1, "[]", true, 100)).value_or("<null>");
    // 35 is the length of the expected prefix, so the folder object for the root must come first.
    EXPECT_EQ(all.substr(0, 35), "{\"revision\":1,\"folder\":{\"trail\":[],");
    // file_count counts all four files, but the zero-byte a/b/empty is not listed. The rows are
    // ordered by bytes (9000, 7000, 5000), each with its kind from the extension.
    EXPECT_EQ(all.substr(all.find(",\"file_count\":")),
              ",\"file_count\":4,\"results\":[" + listed_file(tree, "0,1", "a/big.mkv", 9000, "video", 4) +
                  "," + listed_file(tree, "1", "top.txt", 7000, "documents", 2) + "," +
                  listed_file(tree, "0,0,1", "a/b/mid.zip", 5000, "archives", 6) + "]}");
    // Below folder a, three files are counted, and the limit of 1 keeps only the largest.
    const std::string below =
        take(pm_largest_files_json(session.get(), 1, "[0]", true, 1)).value_or("<null>");
    EXPECT_TRUE(has(below, "\"folder\":{\"trail\":[0],\"name\":\"a\",\"path\":\"" + tree.path("a") + "\","))
        << below;
    EXPECT_EQ(
        below.substr(below.find(",\"file_count\":")),
        ",\"file_count\":3,\"results\":[" + listed_file(tree, "0,1", "a/big.mkv", 9000, "video", 4) + "]}");

    // Refused: bad trails, a limit too large, and every revision but the snapshot's.
    EXPECT_EQ(pm_largest_files_json(session.get(), 1, "[7]", true, 100), nullptr);
    EXPECT_EQ(pm_largest_files_json(session.get(), 1, "[0", true, 100), nullptr);
    EXPECT_EQ(pm_largest_files_json(session.get(), 1, nullptr, true, 100), nullptr);
    EXPECT_EQ(pm_largest_files_json(session.get(), 1, "[]", true, PM_MOST_LISTED + 1), nullptr);
    // A limit of exactly PM_MOST_LISTED is accepted.
    EXPECT_NE(take(pm_largest_files_json(session.get(), 1, "[]", true, PM_MOST_LISTED)), std::nullopt);
    // Revisions 0 and 2 are refused while the snapshot is revision 1.
    EXPECT_EQ(pm_largest_files_json(session.get(), 0, "[]", true, 100), nullptr);
    EXPECT_EQ(pm_largest_files_json(session.get(), 2, "[]", true, 100), nullptr);
    EXPECT_EQ(pm_largest_files_json(nullptr, 1, "[]", true, 100), nullptr);
    scan_and_wait(session.get(), tree.root());
    // After the rescan the old revision 1 is refused and only 2 is accepted.
    EXPECT_EQ(pm_largest_files_json(session.get(), 1, "[0]", true, 100), nullptr);
    EXPECT_EQ(take(pm_largest_files_json(session.get(), 2, "[0]", true, 100)).value_or("").substr(0, 14),
              "{\"revision\":2,");
}

TEST(CoreShowEntry, ViewsTheFolderAndSelectsTheEntry) {
    const QueryTree files;
    const SessionPtr session = make_session();
    // With no snapshot there is nothing to show, even at the root trail.
    EXPECT_FALSE(pm_show_entry(session.get(), 0, "[]"));
    scan_and_wait(session.get(), files.tree.root());
    // Showing [1,1] views its parent folder sub and selects main.c.
    ASSERT_TRUE(pm_show_entry(session.get(), 1, "[1,1]"));
    std::string shown = frame(session.get());
    EXPECT_EQ(path_of(shown), files.tree.path("sub"));
    EXPECT_TRUE(has(selection_of(shown), "{\"trail\":[1,1],\"name\":\"main.c\"")) << shown;

    // Refusals change nothing.
    EXPECT_FALSE(pm_show_entry(session.get(), 2, "[0]"));
    EXPECT_FALSE(pm_show_entry(session.get(), 1, "[1,5]"));
    EXPECT_FALSE(pm_show_entry(session.get(), 1, "[x]"));
    EXPECT_FALSE(pm_show_entry(session.get(), 1, nullptr));
    EXPECT_FALSE(pm_show_entry(nullptr, 1, "[0]"));
    EXPECT_EQ(frame(session.get()), shown);

    // The empty trail shows the root with nothing selected.
    ASSERT_TRUE(pm_show_entry(session.get(), 1, "[]"));
    shown = frame(session.get());
    EXPECT_EQ(path_of(shown), files.tree.root());
    EXPECT_EQ(selection_of(shown), "null");

    // A trail of the earlier snapshot is refused once a rescan finished, even where it resolves.
    scan_and_wait(session.get(), files.tree.root());
    EXPECT_FALSE(pm_show_entry(session.get(), 1, "[1,1]"));
    // The same trail succeeds once it carries the new revision.
    EXPECT_TRUE(pm_show_entry(session.get(), 2, "[1,1]"));
}

// The apparent measure counts every name of a file, so a file with three names is listed three
// times; each row says how many names its file has, in lists and in frames that ask.
TEST(CoreLinks, EveryNameOfAFileSaysHowManyItHas) {
    TempTree tree;
    tree.mkdir("keep");
    tree.file("keep/first.iso", 64 * 1024);
    tree.file("keep/single.iso", 1000);
    tree.mkdir("found");
    tree.hardlink("keep/first.iso", "found/second.iso");
    tree.hardlink("keep/first.iso", "found/third.iso");
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());

    // In the apparent measure every name of the hard-linked file is listed as its own row.
    const std::string apparent =
        take(pm_largest_files_json(session.get(), 1, "[]", true, 100)).value_or("<null>");
    std::size_t three = 0;
    // Each match moves the search one character on, so every occurrence of the row text is
    // counted.
    for (std::size_t at = 0;
         (at = apparent.find("\"kind\":\"archives\",\"links\":3,", at)) != std::string::npos; ++at) {
        ++three;
    }
    EXPECT_EQ(three, 3u) << apparent;
    EXPECT_TRUE(has(apparent, "\"name\":\"single.iso\"")) << apparent;
    // single.iso has one name, so its row reports links 1.
    EXPECT_TRUE(has(apparent, "\"bytes\":1000,\"kind\":\"archives\",\"links\":1,")) << apparent;
    // The allocated measure counts the file's blocks at one name only.
    const std::string allocated =
        take(pm_largest_files_json(session.get(), 1, "[]", false, 100)).value_or("<null>");
    // In the allocated measure first and last occurrence coincide, so at most one row carries the
    // three-name file.
    EXPECT_EQ(allocated.find("\"links\":3,"), allocated.rfind("\"links\":3,")) << allocated;
    // Search rows carry the same links key.
    EXPECT_TRUE(has(searched(session.get(), "third"), "\"links\":3,")) << searched(session.get(), "third");

    // Frames carry the count only when asked, last on each entry; a folder has one name.
    EXPECT_FALSE(has(framed(session.get(), PM_FRAME_BYTES), "\"links\""));
    const std::string root = framed(session.get(), PM_FRAME_CHANGE | PM_FRAME_LINKS);
    EXPECT_TRUE(has(root, "\"name\":\"found\",\"path\":\"" + tree.path("found"))) << root;
    // The links key comes after change, last on the entry, and the found folder reports one name.
    EXPECT_TRUE(has(root, "\"complete\":true,\"change\":null,\"links\":1}")) << root;
    // Showing [0,0] views the folder holding second.iso, so the next frame lists found's entries.
    ASSERT_TRUE(pm_show_entry(session.get(), 1, "[0,0]"));
    const std::string found = framed(session.get(), PM_FRAME_LINKS);
    EXPECT_TRUE(has(found, "\"name\":\"second.iso\"")) << found;
    // Both names in found belong to the three-name file, so no entry there reports 1.
    EXPECT_FALSE(has(found, "\"links\":1}")) << found;
    EXPECT_TRUE(has(found, "\"complete\":true,\"links\":3}")) << found;
}

// A scan file of a chain of `depth` folders named "d" below "/r", with `files` files at the
// bottom named "zz0", "zz1", … (1,000 bytes and one more for each).
std::string deep_chain_export(std::size_t depth, std::size_t files) {
    // Builds nested arrays, one per folder. With depth 2 and one file the text is
    // [1,2,{…},[{"name":"/r"},[{"name":"d"},[{"name":"d"},{"name":"zz0","asize":1000}]]]]: the
    // depth brackets close the d levels, and the final "]]" closes /r and the outer array.
    std::string text = R"([1,2,{"progname":"test","progver":"1","timestamp":1},[{"name":"/r"})";
    for (std::size_t k = 0; k < depth; ++k) {
        text += R"(,[{"name":"d"})";
    }
    for (std::size_t k = 0; k < files; ++k) {
        text += R"(,{"name":"zz)" + std::to_string(k) + R"(","asize":)" + std::to_string(1000 + k) + "}";
    }
    text.append(depth, ']');
    return text + "]]";
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Occurrences are counted without overlap, because the search resumes after each whole match.
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) {
        ++count;
    }
    return count;
}

void open_and_wait(pm_session* session, const std::string& file) {
    ASSERT_TRUE(pm_open_file(session, file.c_str()));
    // An open runs as a job, so the test waits for it to end and for its load thread to exit.
    EXPECT_TRUE(wait_for([&] { return !running(session); })) << "open did not end";
    EXPECT_TRUE(wait_for([] { return threads_named("plotmere-load") == 0; }));
}

// A thousand files below 50,000 folders: every result's path is 100 KB and its trail 50,000
// steps, so whole they made a search of 200 MB (an 800 MB one at 200,000 levels, which ended the
// window). Each row is bounded instead: its path shortened to its last components below
// PATH_MAX, no trail, and its number to show it by.
TEST(CoreDeepResults, ListsCostMemoryInProportionToTheirRowsNotTheirDepth) {
    constexpr std::size_t kDepth = 50000;
    constexpr std::size_t kFiles = 1000;
    TempTree files;
    writeBytes(files.path("deep.json"), deep_chain_export(kDepth, kFiles));
    const SessionPtr session = make_session();
    open_and_wait(session.get(), files.path("deep.json"));

    // A limit of kFiles lets all 1,000 matches be listed.
    const std::string found = searched(session.get(), "zz", true, kFiles);
    EXPECT_TRUE(has(found, "\"matches\":1000,")) << found.substr(0, 200);
    // Under 6 MiB for 1,000 rows, far below the 100 KB each full path would take.
    EXPECT_LT(found.size(), std::size_t(6) << 20) << "about 4 KiB a row";
    EXPECT_EQ(count_of(found, "{\"trail\":null,"), kFiles);
    EXPECT_EQ(count_of(found, ",\"shortened\":true}"), kFiles);
    // The largest first: zz999 at the bottom, its path the last components that fit.
    const std::size_t first = found.find("{\"trail\":null,\"name\":\"zz999\",\"path\":\"\u2026/d/d/");
    ASSERT_NE(first, std::string::npos) << found.substr(0, 400);
    // The offset 8 skips the text "path":" to reach the path's first character.
    const std::size_t path_at = found.find("\"path\":\"", first) + 8;
    const std::string path = found.substr(path_at, found.find('"', path_at) - path_at);
    EXPECT_LT(path.size(), std::size_t(PATH_MAX));
    // The shortened path fills the space below PATH_MAX to within 8 bytes.
    EXPECT_GT(path.size(), std::size_t(PATH_MAX) - 8);
    EXPECT_EQ(path.substr(path.size() - 8), "/d/zz999");

    const std::string largest = take(pm_largest_files_json(session.get(), 1, "[]", true, 100)).value_or("");
    // Largest-files rows are shortened too: 100 of them, in under 1 MiB.
    EXPECT_EQ(count_of(largest, ",\"shortened\":true}"), 100u);
    EXPECT_LT(largest.size(), std::size_t(1) << 20);

    // A shortened row is shown by its number.
    const std::size_t id_at = found.find("\"id\":", first) + 5;
    const std::uint64_t id = std::stoull(found.substr(id_at, found.find(',', id_at) - id_at));
    EXPECT_EQ(id, kDepth + kFiles);  // numbered level by level: the chain, then the files
    // The number works with the snapshot's revision 1, but not with revision 2, and not for a
    // number one past the last entry.
    EXPECT_TRUE(pm_show_entry_id(session.get(), 1, id));
    EXPECT_FALSE(pm_show_entry_id(session.get(), 2, id));
    EXPECT_FALSE(pm_show_entry_id(session.get(), 1, kDepth + kFiles + 1));
}

// A shortened row shows the entry it names: the frame views its folder and selects it.
TEST(CoreDeepResults, AShortenedRowIsShownByItsNumber) {
    constexpr std::size_t kDepth = 3000;  // a path of 6,002 bytes
    TempTree files;
    writeBytes(files.path("deep.json"), deep_chain_export(kDepth, 2));
    const SessionPtr session = make_session();
    open_and_wait(session.get(), files.path("deep.json"));
    // "zz1" matches zz1 only, since zz0 lacks it, so exactly one row is expected.
    const std::string found = searched(session.get(), "zz1");
    ASSERT_EQ(count_of(found, "\"shortened\":true"), 1u) << found.substr(0, 300);
    const std::size_t id_at = found.find("\"id\":") + 5;
    const std::uint64_t id = std::stoull(found.substr(id_at, found.find(',', id_at) - id_at));

    ASSERT_TRUE(pm_show_entry_id(session.get(), 1, id));
    const std::string shown = frame(session.get());
    // The full unshortened path of the bottom folder: "/r" followed by kDepth "/d" components.
    std::string bottom = "/r";
    for (std::size_t k = 0; k < kDepth; ++k) {
        bottom += "/d";
    }
    EXPECT_EQ(path_of(shown), bottom);
    const std::string selection = selection_of(shown);
    // A trail of n steps has n − 1 commas, so kDepth commas before the first ']' means kDepth + 1
    // steps.
    EXPECT_EQ(count_of(selection.substr(0, selection.find(']')), ","), kDepth) << "a trail of 3,001 steps";
    EXPECT_TRUE(has(selection, "1],\"name\":\"zz1\",\"path\":\"" + bottom + "/zz1\""))
        << selection.substr(0, 100);
}

}  // namespace
}  // namespace plotmere::testing
