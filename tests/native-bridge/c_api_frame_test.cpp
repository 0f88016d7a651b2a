// Frames through the C interface: the size checks, the empty frame and byte-exact documents.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <string>

#include "core_session.h"
#include "plotmere/map/layout.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

// Frame expected before any scan: empty strings, no selection, and no entries or tiles.
constexpr char kEmptyFrame[] =
    R"({"root_path":"","path":"","size":"","can_up":false,"selection":null,"entries":[],"tiles":[]})";

// lstat size of the path itself, without following links. For the root folder this is the folder's
// own size, added to its contents below. On failure the test is marked failed and the zeroed
// struct gives 0.
std::uint64_t own_size(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return static_cast<std::uint64_t>(info.st_size);
}

TEST(CoreFrame, BeforeTheFirstScanEverythingIsEmptyOrRefused) {
    const SessionPtr session = make_session();
    EXPECT_EQ(frame(session.get()), kEmptyFrame);
    // Commands 0 to 6 are all refused with no snapshot, whether the trail is "[]" or null.
    for (int command = 0; command <= 6; ++command) {
        EXPECT_FALSE(pm_navigate(session.get(), command, "[]")) << command;
        EXPECT_FALSE(pm_navigate(session.get(), command, nullptr)) << command;
    }
    EXPECT_FALSE(pm_focus_path(session.get(), "/"));
    EXPECT_EQ(take(pm_action_target_json(session.get(), "[]")), "null");
}

// Each of the three size arguments is bad in turn while the others stay 100, 50 and 16. Values up
// to 32768 are accepted, including 0, -0 and fractions. Anything above, any negative, NaN or
// infinity gets a null reply.
TEST(CoreFrame, SizesMustBeFiniteAndWithinRange) {
    TempTree tree;
    tree.file("f", 10);
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());
    const float inf = std::numeric_limits<float>::infinity();
    const float refused[] = {32768.5f, 32769.0f, -1.0f, -0.001f, inf, -inf, std::nanf(""), 1e30f};
    const float accepted[] = {0.0f, -0.0f, 0.5f, 32768.0f};
    for (int which = 0; which < 3; ++which) {
        for (const float bad : refused) {
            float sizes[3] = {100, 50, 16};
            sizes[which] = bad;
            EXPECT_EQ(pm_frame_json(session.get(), true, sizes[0], sizes[1], sizes[2]), nullptr)
                << "argument " << which << " = " << bad;
        }
        for (const float good : accepted) {
            float sizes[3] = {100, 50, 16};
            sizes[which] = good;
            EXPECT_NE(take(pm_frame_json(session.get(), true, sizes[0], sizes[1], sizes[2])), std::nullopt)
                << "argument " << which << " = " << good;
        }
    }
}

TEST(CoreFrame, SmallFrameIsByteExact) {
    TempTree tree;
    tree.file("a", 3000);
    tree.file("b", 1000);
    // Created without a size; it is listed as 0 B below.
    tree.file("e");
    tree.file("q\"\n\\\x01", 0);
    // The literal is split because a hex escape takes every hex digit after it, and "ba" would
    // join \xff. The invalid byte must come out as U+FFFD.
    tree.file(
        "\xff"
        "bad",
        0);
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());

    const std::string& r = tree.root();
    // The root's label is its content, 3000+1000, plus the folder's own lstat size.
    const std::string root_size = map::size_label(4000 + own_size(r));
    const auto entry = [&](const std::string& trail, const std::string& name, const std::string& size) {
        return "{\"trail\":[" + trail + "],\"name\":\"" + name + "\",\"path\":\"" + r + "/" + name +
               "\",\"size\":\"" + size + "\",\"folder\":false,\"complete\":true}";
    };
    // 3000 bytes is shown as 2.9 KiB, while 1000 bytes, below 1024, stays in bytes.
    const std::string a = entry("0", "a", "2.9 KiB");
    const std::string b = entry("1", "b", "1000 B");
    // Only a and b get tiles; the three empty files are listed but not drawn. The 100-wide
    // rectangle is split 3000:1000, giving widths 75 and 25, each the full height 50.
    const std::string expected =
        "{\"root_path\":\"" + r + "\",\"path\":\"" + r + "\",\"size\":\"" + root_size +
        "\",\"can_up\":false,\"selection\":null,\"entries\":[" + a + "," + b + "," + entry("2", "e", "0 B") +
        "," + entry("3", "q\\\"\\n\\\\\\u0001", "0 B") + "," + entry("4", "\uFFFDbad", "0 B") +
        "],\"tiles\":[" + "{\"entry\":" + a +
        ",\"x\":0,\"y\":0,\"w\":75,\"h\":50,\"depth\":0,\"aggregate\":false}," + "{\"entry\":" + b +
        ",\"x\":75,\"y\":0,\"w\":25,\"h\":50,\"depth\":0,\"aggregate\":false}]}";
    EXPECT_EQ(frame(session.get(), true, 100, 50, 16), expected);

    // Same content one above the other when the rectangle is higher than wide.
    const std::string tall = frame(session.get(), true, 50, 100, 16);
    EXPECT_NE(tall.find("\"x\":0,\"y\":0,\"w\":50,\"h\":75,"), std::string::npos) << tall;
    EXPECT_NE(tall.find("\"x\":0,\"y\":75,\"w\":50,\"h\":25,"), std::string::npos) << tall;
}

