// Navigation and focus by path through the C interface.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core_session.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

// root: big/ (x 5000, y 10), small (100), zero (0), zero2 (0).
// Child indices follow name order; size order is big, small, zero, zero2.
class CoreNavigation : public ::testing::Test {
protected:
    // Name order and size order agree here, so the next/previous walks below visit indices 0 to 3
    // in turn.
    void SetUp() override {
        tree_.mkdir("big");
        tree_.file("big/x", 5000);
        tree_.file("big/y", 10);
        tree_.file("small", 100);
        tree_.file("zero");
        tree_.file("zero2");
        scan_and_wait(session(), tree_.root());
        frame(session());  // sets the apparent measure
    }

    pm_session* session() { return session_.get(); }
    std::string selection() { return selection_of(frame(session())); }
    std::string selected_trail() {
        const std::string s = selection();
        // Selection JSON begins with the 9 characters `{"trail":`, and the cut runs through the
        // first `]`. For `{"trail":[0,1],…` the `]` sits at 13, so substr(9, 5) gives "[0,1]".
        return s == "null" ? s : s.substr(9, s.find(']') - 8);
    }
    std::string viewed() { return path_of(frame(session())); }

    TempTree tree_;
    SessionPtr session_ = make_session();
};

TEST_F(CoreNavigation, OpenThenUpSelectsTheFolderJustLeft) {
    ASSERT_TRUE(pm_navigate(session(), 1, "[0]"));
    EXPECT_EQ(viewed(), tree_.path("big"));
    EXPECT_EQ(selected_trail(), "null");
    EXPECT_NE(frame(session()).find("\"can_up\":true"), std::string::npos);
    // Command 2 goes up one level and selects the folder just left.
    ASSERT_TRUE(pm_navigate(session(), 2, nullptr));
    EXPECT_EQ(viewed(), tree_.root());
    EXPECT_EQ(selected_trail(), "[0]");
    EXPECT_FALSE(pm_navigate(session(), 2, nullptr));  // already at the root
}

TEST_F(CoreNavigation, OpenRefusesAFileThatSelectAccepts) {
    // Command 1 opens only folders; [1] is the file small.
    EXPECT_FALSE(pm_navigate(session(), 1, "[1]"));
    EXPECT_EQ(viewed(), tree_.root());
    EXPECT_TRUE(pm_navigate(session(), 0, "[1]"));
    EXPECT_EQ(selected_trail(), "[1]");
    EXPECT_FALSE(pm_navigate(session(), 6, nullptr));  // open selection: not a folder
    // Whitespace around the trail is accepted.
    ASSERT_TRUE(pm_navigate(session(), 0, " [ 0 ] "));
    EXPECT_TRUE(pm_navigate(session(), 6, nullptr));
    EXPECT_EQ(viewed(), tree_.path("big"));
    EXPECT_EQ(selected_trail(), "null");
    EXPECT_FALSE(pm_navigate(session(), 6, nullptr));  // no selection
    // Command 3 returns to the root view. It also succeeds when the view is already the root, as
    // the other tests rely on.
    EXPECT_TRUE(pm_navigate(session(), 3, nullptr));
    EXPECT_EQ(viewed(), tree_.root());
}

TEST_F(CoreNavigation, NextAndPreviousWalkEveryChildInSizeOrderAndClamp) {
    // Command 4 steps to the next child in size order and stays on the last once there.
    const char* walk_forward[] = {"[0]", "[1]", "[2]", "[3]", "[3]"};
    for (const char* expected : walk_forward) {
        EXPECT_TRUE(pm_navigate(session(), 4, nullptr));
        EXPECT_EQ(selected_trail(), expected);
    }
    const char* walk_back[] = {"[2]", "[1]", "[0]", "[0]"};
    for (const char* expected : walk_back) {
        EXPECT_TRUE(pm_navigate(session(), 5, nullptr));
        EXPECT_EQ(selected_trail(), expected);
    }
    ASSERT_TRUE(pm_navigate(session(), 3, nullptr));
    // Command 5 with no selection starts at the largest entry.
    EXPECT_TRUE(pm_navigate(session(), 5, nullptr));  // no selection: the largest entry
    EXPECT_EQ(selected_trail(), "[0]");
}

