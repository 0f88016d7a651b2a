// What changed since an earlier scan, through the C interface: a scan remembered in the
// history, the tree changed, scanned again and compared with the record; the comparison, the
// list of changes and the frames checked against sizes measured with lstat.

#include <gtest/gtest.h>
#include <unistd.h>

#include "core_session.h"
#include "measured_tree.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

// Finds the first occurrence of `key` and parses the unsigned number right after it. stoull stops
// at the first non-digit, so `"revision":3,` gives 3. A missing key records a test failure and
// yields 0.
std::uint64_t number_after(const std::string& text, const std::string& key) {
    const auto at = text.find(key);
    EXPECT_NE(at, std::string::npos) << key << " in " << text;
    return at == std::string::npos ? 0 : std::stoull(text.substr(at + key.size()));
}

// The session's current revision, read from its status JSON. Save and change-list calls below take
// it as an argument.
std::uint64_t revision_of(pm_session* session) {
    return number_after(status(session), "\"revision\":");
}

// Polls until the session reports no running job, and fails the test if wait_for gives up first.
void wait_for_job(pm_session* session) {
    EXPECT_TRUE(wait_for([&] { return !running(session); }));
}

// Polls the save reply until it reports `"running":false`, then waits until no thread named
// plotmere-histor is left. Later steps then do not overlap the save's thread. Returns the last
// reply, which holds the outcome.
std::string saved(pm_session* session) {
    std::string text;
    EXPECT_TRUE(wait_for([&] {
        text = take(pm_history_save_json(session)).value_or("<null>");
        return text.find("\"running\":false") != std::string::npos;
    }));
    EXPECT_TRUE(wait_for([] { return threads_named("plotmere-histor") == 0; }));
    return text;
}

// The text between `open` and the next `close` from `from` on; `from` moves past it.
std::string between(const std::string& text, const std::string& open, const std::string& close,
                    std::size_t& from) {
    // A missing `open` sets `from` to npos and returns empty, which ends a caller's loop.
    const std::size_t start = text.find(open, from);
    if (start == std::string::npos) {
        from = std::string::npos;
        return {};
    }
    // `close` is searched only after `open`, so they cannot overlap. For `a{x}b` with `{` and `}`
    // from 0, start is 1 and end is 3, giving "x" with `from` at 4. An unclosed `open` returns
    // empty with `from` at npos.
    const std::size_t end = text.find(close, start + open.size());
    from = end == std::string::npos ? std::string::npos : end + close.size();
    return end == std::string::npos ? std::string()
                                    : text.substr(start + open.size(), end - start - open.size());
}

// The rows of a pm_changes_json reply (status, path relative to `root`, change).
std::vector<ChangeRow> rows_of(const std::string& reply, const std::string& root) {
    std::vector<ChangeRow> out;
    // Scanning starts at the results array, so earlier text cannot be read as a row. Each row runs
    // from `{"status":` to the next `}`.
    std::size_t at = reply.find("\"results\":[");
    while (at != std::string::npos) {
        const std::string row = between(reply, "{\"status\":", "}", at);
        // No further row, or an unclosed one, ends the list.
        if (at == std::string::npos) {
            break;
        }
        std::size_t in = 0;
        // The row text begins right after `{"status":`, so the first quoted string is the status
        // value.
        const std::string status = between(row, "\"", "\"", in);
        const std::string path = between(row, "\"path\":\"", "\",\"folder\":", in);
        // The change is the text up to the next comma. stoll keeps a negative sign, so shrinking
        // entries parse too.
        const std::string change = between(row, "\"change\":", ",", in);
        // The root and its trailing slash are dropped: with root /t/r, /t/r/keep/grows becomes
        // keep/grows. A path no longer than the root, i.e. the root itself, becomes the empty
        // string.
        out.emplace_back(path.size() > root.size() ? path.substr(root.size() + 1) : std::string(), status,
                         std::stoll(change));
    }
    return out;
}

