// Session lifecycle through the C interface on real folder trees.

#include <gtest/gtest.h>

#include <string>

#include "core_session.h"
#include "seconds_text.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

// The first half calls every entry point with no session and expects each to return quietly, false
// or null; the second half shows that a fresh session reports revision 0 with no entries and still
// refuses a null path, a stop with nothing running and null trails.
TEST(CoreSession, NullSessionAndNullArgumentsAreRefused) {
    pm_destroy(nullptr);
    pm_cancel(nullptr);
    EXPECT_FALSE(pm_stop(nullptr));
    pm_string_free(nullptr);
    EXPECT_FALSE(pm_start(nullptr, "/"));
    EXPECT_EQ(pm_status_json(nullptr), nullptr);
    EXPECT_EQ(pm_frame_json(nullptr, true, 10, 10, 0), nullptr);
    // Commands 0 through 6 are the seven navigation codes fixed by the C header; without a session
    // each one is refused whatever the trail.
    for (int command = 0; command <= 6; ++command) {
        EXPECT_FALSE(pm_navigate(nullptr, command, "[]"));
    }
    EXPECT_FALSE(pm_focus_path(nullptr, "/"));
    EXPECT_EQ(pm_action_target_json(nullptr, "[]"), nullptr);

    const SessionPtr session = make_session();
    ASSERT_NE(session, nullptr);
    // The whole status text is compared, so key order and the empty message are checked along with
    // the values.
    EXPECT_EQ(status(session.get()), R"({"running":false,"revision":0,"entries":0,"message":""})");
    EXPECT_FALSE(pm_start(session.get(), nullptr));
    EXPECT_FALSE(pm_stop(session.get()));  // no scan runs
    // Neither the refused start nor the refused stop changes the status.
    EXPECT_EQ(status(session.get()), R"({"running":false,"revision":0,"entries":0,"message":""})");
    EXPECT_FALSE(pm_focus_path(session.get(), nullptr));
    EXPECT_EQ(pm_action_target_json(session.get(), nullptr), nullptr);
}

// The two files plus the root folder make the three entries counted once the scan ends.
TEST(CoreSession, SuccessfulScanCountsTheRootAsAnEntry) {
    TempTree tree;
    tree.file("one", 10);
    tree.file("two", 20);
    const SessionPtr session = make_session();
    ASSERT_TRUE(pm_start(session.get(), tree.root().c_str()));
    // Either still scanning or already done, never anything else.
    const std::string early = status(session.get());
    // rfind at position 0 matches only at the start of the text, so these are prefix checks: still
    // running at revision 0, or already finished at revision 1.
    EXPECT_TRUE(early.rfind("{\"running\":true,\"revision\":0,", 0) == 0 ||
                early.rfind("{\"running\":false,\"revision\":1,", 0) == 0)
        << early;
    wait_until_idle(session.get());
    EXPECT_TRUE(has_seconds_between(
        status(session.get()),
        "{\"running\":false,\"revision\":1,\"entries\":3,\"message\":\"3 entries \u00b7 ", "\"}"))
        << status(session.get());
}

TEST(CoreSession, FailedScanRetainsTheSnapshot) {
    TempTree tree;
    tree.mkdir("kept");
    const SessionPtr session = make_session();
    // The first scan succeeds and sets revision 1; its frame is kept for comparison after the
    // failed scan.
    scan_and_wait(session.get(), tree.root());
    const std::string before = frame(session.get());

    const std::string missing = tree.path("missing");
    const std::string after = scan_and_wait(session.get(), missing);
    // The revision is still 1, so the failed scan made no new revision.
    EXPECT_EQ(after.substr(0, after.find(",\"entries\":")), "{\"running\":false,\"revision\":1");
    EXPECT_EQ(after.substr(after.find(",\"message\":")),
              ",\"message\":\"cannot scan '" + missing +
                  "': No such file or directory (os error 2) \u00b7 "
                  "previous map retained\"}");
    // The frame of the earlier scan is unchanged byte for byte.
    EXPECT_EQ(frame(session.get()), before);
}

