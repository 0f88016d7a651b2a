// Frames with options, the largest files, search and showing an entry, through the C interface.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core_session.h"
#include "plotmere/map/layout.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

constexpr std::uint32_t kAllOptions =
    PM_FRAME_ITEMS | PM_FRAME_KINDS | PM_FRAME_SEARCH | PM_FRAME_LEGEND | PM_FRAME_REVISION;

struct stat lstat_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

std::uint64_t own_size(const std::string& path) {
    return static_cast<std::uint64_t>(lstat_of(path).st_size);
}

std::string framed(pm_session* session, std::uint32_t options, bool apparent = true) {
    return take(pm_frame_with_options_json(session, apparent, 100, 50, 16, options)).value_or("<null>");
}

std::string searched(pm_session* session, const char* pattern, bool apparent = true,
                     std::uint32_t limit = 100) {
    return take(pm_search_json(session, pattern, apparent, limit)).value_or("<null>");
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A file as a list of found entries shows it.
std::string listed_file(const TempTree& tree, const std::string& trail, const std::string& relative,
                        std::uint64_t bytes, const std::string& kind) {
    return "{\"trail\":[" + trail + "],\"name\":\"" + relative.substr(relative.rfind('/') + 1) +
           "\",\"path\":\"" + tree.path(relative) + "\",\"size\":\"" + map::size_label(bytes) +
           "\",\"folder\":false,\"complete\":true,\"bytes\":" + std::to_string(bytes) + ",\"kind\":\"" +
           kind + "\"}";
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
        const std::string name = relative.substr(relative.rfind('/') + 1);
        return "{\"trail\":[" + trail + "],\"name\":\"" + name + "\",\"path\":\"" + tree.path(relative) +
               "\",\"size\":\"" + size + "\",\"folder\":" + (folder ? "true" : "false") +
               ",\"complete\":true" + extra + "}";
    }
    TempTree tree;
};

TEST(CoreFrameOptions, WithoutOptionsTheFrameIsThePlainOne) {
    const QueryTree files;
    const SessionPtr session = make_session();
    EXPECT_EQ(framed(session.get(), 0), frame(session.get()));
    scan_and_wait(session.get(), files.tree.root());
    EXPECT_EQ(framed(session.get(), 0), frame(session.get()));
    ASSERT_TRUE(pm_navigate(session.get(), 1, "[1]"));
    ASSERT_TRUE(pm_navigate(session.get(), 0, "[1,1]"));
    searched(session.get(), "main");  // an active search changes nothing either
    EXPECT_EQ(framed(session.get(), 0, false), frame(session.get(), false));

    // Unknown options are refused like bad sizes.
    EXPECT_EQ(pm_frame_with_options_json(session.get(), true, 100, 50, 16, 1u << 7), nullptr);
    EXPECT_EQ(pm_frame_with_options_json(session.get(), true, 100, 50, 16, 0x80000000u), nullptr);
    EXPECT_EQ(pm_frame_with_options_json(session.get(), true, -1, 50, 16, PM_FRAME_ITEMS), nullptr);
    EXPECT_EQ(pm_frame_with_options_json(nullptr, true, 100, 50, 16, PM_FRAME_ITEMS), nullptr);
}