TEST(CoreCompare, ARememberedScanComparedWithTheChangedTree) {
    TempTree temp;
    temp.mkdir("r");
    temp.mkdir("r/keep");
    temp.file("r/keep/grows", 10000);
    temp.file("r/keep/shrinks", 80000);
    temp.mkdir("r/gone");
    temp.file("r/gone/g", 30000);
    temp.file("r/kind", 5000);
    const std::string root = temp.path("r");
    const std::string history = temp.path("data/history");
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), root);
    // Measured right after the first scan, so these lstat sizes are the "then" side of the
    // comparison.
    const MeasuredTree before = measure_tree(root);

    // Remember the scan; a stale revision or a running save is refused.
    EXPECT_EQ(take(pm_history_save_json(session.get())), "null");
    // 7 is not the session's revision, so the start is refused.
    EXPECT_FALSE(pm_history_save_start(session.get(), history.c_str(), 7, 10, 0));
    ASSERT_TRUE(
        pm_history_save_start(session.get(), history.c_str(), revision_of(session.get()), 10, 1 << 30));
    const std::string outcome = saved(session.get());
    // A successful save has an empty message, and its path lies inside the history folder.
    EXPECT_NE(outcome.find("\"outcome\":\"saved\",\"message\":\"\",\"path\":\"" + history), std::string::npos)
        << outcome;
    const std::string listed = take(pm_history_list_json(history.c_str(), root.c_str())).value_or("<null>");
    std::size_t at = 0;
    // `at` moves past the first record's path, so the root_path read next belongs to that same
    // record.
    const std::string record_path = between(listed, "{\"records\":[{\"path\":\"", "\",\"timestamp\":", at);
    EXPECT_EQ(between(listed, "\"root_path\":\"", "\",\"bytes\":", at), root);
    // The tail after the first record list must show no issues and no refusal.
    EXPECT_EQ(listed.substr(listed.find("}],")), "}],\"issues\":[],\"refused\":null}");
    ASSERT_TRUE(exists(record_path)) << listed;

    // Change the tree, scan it again: no comparison yet, so changes are null.
    temp.file("r/keep/grows", 300000);
    writeBytes(temp.path("r/keep/shrinks"), "small");
    ::unlink(temp.path("r/gone/g").c_str());
    ::rmdir(temp.path("r/gone").c_str());
    ::unlink(temp.path("r/kind").c_str());
    temp.mkdir("r/kind");
    temp.file("r/kind/inside", 60000);
    temp.mkdir("r/new");
    temp.file("r/new/n", 9000);
    scan_and_wait(session.get(), root);
    const MeasuredTree after = measure_tree(root);
    // Kept so the change list can be asked for this exact revision, and so the comparison can be
    // shown not to bump it.
    const std::uint64_t revision = revision_of(session.get());
    // Plain frame without change data. It must stay byte-identical once a comparison is in force.
    const std::string plain = frame(session.get(), false, 800, 600, 18);
    // Asking for change data without a comparison gives a null change.
    const std::string no_change =
        take(pm_frame_with_options_json(session.get(), false, 800, 600, 18, PM_FRAME_CHANGE)).value_or("");
    EXPECT_NE(no_change.find("\"complete\":true,\"change\":null}"), std::string::npos);
    // 15 is the length of `,"change":null}`, so the root's change key is the frame's last one.
    EXPECT_EQ(no_change.substr(no_change.size() - 15), ",\"change\":null}");
    EXPECT_EQ(take(pm_comparison_json(session.get())), "null");

    // Compare with the record.
    ASSERT_TRUE(pm_compare_start(session.get(), record_path.c_str()));
    wait_for_job(session.get());
    EXPECT_NE(status(session.get()).find("\"message\":\"Comparing with scan-"), std::string::npos);
    EXPECT_NE(take(pm_job_json(session.get()))
                  .value_or("")
                  .find("{\"job\":\"compare\",\"running\":false,\"outcome\":\"succeeded\""),
              std::string::npos);
    // Comparing does not replace the snapshot, so the revision and the plain frame are unchanged.
    EXPECT_EQ(revision_of(session.get()), revision);  // the snapshot stays
    EXPECT_EQ(frame(session.get(), false, 800, 600, 18), plain);

    for (const bool apparent : {false, true}) {
        SCOPED_TRACE(apparent ? "apparent" : "allocated");
        // The root's size in a measured tree, keyed by the empty relative path, in the measure
        // under test.
        const auto size = [&](const MeasuredTree& tree) {
            return apparent ? tree.at("").apparent : tree.at("").allocated;
        };
        std::vector<ChangeRow> expected = expected_changes(before, after, apparent);
        // The root's own row is dropped because the change list leaves it out. The summary counts
        // it, hence the +1 below.
        std::erase_if(expected,
                      [](const ChangeRow& row) { return std::get<0>(row).empty(); });  // below the root
        // Asks for the changes under the root view (trail "[]") for the current revision, up to
        // PM_MOST_LISTED rows.
        const std::string changes =
            take(pm_changes_json(session.get(), revision, "[]", apparent, PM_MOST_LISTED)).value_or("<null>");
        // Rows from the reply pass through comparable with both measured trees before being
        // matched against the expected rows.
        EXPECT_EQ(comparable(rows_of(changes, root), before, after, apparent), expected) << changes;
        EXPECT_EQ(number_after(changes, "\"changed\":"), expected.size());

        const std::string comparison = take(pm_comparison_json(session.get())).value_or("<null>");
        // The summary is cut at the chosen measure's key. number_after takes the first match, so
        // then, now and changed are read from that section.
        const std::string summary =
            comparison.substr(comparison.find(apparent ? "\"apparent\":" : "\"allocated\":"));
        EXPECT_EQ(number_after(summary, "\"then\":"), size(before));
        EXPECT_EQ(number_after(summary, "\"now\":"), size(after));
        EXPECT_EQ(number_after(summary, "\"changed\":"), expected.size() + 1);  // the root grew too
        // kind is counted on both sides because it changed from file to folder.
        EXPECT_EQ(number_after(summary, "\"new\":"), 4u);   // kind, kind/inside, new, new/n
        EXPECT_EQ(number_after(summary, "\"gone\":"), 3u);  // gone, gone/g, kind (the file)
        // Total size grew, so the summary text starts with a plus sign.
        EXPECT_NE(summary.find("\"text\":\"+"), std::string::npos);

        // The frame: the root's change last, each entry's change after its other keys.
        const std::string changed_frame =
            take(pm_frame_with_options_json(session.get(), apparent, 800, 600, 18,
                                            PM_FRAME_CHANGE | PM_FRAME_BYTES))
                .value_or("");
        EXPECT_NE(changed_frame.find("\"name\":\"new\",\"path\":\"" + root + "/new\""), std::string::npos);
        // A new entry has no earlier size, so "then" is null.
        EXPECT_NE(changed_frame.find(",\"change\":{\"status\":\"new\",\"then\":null,"), std::string::npos);
        EXPECT_NE(changed_frame.find(",\"text\":\"new\"}"), std::string::npos);
        // Built from lstat sizes. For example, then 1000 and now 1500 would give change 500. The
        // root grew here, so the unsigned difference does not wrap.
        const std::string root_change =
            ",\"change\":{\"status\":\"grown\",\"then\":" + std::to_string(size(before)) +
            ",\"now\":" + std::to_string(size(after)) +
            ",\"change\":" + std::to_string(size(after) - size(before)) + ",\"text\":\"+";
        // rfind is used because the root's change is written after every entry's.
        EXPECT_NE(changed_frame.rfind(root_change), std::string::npos) << changed_frame;
    }
    // A revision that is not the current one gets no reply.
    EXPECT_EQ(take(pm_changes_json(session.get(), revision + 1, "[]", false, 10)), std::nullopt);
    // A trail naming no child gets no reply.
    EXPECT_EQ(take(pm_changes_json(session.get(), revision, "[9]", false, 10)), std::nullopt);
    // A limit of 2 keeps only two rows.
    const std::string limited = take(pm_changes_json(session.get(), revision, "[]", false, 2)).value_or("");
    EXPECT_EQ(rows_of(limited, root).size(), 2u);

    // A compare that fails keeps the comparison in force; stopping ends it; so does a new scan.
    const std::string in_force = take(pm_comparison_json(session.get())).value_or("");
    // The start is accepted even though the file is missing. The failure shows only in the status
    // message once the job ends.
    ASSERT_TRUE(pm_compare_start(session.get(), temp.path("missing.json").c_str()));
    wait_for_job(session.get());
    EXPECT_NE(
        status(session.get()).find("\"message\":\"Cannot compare with '" + temp.path("missing.json") + "': "),
        std::string::npos);
    EXPECT_EQ(take(pm_comparison_json(session.get())), in_force);
    pm_compare_stop(session.get());
    EXPECT_EQ(take(pm_comparison_json(session.get())), "null");
    ASSERT_TRUE(pm_compare_start(session.get(), record_path.c_str()));
    wait_for_job(session.get());
    EXPECT_NE(take(pm_comparison_json(session.get())), "null");
    // A fresh scan drops the comparison, just as stopping did.
    scan_and_wait(session.get(), root);
    EXPECT_EQ(take(pm_comparison_json(session.get())), "null");
    // The compare job's thread must be gone before the history is forgotten.
    EXPECT_TRUE(wait_for([] { return threads_named("plotmere-compar") == 0; }));

    // Forget: the record goes, and the list is empty.
    const std::string forgotten = take(pm_history_forget_json(history.c_str())).value_or("");
    // The record's own folder, the parent of its file. Its root file is removed with it.
    const std::string folder = record_path.substr(0, record_path.rfind('/'));
    // The reply lists one removed record and its removed files in order: the record, the folder's
    // root file, the folder, then the history's format file.
    EXPECT_EQ(forgotten, "{\"removed\":1,\"issues\":[],\"refused\":null,\"removed_files\":[\"" + record_path +
                             "\",\"" + folder + "/root\",\"" + folder + "\",\"" + history + "/format\"]}");
    EXPECT_EQ(take(pm_history_list_json(history.c_str(), root.c_str())),
              "{\"records\":[],\"issues\":[],\"refused\":null}");
}

