// Scan files through the C interface: export and open run on the session's worker like a
// scan, an opened file gives the same frames as the scan it was exported from, a failed or
// cancelled open keeps the previous map, a FIFO is refused without waiting for a writer, and
// action targets carry only the identities the file has.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "core_session.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

// The sum over the three job thread names. Zero means no scan, load or export thread is left.
int busy_threads() {
    return threads_named("plotmere-scan") + threads_named("plotmere-load") + threads_named("plotmere-export");
}

// Waits until the job has ended and its thread has exited.
void wait_for_job(pm_session* session) {
    EXPECT_TRUE(wait_for([&] { return !running(session); })) << "job did not end";
    // The job can report it has ended before its thread is gone, so both conditions are awaited.
    EXPECT_TRUE(wait_for([] { return busy_threads() == 0; })) << "job thread did not exit";
}

std::string job(pm_session* session) {
    // A null answer becomes "<null>" so comparisons fail instead of crashing.
    return take(pm_job_json(session)).value_or("<null>");
}

std::string message_of(const std::string& status_text) {
    const auto start = status_text.find("\"message\":\"");
    return start == std::string::npos ? "<none>"
                                      : status_text.substr(start + 11, status_text.size() - start - 13);
}

// Trails (as JSON text) of the folders among a frame's entries.
std::vector<std::string> folder_trails(const std::string& frame_text) {
    std::vector<std::string> trails;
    const auto begin = frame_text.find("\"entries\":[");
    const auto end = frame_text.find("],\"tiles\":");
    std::size_t at = begin;
    // The search stops at the end of the entries list, so trails inside tiles are never read.
    while ((at = frame_text.find("{\"trail\":[", at)) != std::string::npos && at < end) {
        const auto close = frame_text.find(']', at);
        // The 9 skips {"trail": to land on '['. The length runs through the matching ']', so the
        // trail keeps its brackets, as in "[1,0]".
        const std::string trail = frame_text.substr(at + 9, close - at - 8);
        const auto folder = frame_text.find(",\"folder\":", close);
        // The 10 skips ,"folder": so the next four characters are compared with "true".
        if (frame_text.compare(folder + 10, 4, "true") == 0) {
            trails.push_back(trail);
        }
        at = close;
    }
    return trails;
}

// Every folder's frame in both measures, the root first, then breadth first.
std::vector<std::string> all_frames(pm_session* session) {
    std::vector<std::string> frames;
    // The walk starts from the root view. The empty trail in pending is handled by the same call.
    pm_navigate(session, 3, nullptr);
    std::vector<std::string> pending = {""};
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (!pending[i].empty()) {
            EXPECT_TRUE(pm_navigate(session, 1, pending[i].c_str())) << pending[i];
        } else {
            pm_navigate(session, 3, nullptr);
        }
        // Both measures are recorded for each folder at 400 by 300.
        frames.push_back(frame(session, false, 400, 300, 16));
        frames.push_back(frame(session, true, 400, 300, 16));
        // Folders to visit are read from the apparent frame only, and are appended, so the walk
        // goes breadth first.
        for (const std::string& trail : folder_trails(frames.back())) {
            pending.push_back(trail);
        }
    }
    return frames;
}

std::string export_and_wait(pm_session* session, const std::string& file, std::uint32_t flags = 0) {
    EXPECT_TRUE(pm_export_start(session, file.c_str(), flags)) << file;
    wait_for_job(session);
    // The status text is returned so callers can check the message and the revision.
    return status(session);
}

std::string open_and_wait(pm_session* session, const std::string& file) {
    EXPECT_TRUE(pm_open_file(session, file.c_str())) << file;
    wait_for_job(session);
    return status(session);
}

void expect_round_trip(const std::string& root, const std::string& file) {
    const SessionPtr scanned = make_session();
    scan_and_wait(scanned.get(), root);
    const std::string exported = export_and_wait(scanned.get(), file);
    // The scanned session is checked for both the status message and a job record marked
    // succeeded.
    EXPECT_NE(message_of(exported).find("Exported "), std::string::npos) << exported;
    EXPECT_NE(job(scanned.get()).find("\"job\":\"export\",\"running\":false,\"outcome\":\"succeeded\""),
              std::string::npos);
    EXPECT_NE(exported.find("\"revision\":1,"), std::string::npos) << "an export changes no revision";

    const SessionPtr opened = make_session();
    const std::string status_text = open_and_wait(opened.get(), file);
    // The fresh session's first snapshot, the loaded file, gets revision 1 just like a scan would.
    EXPECT_NE(status_text.find("\"running\":false,\"revision\":1,"), std::string::npos) << status_text;
    EXPECT_EQ(message_of(status_text).rfind("Opened ", 0), 0u) << status_text;
    const std::vector<std::string> frames = all_frames(scanned.get());
    // Each folder adds two frames, so more than four means at least three folders were reached.
    EXPECT_GT(frames.size(), 4u) << "the walk reached no folder below the root";
    // The whole walk must match frame for frame, in both measures.
    EXPECT_EQ(all_frames(opened.get()), frames);
}