TEST_F(CoreNavigation, ASelectionDeeperThanOneLevelRestartsAtTheLargest) {
    // [0,1] lies one level below the viewed root, so the next step starts over at [0].
    ASSERT_TRUE(pm_navigate(session(), 0, "[0,1]"));
    EXPECT_TRUE(pm_navigate(session(), 4, nullptr));
    EXPECT_EQ(selected_trail(), "[0]");
    ASSERT_TRUE(pm_navigate(session(), 0, "[]"));  // the root itself
    EXPECT_TRUE(pm_navigate(session(), 5, nullptr));
    EXPECT_EQ(selected_trail(), "[0]");
}

TEST_F(CoreNavigation, AFolderWithoutChildrenHasNoNext) {
    tree_.mkdir("empty");
    scan_and_wait(session(), tree_.root());
    // Adding empty shifts the name order, so [1] is now empty rather than small.
    ASSERT_TRUE(pm_navigate(session(), 1, "[1]"));  // big, empty, small, …
    EXPECT_EQ(viewed(), tree_.path("empty"));
    EXPECT_FALSE(pm_navigate(session(), 4, nullptr));
    EXPECT_FALSE(pm_navigate(session(), 5, nullptr));
}

TEST_F(CoreNavigation, RefusedCommandsChangeNothing) {
    ASSERT_TRUE(pm_navigate(session(), 1, "[0]"));
    // Trails count from the scan root, not from the view: [0,0] is big/x while big is viewed.
    ASSERT_TRUE(pm_navigate(session(), 0, "[0,0]"));
    const std::string before = frame(session());
    // Refused trails cover null, out of range, deeper than a file, malformed, negative,
    // non-integer, two arrays and empty. Opening the file x or an index past the root's four
    // children is refused. So are commands outside 0 to 6.
    const struct {
        std::int32_t command;
        const char* trail;
    } refused[] = {
        {0, nullptr},
        {0, "[9]"},
        {0, "[0,0,0]"},
        {0, "[0"},
        {0, "[-1]"},
        {0, "[1.0]"},
        {0, "[0] [1]"},
        {0, ""},
        {1, nullptr},
        {1, "[4]"},
        {1, "[0,0]"},
        {1, "[[0]]"},
        {7, "[0]"},
        {-1, "[0]"},
        {std::numeric_limits<std::int32_t>::max(), nullptr},
        {std::numeric_limits<std::int32_t>::min(), nullptr},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(pm_navigate(session(), c.command, c.trail))
            << c.command << " " << (c.trail ? c.trail : "NULL");
    }
    // The frame must be byte-identical, so no refused command changed the view or the selection.
    EXPECT_EQ(frame(session()), before);
}

TEST_F(CoreNavigation, FocusPathMatchesWholeComponents) {
    const std::string& r = tree_.root();
    const struct {
        std::string path;
        bool moves;
        std::string viewed;
    } cases[] = {
        {r + "/big", true, r + "/big"},
        {r, true, r},
        {r + "/./big//", true, r + "/big"},
        {r + "//big/.", true, r + "/big"},
        {r + "/", true, r},
        {r + "/small", false, ""},       // a file
        {r + "/missing", false, ""},     // not in the snapshot
        {r + "/big/../big", false, ""},  // parent components end the walk
        {r + "/..", false, ""},
        {r + "big", false, ""},  // a longer name, not a child
        {"/elsewhere/big", false, ""},
        {"relative/big", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // Each case starts from the root view with small selected. An unchanged frame then shows
        // that nothing moved, and a successful focus must clear that selection.
        ASSERT_TRUE(pm_navigate(session(), 3, nullptr));
        ASSERT_TRUE(pm_navigate(session(), 0, "[1]"));
        const std::string before = frame(session());
        EXPECT_EQ(pm_focus_path(session(), c.path.c_str()), c.moves) << c.path;
        if (c.moves) {
            EXPECT_EQ(viewed(), c.viewed) << c.path;
            EXPECT_EQ(selected_trail(), "null") << c.path;
        } else {
            EXPECT_EQ(frame(session()), before) << c.path;
        }
    }
}

}  // namespace
}  // namespace plotmere::testing
