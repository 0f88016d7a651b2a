// Action targets through the C interface.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core_session.h"
#include "plotmere/map/layout.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

// Checks pm_action_target_json, which turns a trail in the current scan into JSON text for that
// entry and for each entry on the chain from the root down to it. The expected text is built from
// lstat, so device, inode, link count and sizes match what the scan saw without following
// symlinks. Trails that do not resolve or do not parse yield the text "null", a null pointer
// yields a null pointer, and the revision rises with each scan.
std::string action_node(const std::string& path, bool folder, bool symlink, bool regular) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return "{\"path\":\"" + path + "\",\"identity\":{\"device\":" + std::to_string(info.st_dev) +
           ",\"inode\":" + std::to_string(info.st_ino) + ",\"links\":" + std::to_string(info.st_nlink) +
           "},\"folder\":" + (folder ? "true" : "false") + ",\"symlink\":" + (symlink ? "true" : "false") +
           ",\"regular\":" + (regular ? "true" : "false") + ",\"skipped_mount\":false}";
}

std::uint64_t own_size(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return static_cast<std::uint64_t>(info.st_size);
}

TEST(CoreActionTarget, ChainRunsFromTheRootToTheEntry) {
    TempTree tree;
    tree.mkdir("dir");
    tree.symlink("../nowhere", "dir/link");
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());
    frame(session.get(), true);  // measure: apparent sizes

    const std::string& r = tree.root();
    const std::string dir = tree.path("dir");
    const std::string link = tree.path("dir/link");
    const std::string link_size = std::to_string(own_size(link)) + " B";
    // The root's size is the apparent sum of the own sizes of the root, dir and link, formatted by
    // size_label.
    const std::string root_size = map::size_label(own_size(r) + own_size(dir) + own_size(link));
    // The root's name is the last component of its path.
    const std::string root_name = r.substr(r.rfind('/') + 1);

    EXPECT_EQ(take(pm_action_target_json(session.get(), "[]")),
              "{\"revision\":1,\"root_path\":\"" + r + "\",\"entry\":{\"trail\":[],\"name\":\"" + root_name +
                  "\",\"path\":\"" + r + "\",\"size\":\"" + root_size +
                  "\",\"folder\":true,\"complete\":true}," + "\"chain\":[" +
                  action_node(r, true, false, false) + "]}");
    // Whitespace around the trail text is accepted, and the chain lists root, dir and link in that
    // order.
    EXPECT_EQ(take(pm_action_target_json(session.get(), " [0, 0] ")),
              "{\"revision\":1,\"root_path\":\"" + r +
                  "\",\"entry\":{\"trail\":[0,0],\"name\":\"link\",\"path\":\"" + link + "\",\"size\":\"" +
                  link_size + "\",\"folder\":false,\"complete\":true},\"chain\":[" +
                  action_node(r, true, false, false) + "," + action_node(dir, true, false, false) + "," +
                  action_node(link, false, true, true) + "]}");
}

TEST(CoreActionTarget, UnresolvableOrUnparsableTrailsGiveTheTextNull) {
    TempTree tree;
    tree.file("f", 1);
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());
    // The list covers out-of-range and below-a-file indices, the largest 64-bit index, a truncated
    // array, trailing text, a negative index and a JSON null; each one yields "null".
    for (const char* trail : {"[1]", "[0,0]", "[18446744073709551615]", "[", "", "[0]x", "[-1]", "null"}) {
        EXPECT_EQ(take(pm_action_target_json(session.get(), trail)), "null") << trail;
    }
    EXPECT_EQ(pm_action_target_json(session.get(), nullptr), nullptr);
}

TEST(CoreActionTarget, PathsMustBeValidUtf8) {
    TempTree tree;
    tree.mkdir(
        "bad\xff"
        "dir");
    tree.file(
        "bad\xff"
        "dir/inner",
        1);
    tree.file("tab\there\"", 1);
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());
    // The frame shows the name with a replacement character; no action may name it.
    EXPECT_NE(frame(session.get()).find("\"name\":\"bad\uFFFDdir\""), std::string::npos);
    // Neither the folder whose name holds an invalid byte nor anything below it can be named by an
    // action.
    EXPECT_EQ(take(pm_action_target_json(session.get(), "[0]")), "null");
    EXPECT_EQ(take(pm_action_target_json(session.get(), "[0,0]")), "null");
    const auto escaped = take(pm_action_target_json(session.get(), "[1]"));
    ASSERT_TRUE(escaped.has_value());
    // The tab and quote come back escaped as \t and \" inside the JSON string.
    EXPECT_NE(escaped->find("\"path\":\"" + tree.root() + "/tab\\there\\\"\""), std::string::npos)
        << *escaped;
}

TEST(CoreActionTarget, RevisionFollowsTheSnapshot) {
    TempTree tree;
    tree.file("f", 1);
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());
    // rfind at position 0 checks that the text starts with the given revision.
    EXPECT_EQ(take(pm_action_target_json(session.get(), "[0]")).value_or("").rfind("{\"revision\":1,", 0),
              0u);
    scan_and_wait(session.get(), tree.root());
    EXPECT_EQ(take(pm_action_target_json(session.get(), "[0]")).value_or("").rfind("{\"revision\":2,", 0),
              0u);
}

}  // namespace
}  // namespace plotmere::testing