TEST(CoreFrameOptions, EachOptionAddsItsKeysInOrder) {
    const QueryTree files;
    const TempTree& tree = files.tree;
    const SessionPtr session = make_session();
    EXPECT_EQ(
        framed(session.get(), kAllOptions),
        R"({"root_path":"","path":"","size":"","can_up":false,"selection":null,"entries":[],"tiles":[],)"
        R"("revision":0,"search":null,"legend":null})");
    scan_and_wait(session.get(), tree.root());
    ASSERT_TRUE(pm_navigate(session.get(), 0, "[1,1]"));
    ASSERT_EQ(searched(session.get(), "main").rfind("{\"revision\":1,", 0), 0u);

    const std::uint64_t sub = own_size(tree.path("sub")) + 1000;
    const std::string all = framed(session.get(), kAllOptions);
    const std::string photo_keys = R"(,"items":null,"kind":"images","match":false,"contains_match":false)";
    const std::string sub_keys = R"(,"items":2,"kind":null,"match":false,"contains_match":true)";
    EXPECT_TRUE(
        has(all, "\"selection\":" +
                     files.entry("1,1", "sub/main.c", "1000 B", false,
                                 R"(,"items":null,"kind":"code","match":true,"contains_match":false)") +
                     ",\"entries\":[" + files.entry("0", "photo.PNG", "29.3 KiB", false, photo_keys) + "," +
                     files.entry("1", "sub", map::size_label(sub), true, sub_keys) + "],"))
        << all;
    EXPECT_TRUE(
        has(all, "{\"entry\":" + files.entry("0", "photo.PNG", "29.3 KiB", false, photo_keys) + ",\"x\":"))
        << all;
    const std::uint64_t folders = own_size(tree.root()) + own_size(tree.path("sub"));
    const std::string legend =
        "{\"bytes\":" + std::to_string(folders + 31000) + ",\"size\":\"" + map::size_label(folders + 31000) +
        "\",\"folder_bytes\":" + std::to_string(folders) +
        R"(,"kinds":[{"kind":"images","bytes":30000,"size":"29.3 KiB"},{"kind":"video","bytes":0,"size":"0 B"},)"
        R"({"kind":"audio","bytes":0,"size":"0 B"},{"kind":"archives","bytes":0,"size":"0 B"},)"
        R"({"kind":"documents","bytes":0,"size":"0 B"},{"kind":"code","bytes":1000,"size":"1000 B"},)"
        R"({"kind":"binaries","bytes":0,"size":"0 B"},{"kind":"packages","bytes":0,"size":"0 B"},)"
        R"({"kind":"system","bytes":0,"size":"0 B"},{"kind":"other","bytes":0,"size":"0 B"}]})";
    EXPECT_EQ(all.substr(all.find("],\"revision\":") + 1),
              ",\"revision\":1,\"search\":\"main\",\"legend\":" + legend + "}");

    // One option at a time: only its own keys.
    const std::string items = framed(session.get(), PM_FRAME_ITEMS);
    EXPECT_TRUE(has(items, files.entry("1", "sub", map::size_label(sub), true, ",\"items\":2"))) << items;
    EXPECT_FALSE(has(items, "\"kind\"") || has(items, "\"match\"") || has(items, "\"revision\""));
    const std::string kinds = framed(session.get(), PM_FRAME_KINDS);
    EXPECT_TRUE(has(kinds, files.entry("0", "photo.PNG", "29.3 KiB", false, ",\"kind\":\"images\"")))
        << kinds;
    EXPECT_EQ(kinds.substr(kinds.rfind("]") + 1), "}");
    const std::string bytes = framed(session.get(), PM_FRAME_BYTES | PM_FRAME_KINDS);
    EXPECT_TRUE(
        has(bytes, files.entry("0", "photo.PNG", "29.3 KiB", false, ",\"kind\":\"images\",\"bytes\":30000")))
        << bytes;
    EXPECT_TRUE(has(bytes, files.entry("1", "sub", map::size_label(sub), true,
                                       ",\"kind\":null,\"bytes\":" + std::to_string(sub))))
        << bytes;
    const std::string revision = framed(session.get(), PM_FRAME_REVISION);
    EXPECT_EQ(revision.substr(revision.rfind("]") + 1), ",\"revision\":1}");
    EXPECT_EQ(revision.substr(0, revision.rfind("]") + 1),
              frame(session.get()).substr(0, revision.rfind("]") + 1));

    // The legend is the viewed folder's, in the frame's measure.
    ASSERT_TRUE(pm_navigate(session.get(), 1, "[1]"));
    const std::string inside = framed(session.get(), PM_FRAME_LEGEND, false);
    const std::uint64_t sub_blocks = static_cast<std::uint64_t>(lstat_of(tree.path("sub")).st_blocks) * 512;
    const std::uint64_t code_blocks =
        static_cast<std::uint64_t>(lstat_of(tree.path("sub/main.c")).st_blocks) * 512;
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
    const std::string narrow =
        take(pm_frame_with_options_json(session.get(), true, 11, 100, 0, kAllOptions)).value_or("");
    EXPECT_TRUE(has(narrow,
                    R"("name":"3 smaller items","path":"3 smaller items","size":"600 B","folder":false,)"
                    R"("complete":true,"items":null,"kind":null,"match":false,"contains_match":false},)"))
        << narrow;
    const std::string sized =
        take(pm_frame_with_options_json(session.get(), true, 11, 100, 0, PM_FRAME_BYTES)).value_or("");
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
                  listed_file(tree, "3", "photo.PNG", 7000, "images") + "," +
                  listed_file(tree, "0", "Photo.png", 5000, "images") + "]}");
    // A capital makes case count; the limit bounds the list, never the count or the total.
    EXPECT_EQ(searched(session.get(), "Photo"),
              "{\"revision\":1,\"pattern\":\"Photo\",\"glob\":false,\"case_sensitive\":true,\"matches\":1,"
              "\"bytes\":5000,\"size\":\"4.9 KiB\",\"results\":[" +
                  listed_file(tree, "0", "Photo.png", 5000, "images") + "]}");
    const std::string limited = searched(session.get(), "o", true, 1);
    EXPECT_TRUE(has(limited, "\"matches\":5,")) << limited;  // node_modules twice, Photo, photo, other
    EXPECT_EQ(limited.find("{\"trail\""), limited.rfind("{\"trail\"")) << limited;
    EXPECT_TRUE(has(searched(session.get(), "o", true, 0), ",\"results\":[]}"));

    // Nested matches count once in the total.
    const std::string modules = searched(session.get(), "node_modules");
    const std::uint64_t outer = own_size(tree.path("node_modules")) +
                                own_size(tree.path("node_modules/left-pad")) +
                                own_size(tree.path("node_modules/left-pad/node_modules")) + 100;
    EXPECT_TRUE(has(modules, "\"matches\":2,\"bytes\":" + std::to_string(outer) + ",")) << modules;
    EXPECT_TRUE(has(modules, "\"results\":[{\"trail\":[1],\"name\":\"node_modules\",")) << modules;
    EXPECT_TRUE(has(
        modules, "\"folder\":true,\"complete\":true,\"bytes\":" + std::to_string(outer) + ",\"kind\":null}"))
        << modules;

    // An empty pattern ends the search and answers nothing.
    EXPECT_EQ(searched(session.get(), ""),
              R"({"revision":1,"pattern":"","glob":false,"case_sensitive":false,"matches":0,"bytes":0,)"
              R"("size":"0 B","results":[]})");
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
    ASSERT_GT(blocks, 0u);
    const std::uint64_t keep = static_cast<std::uint64_t>(lstat_of(tree.path("keep")).st_blocks) * 512;

    EXPECT_TRUE(has(searched(session.get(), "*.iso", false),
                    "\"matches\":3,\"bytes\":" + std::to_string(blocks) + ","));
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
    EXPECT_EQ(pm_search_json(session.get(), "main", true, 10), nullptr);  // nothing to search yet
    EXPECT_EQ(searched(session.get(), ""),
              R"({"revision":0,"pattern":"","glob":false,"case_sensitive":false,"matches":0,"bytes":0,)"
              R"("size":"0 B","results":[]})");
    scan_and_wait(session.get(), files.tree.root());
    searched(session.get(), "main");
    EXPECT_TRUE(has(framed(session.get(), PM_FRAME_SEARCH), R"("match":false,"contains_match":true})"));

    // Refused searches leave the active one in force.
    EXPECT_EQ(pm_search_json(session.get(), nullptr, true, 10), nullptr);
    EXPECT_EQ(pm_search_json(session.get(), "photo", true, PM_MOST_LISTED + 1), nullptr);
    EXPECT_TRUE(has(framed(session.get(), PM_FRAME_SEARCH), ",\"search\":\"main\"}"));

    // A new snapshot ends it: its marks belonged to the old one.
    scan_and_wait(session.get(), files.tree.root());
    const std::string fresh = framed(session.get(), PM_FRAME_SEARCH | PM_FRAME_REVISION);
    EXPECT_FALSE(has(fresh, "\"contains_match\":true")) << fresh;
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

    const std::string all = take(pm_largest_files_json(session.get(), 1, "[]", true, 100)).value_or("<null>");
    EXPECT_EQ(all.substr(0, 35), "{\"revision\":1,\"folder\":{\"trail\":[],");
    EXPECT_EQ(all.substr(all.find(",\"file_count\":")),
              ",\"file_count\":4,\"results\":[" + listed_file(tree, "0,1", "a/big.mkv", 9000, "video") + "," +
                  listed_file(tree, "1", "top.txt", 7000, "documents") + "," +
                  listed_file(tree, "0,0,1", "a/b/mid.zip", 5000, "archives") + "]}");
    const std::string below =
        take(pm_largest_files_json(session.get(), 1, "[0]", true, 1)).value_or("<null>");
    EXPECT_TRUE(has(below, "\"folder\":{\"trail\":[0],\"name\":\"a\",\"path\":\"" + tree.path("a") + "\","))
        << below;
    EXPECT_EQ(
        below.substr(below.find(",\"file_count\":")),
        ",\"file_count\":3,\"results\":[" + listed_file(tree, "0,1", "a/big.mkv", 9000, "video") + "]}");

    // Refused: bad trails, a limit too large, and every revision but the snapshot's.
    EXPECT_EQ(pm_largest_files_json(session.get(), 1, "[7]", true, 100), nullptr);
    EXPECT_EQ(pm_largest_files_json(session.get(), 1, "[0", true, 100), nullptr);
    EXPECT_EQ(pm_largest_files_json(session.get(), 1, nullptr, true, 100), nullptr);
    EXPECT_EQ(pm_largest_files_json(session.get(), 1, "[]", true, PM_MOST_LISTED + 1), nullptr);
    EXPECT_NE(take(pm_largest_files_json(session.get(), 1, "[]", true, PM_MOST_LISTED)), std::nullopt);
    EXPECT_EQ(pm_largest_files_json(session.get(), 0, "[]", true, 100), nullptr);
    EXPECT_EQ(pm_largest_files_json(session.get(), 2, "[]", true, 100), nullptr);
    EXPECT_EQ(pm_largest_files_json(nullptr, 1, "[]", true, 100), nullptr);
    scan_and_wait(session.get(), tree.root());
    EXPECT_EQ(pm_largest_files_json(session.get(), 1, "[0]", true, 100), nullptr);
    EXPECT_EQ(take(pm_largest_files_json(session.get(), 2, "[0]", true, 100)).value_or("").substr(0, 14),
              "{\"revision\":2,");
}

TEST(CoreShowEntry, ViewsTheFolderAndSelectsTheEntry) {
    const QueryTree files;
    const SessionPtr session = make_session();
    EXPECT_FALSE(pm_show_entry(session.get(), 0, "[]"));
    scan_and_wait(session.get(), files.tree.root());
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

    ASSERT_TRUE(pm_show_entry(session.get(), 1, "[]"));
    shown = frame(session.get());
    EXPECT_EQ(path_of(shown), files.tree.root());
    EXPECT_EQ(selection_of(shown), "null");

    // A trail of the earlier snapshot is refused once a rescan finished, even where it resolves.
    scan_and_wait(session.get(), files.tree.root());
    EXPECT_FALSE(pm_show_entry(session.get(), 1, "[1,1]"));
    EXPECT_TRUE(pm_show_entry(session.get(), 2, "[1,1]"));
}

}  // namespace
}  // namespace plotmere::testing