TEST(CoreScanFile, AnOpenedExportGivesTheScansFramesInBothMeasures) {
    TempTree tree;
    tree.mkdir("docs");
    tree.mkdir("docs/deep");
    tree.file("docs/report.txt", 10000);
    tree.file("docs/deep/data.bin", 70000);
    tree.hardlink("docs/report.txt", "a-link.txt");
    tree.hardlink("docs/report.txt", "z-link.txt");
    tree.sparse("sparse.img", 64 << 20);
    // The tree also holds hard links, a sparse file, a name with a newline and a name that is not
    // valid UTF-8, each of which the export must carry.
    tree.file("new\nline", 3);
    tree.file("caf\xe9", 700);
    tree.mkdir("locked");
    tree.file("locked/hidden", 5000);
    tree.chmod("locked", 0);  // unreadable unless the tests run as root
    TempTree out;
    expect_round_trip(tree.root(), out.path("scan.json"));
    // The same round trip goes through a .zst file name as well.
    expect_round_trip(tree.root(), out.path("scan.json.zst"));
    // Restores access, so the locked folder and its file can be removed with the tree.
    tree.chmod("locked", 0755);
}

TEST(CoreScanFile, AnOpenedExportOfAFolderWithMountsGivesTheScansFrames) {
    struct stat dev, pts;
    // The test is skipped unless /dev/pts lies on a different device than /dev, so the scan
    // crosses at least one mount.
    if (::stat("/dev", &dev) != 0 || ::stat("/dev/pts", &pts) != 0 || dev.st_dev == pts.st_dev) {
        GTEST_SKIP() << "/dev holds no mount here";
    }
    TempTree out;
    expect_round_trip("/dev", out.path("dev.json"));
}

TEST(CoreScanFile, AFailedOpenKeepsThePreviousMapAndNamesTheFileAndPlace) {
    TempTree tree;
    tree.file("a", 10);
    const std::string broken = tree.path("broken.json");
    // The file's third line gives an entry a size of -1, which the error message must locate.
    std::ofstream(broken) << "[1,2,{},\n[{\"name\":\"/x\"},\n{\"name\":\"a\",\"asize\":-1}]]";
    const SessionPtr session = make_session();
    scan_and_wait(session.get(), tree.root());
    const std::string before = frame(session.get());

    const std::string failed = open_and_wait(session.get(), broken);
    EXPECT_EQ(message_of(failed), "Cannot open '" + broken +
                                      "': line 3, byte 47: negative size (-1) \u00B7 previous map retained");
    // The failed open leaves the revision at 1 and the frame unchanged.
    EXPECT_NE(failed.find("\"revision\":1,"), std::string::npos);
    EXPECT_EQ(frame(session.get()), before);
    EXPECT_EQ(job(session.get()),
              "{\"job\":\"open\",\"running\":false,\"outcome\":\"failed\",\"target\":\"" + broken + "\"}");

    const std::string missing = open_and_wait(session.get(), tree.path("missing.json"));
    EXPECT_EQ(message_of(missing),
              "Cannot open '" + tree.path("missing.json") +
                  "': No such file or directory (os error 2) \u00B7 previous map retained");
    // After two failed opens, the source still describes the original scan.
    EXPECT_EQ(take(pm_snapshot_source_json(session.get())),
              "{\"kind\":\"scan\",\"name\":\"\",\"timestamp\":null,\"program\":\"\",\"root_path\":\"" +
                  tree.root() + "\"}");
}

TEST(CoreScanFile, AFifoIsRefusedAtOnceAndTheNextJobRuns) {
    TempTree tree;
    tree.file("a", 10);
    const std::string fifo = tree.path("fifo1");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const SessionPtr session = make_session();
    ASSERT_TRUE(pm_open_file(session.get(), fifo.c_str()));
    pm_cancel(session.get());  // harmless whether the open has ended or not
    // The open must end within 5 seconds even though no process ever writes to the FIFO.
    EXPECT_TRUE(wait_for([&] { return !running(session.get()); }, std::chrono::seconds(5)))
        << "the open waits on the FIFO";
    const std::string refused = message_of(status(session.get()));
    // Depending on whether the refusal or the cancel came first, either message is accepted.
    EXPECT_TRUE(refused == "Cancelled \u00B7 previous map retained" ||
                refused == "Cannot open '" + fifo +
                               "': it is a named pipe (FIFO), not a scan file \u00B7 previous map retained")
        << refused;
    // Without a cancel, the open reports the FIFO refusal itself.
    const std::string opened = open_and_wait(session.get(), fifo);
    EXPECT_EQ(message_of(opened),
              "Cannot open '" + fifo +
                  "': it is a named pipe (FIFO), not a scan file \u00B7 previous map retained");
    // After the refusals a scan still runs and produces revision 1.
    scan_and_wait(session.get(), tree.root());
    EXPECT_NE(status(session.get()).find("\"revision\":1,"), std::string::npos) << "the next job ran";
}