// `blocked` is a plain file, so a history folder beneath it cannot be created.
TEST(CoreCompare, ASaveThatFailsSaysSoAndLeavesNothing) {
    TempTree temp;
    temp.mkdir("r");
    temp.file("r/a", 100);
    writeBytes(temp.path("blocked"), "a file where the history folder should be");
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), temp.path("r"));
    ASSERT_TRUE(pm_history_save_start(session.get(), temp.path("blocked/history").c_str(),
                                      revision_of(session.get()), 10, 0));
    const std::string outcome = saved(session.get());
    EXPECT_NE(outcome.find("\"outcome\":\"failed\",\"message\":\"Could not remember this scan: "),
              std::string::npos)
        << outcome;
    // A failed save reports an empty path.
    EXPECT_NE(outcome.find("\"path\":\"\"}"), std::string::npos);
}

// A history folder that is a link to the user's files: every call refuses it and says so, and
// every file behind the link stays, though it is named and shaped like a history's own.
TEST(CoreCompare, AHistoryFolderThatIsALinkIsRefusedAndNothingBehindItGoes) {
    TempTree temp;
    temp.mkdir("r");
    temp.file("r/a", 100);
    temp.mkdir("mine");
    temp.mkdir("mine/proj");
    const std::string zstd_looking = std::string("\x28\xB5\x2F\xFD", 4) + "data";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"mine/format", "1\n"}, {"mine/proj/root", temp.path("r")}, {"mine/proj/scan-1-1.zst", zstd_looking}};
    for (const auto& [file, bytes] : files) {
        writeBytes(temp.path(file), bytes);
    }
    temp.mkdir("data");
    temp.symlink(temp.path("mine"), "data/history");
    const std::string history = temp.path("data/history");
    // One refusal text, expected from every call on the linked folder.
    const std::string refused = "\"refused\":\"the history folder '" + history + "' is a symbolic link\"";

    const std::string forgotten = take(pm_history_forget_json(history.c_str())).value_or("");
    // Forget removes nothing and reports the refusal instead of issues.
    EXPECT_EQ(forgotten, "{\"removed\":0,\"issues\":[]," + refused + ",\"removed_files\":[]}");
    EXPECT_EQ(take(pm_history_usage_json(history.c_str())),
              "{\"bytes\":0,\"records\":0,\"roots\":0,\"issues\":[]," + refused + "}");
    EXPECT_EQ(take(pm_history_list_json(history.c_str(), temp.path("r").c_str())),
              "{\"records\":[],\"issues\":[]," + refused + "}");
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), temp.path("r"));
    // The start is accepted; the refusal comes in the save's outcome.
    ASSERT_TRUE(pm_history_save_start(session.get(), history.c_str(), revision_of(session.get()), 1, 1));
    EXPECT_NE(
        saved(session.get())
            .find("Could not remember this scan: the history folder '" + history + "' is a symbolic link"),
        std::string::npos);
    // Every file behind the link keeps its bytes after all the calls above.
    for (const auto& [file, bytes] : files) {
        EXPECT_EQ(readBytes(temp.path(file)), bytes) << file;
    }
    EXPECT_EQ(readBytes(temp.path("mine/proj/root")), temp.path("r"));
}

}  // namespace
}  // namespace plotmere::testing
