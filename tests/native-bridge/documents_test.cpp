// The document writers on hand-built trees: roots the disk cannot easily provide.

#include "documents.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tree_outline.h"

namespace plotmere::bridge {
namespace {

using testing::build_tree;
using testing::EntryOutline;

// A folder outline with zero sizes; the children are moved in.
EntryOutline folder_named(std::string_view name, std::vector<EntryOutline> children = {}) {
    return EntryOutline{std::string(name), scan::EntryType::Dir, 0, 0, std::move(children)};
}

EntryOutline file_named(std::string_view name, std::uint64_t bytes) {
    return EntryOutline{std::string(name), scan::EntryType::File, bytes, 0, {}};
}

// write_entry takes its name from the path passed in, not from the tree, so the file node only
// gives it something to write.
TEST(Documents, EntryNameIsTheLastComponentOrTheWholePath) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/", "/"}, {"/a/b", "b"}, {"/a/b/", "b"}, {"a/.", "a"},          {"a/..", "a/.."},
        {".", "."}, {"", ""},      {"rel", "rel"}, {"/x/\xff", "\uFFFD"},
    };
    for (const auto& c : cases) {
        OutputBuffer out;
        JsonWriter json(out);
        // Only the prefix through the name is checked: a trailing slash is dropped, "a/." gives
        // "a", "a/.." stays whole and the invalid byte becomes U+FFFD.
        write_entry(json, build_tree(file_named("ignored", 0)).root(), {}, c.path, true);
        const std::string expected = std::string("{\"trail\":[],\"name\":\"") + c.name + "\"";
        EXPECT_EQ(out.view().substr(0, expected.size()), expected) << c.path;
    }
}

TEST(Documents, ChildPathsOfTheFileSystemRoot) {
    // A root named "/" must give its children "/usr" and "/bin", with no doubled slash.
    const scan::Tree tree = build_tree(folder_named("/", {file_named("usr", 2048), file_named("bin", 1024)}));
    const OutputBuffer frame = frame_json(tree.root(), {}, std::nullopt, true, 100, 100, 0);
    const std::string text(frame.view());
    // The root's size is 2048 + 1024 = 3072 bytes, shown as "3.0 KiB"; 82 characters cover the
    // keys up to the start of "entries".
    EXPECT_EQ(text.substr(0, 82),
              R"({"root_path":"/","path":"/","size":"3.0 KiB","can_up":false,"selection":null,"entr)");
    EXPECT_NE(text.find(R"({"trail":[0],"name":"usr","path":"/usr","size":"2.0 KiB")"), std::string::npos)
        << text;
    EXPECT_NE(text.find(R"({"entry":{"trail":[1],"name":"bin","path":"/bin","size":"1.0 KiB")"),
              std::string::npos)
        << text;
}

TEST(Documents, ActionTargetRefusesARootThatIsNotValidUtf8) {
    const scan::Tree bad = build_tree(folder_named("/bad\xff", {file_named("f", 1)}));
    // An invalid UTF-8 root yields "null" both for the root itself and for a child below it.
    EXPECT_EQ(action_target_json(bad.root(), {}, 1, true).view(), "null");
    EXPECT_EQ(action_target_json(bad.root(), {0}, 1, true).view(), "null");
    const scan::Tree good = build_tree(folder_named("/good", {file_named("f", 1)}));
    // With a valid root the revision passed in, 7, opens the document.
    EXPECT_EQ(action_target_json(good.root(), {0}, 7, true).view().substr(0, 36),
              R"({"revision":7,"root_path":"/good","e)");
}

// A chain of folders below "/" named as given, ending in a one-byte file; the trail reaching
// its deepest folder.
struct Chain {
    scan::Tree tree;
    // Zeros, one per folder name, reaching the deepest folder but not the file below it.
    map::Trail trail;
    scan::Node root() const { return tree.root(); }
};

Chain chain_of(const std::vector<std::string>& names) {
    EntryOutline root = folder_named("/");
    // Each folder has just one child, so front() is the folder added a line earlier.
    EntryOutline* tip = &root;
    map::Trail trail;
    for (const std::string& name : names) {
        tip->children.push_back(folder_named(name));
        tip = &tip->children.front();
        trail.push_back(0);
    }
    tip->children.push_back(file_named("f", 1));
    return Chain{build_tree(root), std::move(trail)};
}

TEST(Documents, ActionTargetRefusesPathsTheSystemCannotTake) {
    // Fifteen names of 255 bytes give "/" + 15 * 255 + 14 separators = 3840 bytes; a last
    // name of n bytes makes the path 3841 + n bytes long. PATH_MAX counts the closing NUL.
    const std::vector<std::string> wide(15, std::string(255, 'x'));
    const struct {
        std::size_t last_name;
        bool answered;
    } cases[] = {{254, true}, {255, false}};
    for (const auto& c : cases) {
        std::vector<std::string> names = wide;
        names.push_back(std::string(c.last_name, 'y'));
        const Chain chain = chain_of(names);
        const std::string text(action_target_json(chain.root(), chain.trail, 1, true).view());
        if (!c.answered) {
            EXPECT_TRUE(text == "null") << c.last_name << ": " << text.size() << " bytes";
            continue;
        }
        std::string path;
        for (const std::string& name : names) path += "/" + name;
        ASSERT_EQ(path.size(), static_cast<std::size_t>(PATH_MAX - 1));
        EXPECT_NE(text.find(R"("entry":{"trail":[)"), std::string::npos);
        EXPECT_NE(text.find(R"("path":")" + path + R"(","size")"), std::string::npos);
        // Its parent's file is one byte further still.
        map::Trail deeper = chain.trail;
        deeper.push_back(0);
        // Adding "/f" goes past the limit, so the file under the deepest folder is refused.
        EXPECT_TRUE(action_target_json(chain.root(), deeper, 1, true).view() == "null");
    }

    // A chain thousands of levels deep, where every chain node would carry its whole path.
    const Chain deep = chain_of(std::vector<std::string>(3000, "d"));
    const OutputBuffer refused = action_target_json(deep.root(), deep.trail, 1, true);
    EXPECT_TRUE(refused.view() == "null") << refused.view().size() << " bytes";
    const map::Trail shallow(deep.trail.begin(), deep.trail.begin() + 100);
    EXPECT_NE(action_target_json(deep.root(), shallow, 1, true).view(), "null");
}

TEST(Documents, StatusKeepsKeyOrderAndEscapesTheMessage) {
    // The largest 64-bit revision is printed in full, and the quote, backslash and newline of the
    // message are escaped.
    EXPECT_EQ(status_json(true, 18446744073709551615ull, 5, "a\"b\\c\n").view(),
              R"({"running":true,"revision":18446744073709551615,"entries":5,"message":"a\"b\\c\n"})");
}

}  // namespace
}  // namespace plotmere::bridge