TEST(CoreScanFile, AStreamLoadsWithItsNameAndCancelsWhileSilent) {
    const SessionPtr session = make_session();
    // Before any snapshot the source is the JSON null.
    EXPECT_EQ(take(pm_snapshot_source_json(session.get())), "null");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_TRUE(pm_open_fd(session.get(), fds[0], "server:/srv"));
    EXPECT_EQ(message_of(status(session.get())), "Opening server:/srv\u2026");
    // While the open is running, a scan cannot start.
    EXPECT_FALSE(pm_start(session.get(), "/")) << "one job at a time";
    const std::string head = "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\",\"timestamp\":1700000000},\n";
    // Only the header is written, so the load waits on a silent pipe when the cancel arrives.
    ASSERT_EQ(::write(fds[1], head.data(), head.size()), static_cast<ssize_t>(head.size()));
    pm_cancel(session.get());
    wait_for_job(session.get());
    EXPECT_EQ(message_of(status(session.get())), "Cancelled \u00B7 previous map retained");
    EXPECT_NE(job(session.get()).find("\"outcome\":\"cancelled\""), std::string::npos);
    ::close(fds[1]);

    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_TRUE(pm_open_fd(session.get(), fds[0], "server:/srv"));
    // The root carries dev 3. "known" has an inode and "plain" has none.
    const std::string body = head +
                             "[{\"name\":\"/srv\",\"dev\":3,\"ino\":2},\n"
                             "{\"name\":\"known\",\"asize\":10,\"dsize\":512,\"ino\":40},\n"
                             "{\"name\":\"plain\",\"asize\":20,\"dsize\":512}]]\n";
    ASSERT_EQ(::write(fds[1], body.data(), body.size()), static_cast<ssize_t>(body.size()));
    ::close(fds[1]);
    wait_for_job(session.get());
    EXPECT_NE(status(session.get()).find("\"revision\":1,"), std::string::npos) << status(session.get());
    EXPECT_EQ(take(pm_snapshot_source_json(session.get())),
              "{\"kind\":\"stream\",\"name\":\"server:/srv\",\"timestamp\":1700000000,\"program\":\"ncdu "
              "1.18\",\"root_path\":\"/srv\"}");

    // Identities only where the file has them; on this machine the shell's checks then fail.
    const std::string known = take(pm_action_target_json(session.get(), "[0]")).value_or("<null>");
    // The identity combines the root's device with the entry's own inode.
    EXPECT_NE(known.find("{\"path\":\"/srv/known\",\"identity\":{\"device\":3,\"inode\":40,\"links\":1}"),
              std::string::npos)
        << known;
    const std::string plain = take(pm_action_target_json(session.get(), "[1]")).value_or("<null>");
    EXPECT_NE(plain.find("{\"path\":\"/srv/plain\",\"identity\":null"), std::string::npos) << plain;
}

TEST(CoreScanFile, ExportIsRefusedWithoutAMapAndReportsAFailedWrite) {
    const SessionPtr session = make_session();
    TempTree tree;
    tree.file("a", 10);
    // With no map yet, there is nothing to export, so the start is refused.
    EXPECT_FALSE(pm_export_start(session.get(), tree.path("x.json").c_str(), 0));
    EXPECT_FALSE(pm_export_start(nullptr, "x", 0));
    EXPECT_FALSE(pm_open_file(nullptr, "x"));
    EXPECT_FALSE(pm_open_fd(nullptr, -1, "x"));
    EXPECT_EQ(pm_job_json(nullptr), nullptr);
    // A session that has run no job reports all fields empty or null.
    EXPECT_EQ(job(session.get()), "{\"job\":null,\"running\":false,\"outcome\":null,\"target\":\"\"}");
    scan_and_wait(session.get(), tree.root());
    // The parent folder does not exist, so the write fails once the export runs.
    const std::string target = tree.path("missing/x.json");
    const std::string failed = export_and_wait(session.get(), target);
    EXPECT_EQ(message_of(failed),
              "Cannot export to '" + target + "': No such file or directory (os error 2)");
    // The failed export leaves the snapshot at revision 1.
    EXPECT_NE(failed.find("\"revision\":1,"), std::string::npos);
}

TEST(CoreScanFile, AnExportToAFifoWithoutAReaderWaitsUntilCancelledAndLeavesTheFifo) {
    const SessionPtr session = make_session();
    TempTree tree;
    tree.file("a", 10);
    scan_and_wait(session.get(), tree.root());
    const std::string fifo = tree.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The export starts and then blocks opening the FIFO until a reader appears.
    ASSERT_TRUE(pm_export_start(session.get(), fifo.c_str(), 0));
    EXPECT_TRUE(running(session.get())) << "waiting for a reader";
    pm_cancel(session.get());
    wait_for_job(session.get());
    EXPECT_EQ(message_of(status(session.get())), "Export cancelled");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    // The FIFO is still a FIFO after the cancel, because the export wrote through it in place.
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "written through, never replaced";
}

}  // namespace
}  // namespace plotmere::testing