TEST(CoreFrame, SelectionAndNestedTiles) {
    TempTree tree;
    tree.mkdir("dir");
    tree.file("dir/x", 6000);
    tree.file("dir/y", 2000);
    tree.file("z", 100);
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());
    // Trails index children in name order from the root: 0 is dir, and 1 inside it is y. 2000
    // bytes shows as 2.0 KiB.
    ASSERT_TRUE(pm_navigate(session.get(), 0, "[0,1]"));

    const std::string shown = frame(session.get(), true, 400, 300, 20);
    EXPECT_EQ(selection_of(shown), "{\"trail\":[0,1],\"name\":\"y\",\"path\":\"" + tree.path("dir/y") +
                                       "\",\"size\":\"2.0 KiB\",\"folder\":false,\"complete\":true}");
    // The folder tile comes first, then the tiles nested in it one level deeper.
    const auto folder_tile = shown.find("{\"entry\":{\"trail\":[0],\"name\":\"dir\"");
    const auto nested_tile = shown.find("{\"entry\":{\"trail\":[0,0],\"name\":\"x\"");
    ASSERT_NE(folder_tile, std::string::npos) << shown;
    ASSERT_NE(nested_tile, std::string::npos) << shown;
    EXPECT_LT(folder_tile, nested_tile);
    // The folder's own tile starts at the origin.
    EXPECT_NE(shown.find("\"folder\":true,\"complete\":true},\"x\":0,\"y\":0,"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"depth\":1,\"aggregate\":false}"), std::string::npos) << shown;
}

TEST(CoreFrame, SmallItemsBecomeOneAggregateTile) {
    TempTree tree;
    tree.file("a", 300);
    tree.file("b", 200);
    tree.file("c", 100);
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());
    // At width 11, height 100 and third argument 0, all three files share one tile. It has an
    // empty trail, a generated name and their summed 600 B.
    const std::string narrow = frame(session.get(), true, 11, 100, 0);
    EXPECT_NE(
        narrow.find(",\"tiles\":[{\"entry\":{\"trail\":[],\"name\":\"3 smaller items\",\"path\":\"3 smaller "
                    "items\",\"size\":\"600 B\",\"folder\":false,\"complete\":true},\"x\":0,\"y\":0,\"w\":11,"
                    "\"h\":100,\"depth\":0,\"aggregate\":true}]}"),
        std::string::npos)
        << narrow;
    // Entries still list every child.
    EXPECT_NE(narrow.find("\"entries\":[{\"trail\":[0],"), std::string::npos);
    EXPECT_NE(narrow.find("{\"trail\":[2],\"name\":\"c\""), std::string::npos);
}

// A file as the scan root: no entries, and one tile for the file itself with an empty trail,
// spanning the whole rectangle.
TEST(CoreFrame, ViewingTheRootFolderOfAFileRoot) {
    TempTree tree;
    const std::string file = tree.file("lone", 500);
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), file);
    EXPECT_EQ(
        frame(session.get(), true, 10, 10, 0),
        "{\"root_path\":\"" + file + "\",\"path\":\"" + file +
            "\",\"size\":\"500 B\",\"can_up\":false,\"selection\":null,\"entries\":[],\"tiles\":[{\"entry\":"
            "{\"trail\":[],\"name\":\"lone\",\"path\":\"" +
            file +
            "\",\"size\":\"500 B\",\"folder\":false,\"complete\":true},\"x\":0,\"y\":0,\"w\":10,\"h\":10,"
            "\"depth\":0,\"aggregate\":false}]}");
    // Focus refuses a file, even the scan root.
    EXPECT_FALSE(pm_focus_path(session.get(), file.c_str()));  // a file is never a view
}

}  // namespace
}  // namespace plotmere::testing