TEST(CoreSession, CancelledScanRetainsTheSnapshot) {
    TempTree tree;
    // Ten folders of one hundred files give over a thousand entries, enough for a cancel to arrive
    // while the scan still runs.
    for (int d = 0; d < 10; ++d) {
        const std::string folder = "folder" + std::to_string(d);
        tree.mkdir(folder);
        for (int f = 0; f < 100; ++f) {
            tree.file(folder + "/file" + std::to_string(f), 100);
        }
    }
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());

    // A scan can finish before the cancel arrives (and then rightly counts as a success), so
    // try until a cancel lands while the scan runs; with a thousand entries the first try does.
    bool cancelled = false;
    for (int attempt = 0; attempt < 20 && !cancelled; ++attempt) {
        // Command 1 opens the fourth child on each attempt, because a scan that finished instead
        // of being cancelled puts the view back at the root.
        ASSERT_TRUE(pm_navigate(session.get(), 1, "[3]"));
        const std::string zoomed = frame(session.get());
        const std::string before = status(session.get());
        // Cuts "\"revision\":N" out of the status, from the key up to the comma before "entries";
        // for a status with revision 1 this gives "\"revision\":1".
        const std::string revision = before.substr(
            before.find("\"revision\":"), before.find(",\"entries\"") - before.find("\"revision\":"));

        ASSERT_TRUE(pm_start(session.get(), tree.root().c_str()));
        pm_cancel(session.get());
        wait_until_idle(session.get());
        const std::string after = status(session.get());
        // Without the cancelled message the scan finished first, so this attempt proves nothing
        // and the loop tries again.
        if (after.find("\"message\":\"Cancelled \u00b7 previous map retained\"") == std::string::npos) {
            continue;
        }
        cancelled = true;
        // The trailing comma keeps revision 1 from matching revision 10 or 12.
        EXPECT_NE(after.find(revision + ","), std::string::npos) << before << "\n" << after;
        EXPECT_EQ(frame(session.get()), zoomed);  // the view is kept along with the map
    }
    EXPECT_TRUE(cancelled);
    pm_cancel(session.get());  // harmless when nothing runs
}

TEST(CoreSession, RescanShowsTheRootWithoutSelection) {
    TempTree tree;
    tree.mkdir("folder");
    tree.file("folder/file", 100);
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());
    // Opening [0] zooms into "folder" and selecting [0,0] picks its file, so both a zoom and a
    // selection exist before the rescan.
    ASSERT_TRUE(pm_navigate(session.get(), 1, "[0]"));
    ASSERT_TRUE(pm_navigate(session.get(), 0, "[0,0]"));

    // The second scan raises the revision to 2.
    EXPECT_NE(scan_and_wait(session.get(), tree.root()).find("\"revision\":2,"), std::string::npos);
    const std::string shown = frame(session.get());
    EXPECT_EQ(path_of(shown), tree.root());
    EXPECT_EQ(selection_of(shown), "null");
    // can_up false confirms the view is back at the scanned root.
    EXPECT_NE(shown.find("\"can_up\":false"), std::string::npos);
}

TEST(CoreSession, DestroyDuringAScanIsSafe) {
    TempTree tree;
    for (int d = 0; d < 20; ++d) {
        const std::string folder = "d" + std::to_string(d);
        tree.mkdir(folder);
        for (int f = 0; f < 50; ++f) {
            tree.file(folder + "/f" + std::to_string(f), 1);
        }
    }
    // Odd rounds wait 200 microseconds times the round number before destroying, 200 in round 1 up
    // to 3800 in round 19, so the destroy lands at different points of the scan; even rounds
    // destroy at once.
    for (int round = 0; round < 20; ++round) {
        SessionPtr session = make_session();
        ASSERT_TRUE(pm_start(session.get(), tree.root().c_str()));
        if (round % 2 == 1) {
            std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
        }
        session.reset();
    }
    // Each worker ends on its own and releases what it still holds (the sanitizers check it).
    EXPECT_TRUE(wait_for([] { return threads_named("plotmere-scan") == 0; }));
}

TEST(CoreSession, AStartedScanCanBeFollowedByAnother) {
    TempTree tree;
    tree.file("f", 1);
    const SessionPtr session = make_session();
    for (int round = 1; round <= 3; ++round) {
        const std::string done = scan_and_wait(session.get(), tree.root());
        // Each scan on the same session raises the revision by one, to 1, 2 and then 3; the comma
        // after the number rules out longer numbers.
        EXPECT_NE(done.find("\"revision\":" + std::to_string(round) + ","), std::string::npos) << done;
    }
}

}  // namespace
}  // namespace plotmere::testing
