// The session's scan worker with a substituted scan, so every outcome can be produced on demand.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "frame_extras.h"
#include "scan_observer.h"
#include "seconds_text.h"
#include "session.h"
#include "temp_tree.h"
#include "tree_outline.h"
#include "wait_for.h"

namespace plotmere::bridge {
namespace {

using namespace std::chrono_literals;
using plotmere::testing::has_seconds_between;
using plotmere::testing::thread_count;
using plotmere::testing::threads_named;
using plotmere::testing::wait_for;

// Elapsed time is rounded to hundredths, so 4.999 ms gives 0.00s and 5.001 ms gives 0.01s. The
// issues clause is added only when issues is nonzero. The entry count is not grouped here, unlike
// in stopped_message.
TEST(SuccessMessage, CountsSecondsAndIssues) {
    struct Case {
        std::uint64_t entries;
        std::chrono::nanoseconds elapsed;
        std::size_t issues;
        const char* text;
    };
    const Case cases[] = {
        {3, 0ns, 0, "3 entries \u00b7 0.00s"},
        {3, 1'234'000'000ns, 0, "3 entries \u00b7 1.23s"},
        {1, 1'236'000'000ns, 0, "1 entries \u00b7 1.24s"},
        {1, 4'999'000ns, 0, "1 entries \u00b7 0.00s"},
        {1, 5'001'000ns, 0, "1 entries \u00b7 0.01s"},
        {50001, 61'999'999'999ns, 1, "50001 entries \u00b7 62.00s \u00b7 Partial scan: 1 issues"},
        {7, 250'000'000ns, 12, "7 entries \u00b7 0.25s \u00b7 Partial scan: 12 issues"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(success_message(c.entries, c.elapsed, c.issues), c.text);
    }
}

// A report of a root folder with two files.
scan::ScanReport small_report() {
    // Three entries in all: the root and its two files, which is why entries is set to 3.
    scan::ScanReport report;
    report.tree = testing::build_tree(
        {"/fake",
         scan::EntryType::Dir,
         0,
         0,
         {{"a", scan::EntryType::File, 30, 0, {}}, {"b", scan::EntryType::File, 10, 0, {}}}});
    report.entries = 3;
    return report;
}

// Holds a substituted scan inside the worker until the test lets it go.
class Gate {
public:
    // Runs on the scan thread. It marks entry and wakes wait_entered, then blocks until release.
    // The predicate also covers a release that came before entry.
    void enter() {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
    }
    // Gives up after 30 s and returns false, so a scan that never reaches the gate fails the test
    // instead of hanging it.
    bool wait_entered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return entered_; });
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    // entered_ and released_ only ever change from false to true, so one Gate holds one scan once.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

std::string text(const OutputBuffer& document) {
    return std::string(document.view());
}

// Returns "<null>" when no frame comes back, so the comparisons still fail with readable text.
std::string frame_text(Session& session) {
    const auto frame = session.frame_json(true, 100, 50, 16);
    return frame ? text(*frame) : "<null>";
}

bool idle(const Session& session) {
    return text(session.status_json()).find("\"running\":false") != std::string::npos;
}

// Takes everything after "message":" except the last two characters, the closing quote and brace.
// This relies on message being the last key of the status object, as the expected status texts
// show. The result is still JSON-escaped text.
std::string message_of(const Session& session) {
    const std::string status = text(session.status_json());
    const auto start = status.find("\"message\":\"") + 11;
    return status.substr(start, status.size() - start - 2);
}

// The substituted scan checks the root, records the options it was given, then waits at the gate
// so the status can be read mid-scan.
TEST(ScanWorker, RunsOneNamedThreadAndReportsProgress) {
    auto gate = std::make_shared<Gate>();
    auto seen = std::make_shared<scan::ScanOptions>();
    Session session([gate, seen](const std::string& root, const scan::ScanOptions& options,
                                 const scan::ScanControl& control) -> scan::ScanResult {
        EXPECT_EQ(root, "/fake");
        *seen = options;
        gate->enter();
        control.count_entry();
        control.count_entry();
        control.count_entry();
        return small_report();
    });
    // Before any scan the status shows revision 0, no entries and an empty message.
    EXPECT_EQ(text(session.status_json()), R"({"running":false,"revision":0,"entries":0,"message":""})");

    ASSERT_TRUE(session.start("/fake"));
    ASSERT_TRUE(gate->wait_entered());
    EXPECT_EQ(threads_named("plotmere-scan"), 1);
    // Entries stay 0 here because the substituted scan counts only after the gate opens.
    EXPECT_EQ(text(session.status_json()),
              "{\"running\":true,\"revision\":0,\"entries\":0,\"message\":\"Scanning\u2026\"}");
    EXPECT_FALSE(session.start("/fake"));  // refused while running, nothing changes
    EXPECT_EQ(text(session.status_json()),
              "{\"running\":true,\"revision\":0,\"entries\":0,\"message\":\"Scanning\u2026\"}");
    // These are the options start passes by default: no thread count, both ignore flags off, and
    // stop_at_mounts on.
    EXPECT_FALSE(seen->threads.has_value());
    EXPECT_FALSE(seen->skip_ignored);
    EXPECT_FALSE(seen->mark_ignored);
    EXPECT_TRUE(seen->stop_at_mounts);

    // After release, the three count_entry calls and the successful report give entries 3 and
    // raise the revision to 1.
    gate->release();
    ASSERT_TRUE(wait_for([&] { return idle(session); }));
    // The duration varies from run to run, so only the text around it is matched exactly.
    EXPECT_TRUE(has_seconds_between(
        text(session.status_json()),
        "{\"running\":false,\"revision\":1,\"entries\":3,\"message\":\"3 entries \u00b7 ", "\"}"))
        << text(session.status_json());
    // The scan thread may still be exiting after the status turns idle, so its disappearance is
    // polled separately.
    EXPECT_TRUE(wait_for([] { return threads_named("plotmere-scan") == 0; }));
}

// The real scan on the worker, held at one entry while its pool is busy: a new thread takes the
// name of the thread that starts it, and the pool's threads are started by whichever thread
// asks the pool for help first.
TEST(ScanWorker, OnlyTheScanThreadCarriesItsName) {
    const unsigned processors = std::thread::hardware_concurrency();
    if (processors < 2) {
        GTEST_SKIP() << "one processor: the pool has no threads of its own";
    }
    plotmere::testing::TempTree tree;
    for (const char* folder : {"a", "b", "c", "d"}) {
        tree.mkdir(folder);
        // There are four folders of twenty one-byte files. With the root, that makes 1 + 4 + 80 =
        // 85 entries, which the final message checks.
        for (int i = 0; i < 20; ++i) tree.file(std::string(folder) + "/" + std::to_string(i), 1);
    }
    auto gate = std::make_shared<Gate>();
    const std::string held = tree.path("c/7");
    Session session([gate, held, processors](const std::string& root, const scan::ScanOptions& options,
                                             const scan::ScanControl& control) -> scan::ScanResult {
        scan::ScanOptions all = options;
        // Setting threads to the processor count makes the scan use a pool with threads of its
        // own.
        all.threads = processors;
        // The observer is called for each path. The worker that reaches c/7 blocks there while the
        // other threads stay alive.
        return scan::detail::scan_tree_observed(root, all, control, [&](const std::string& path) {
            if (path == held) {
                gate->enter();
            }
        });
    });
    const int threads_before = thread_count();
    ASSERT_TRUE(session.start(tree.root()));
    ASSERT_TRUE(gate->wait_entered());
    EXPECT_GE(thread_count(), threads_before + 2);  // the scan thread and at least one pool thread
    // Exactly one thread carries the name, even though pool threads were started while the scan
    // thread ran.
    EXPECT_EQ(threads_named("plotmere-scan"), 1);
    gate->release();
    ASSERT_TRUE(wait_for([&] { return idle(session); }));
    EXPECT_NE(message_of(session).find("85 entries"), std::string::npos) << message_of(session);
}

// The first run passes straight through. The second run waits at the gate before counting, so a
// reading taken there shows whether the count was reset.
TEST(ScanWorker, ANewScanCountsFromZero) {
    auto gate = std::make_shared<Gate>();
    auto first = std::make_shared<bool>(true);
    Session session([gate, first](const std::string&, const scan::ScanOptions&,
                                  const scan::ScanControl& control) -> scan::ScanResult {
        if (!*first) {
            gate->enter();
        }
        *first = false;
        control.count_entry();
        return small_report();
    });
    ASSERT_TRUE(session.start("/fake"));
    ASSERT_TRUE(wait_for([&] { return idle(session); }));
    EXPECT_NE(text(session.status_json()).find("\"entries\":1"), std::string::npos);

    ASSERT_TRUE(session.start("/fake"));
    ASSERT_TRUE(gate->wait_entered());
    // The reading is 0, not the 1 left by the previous run.
    EXPECT_NE(text(session.status_json()).find("\"entries\":0"), std::string::npos);
    gate->release();
    ASSERT_TRUE(wait_for([&] { return idle(session); }));
    // Each successful scan adds one revision, so two runs give 2.
    EXPECT_NE(text(session.status_json()).find("\"revision\":2"), std::string::npos);
}

// Each case runs a successful scan, selects an item, then runs the failing outcome. The revision
// must stay 1, the message must gain "previous map retained", and the selection must survive.
TEST(ScanWorker, OutcomesAfterASuccessKeepTheSnapshot) {
    struct Case {
        const char* name;
        std::function<scan::ScanResult(const scan::ScanControl&)> scan;
        std::string message;
        std::uint64_t revision;
    };
    const Case cases[] = {
        {"io error",
         [](const scan::ScanControl&) -> scan::ScanResult {
             // os_error_text(2) supplies "No such file or directory (os error 2)", which appears
             // verbatim in the expected message.
             return scan::ScanError{scan::ScanError::Case::Io, "/gone", scan::os_error_text(2)};
         },
         "cannot scan '/gone': No such file or directory (os error 2) \u00b7 previous map retained", 1},
        {"cancelled error",
         [](const scan::ScanControl& control) -> scan::ScanResult {
             control.cancel();
             return scan::ScanError{scan::ScanError::Case::Cancelled, {}, {}};
         },
         "Cancelled \u00b7 previous map retained", 1},
        {"cancelled after the report was made",
         [](const scan::ScanControl& control) -> scan::ScanResult {
             auto report = small_report();
             control.cancel();
             return report;
         },
         "Cancelled \u00b7 previous map retained", 1},
        {"internal failure",
         [](const scan::ScanControl&) -> scan::ScanResult { throw std::runtime_error("boom"); },
         "Scanner failed \u00b7 previous map retained", 1},
        {"worker pool",
         [](const scan::ScanControl&) -> scan::ScanResult {
             return scan::ScanError{scan::ScanError::Case::Workers, {}, "no threads"};
         },
         "cannot start scan workers: no threads \u00b7 previous map retained", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto calls = std::make_shared<int>(0);
        // Each case gets a fresh session, so every case starts from revision 0.
        Session session([calls, &c](const std::string&, const scan::ScanOptions&,
                                    const scan::ScanControl& control) -> scan::ScanResult {
            // The post-increment yields the old value, so only the first call returns the report.
            if ((*calls)++ == 0) {
                return small_report();
            }
            return c.scan(control);
        });
        ASSERT_TRUE(session.start("/fake"));
        ASSERT_TRUE(wait_for([&] { return idle(session); }));
        const std::string frame_before(frame_text(session));
        // The selection is made against the first snapshot; frame_after checks that it is still
        // there.
        ASSERT_TRUE(session.navigate(static_cast<std::int32_t>(NavigationCommand::Select), map::Trail{1}));

        ASSERT_TRUE(session.start("/fake"));
        ASSERT_TRUE(wait_for([&] { return idle(session); }));
        EXPECT_EQ(message_of(session), c.message);
        EXPECT_NE(text(session.status_json()).find("\"revision\":" + std::to_string(c.revision)),
                  std::string::npos);
        // Same map, and the selection survives because the snapshot did not change.
        const std::string frame_after(frame_text(session));
        EXPECT_NE(frame_after.find("\"selection\":{\"trail\":[1]"), std::string::npos);
        // Only the first 60 characters of the two frames are compared.
        EXPECT_EQ(frame_before.substr(0, 60), frame_after.substr(0, 60));
    }
}

TEST(ScanWorker, StoresTheIndexWithItsReport) {
    auto calls = std::make_shared<int>(0);
    Session session(
        [calls](const std::string&, const scan::ScanOptions&, const scan::ScanControl&) -> scan::ScanResult {
            if ((*calls)++ == 0) {
                return small_report();
            }
            return scan::ScanError{scan::ScanError::Case::Io, "/gone", scan::os_error_text(2)};
        });
    // shared_state gives a weak_ptr. Locking it lets the test read the stored snapshot directly
    // under the state's mutex.
    const auto state = session.shared_state().lock();
    // Report and index are read together under the mutex, so the pair is consistent.
    const auto stored = [&] {
        const std::lock_guard lock(state->mutex);
        return std::pair(state->report, state->index);
    };
    ASSERT_TRUE(session.start("/fake"));
    ASSERT_TRUE(wait_for([&] { return idle(session); }));
    const auto [report, index] = stored();
    ASSERT_TRUE(report && index);
    EXPECT_EQ(index->report, report);
    // The index has one node per entry of small_report, three in all, and node 0 is the report's
    // root.
    EXPECT_EQ(index->index.size(), 3u);
    EXPECT_EQ(index->index.node(0), report->root());

    // A failed scan keeps both.
    ASSERT_TRUE(session.start("/fake"));
    ASSERT_TRUE(wait_for([&] { return idle(session); }));
    // Pointer equality: the failed scan left the very same objects in place.
    EXPECT_EQ(stored(), std::pair(report, index));

    // A snapshot that came without its index (the worker could not build it) gets one when a
    // frame needs it.
    {
        // Clearing the index and raising the revision under the mutex mimics a published snapshot
        // without an index.
        const std::lock_guard lock(state->mutex);
        state->index.reset();
        state->revision += 1;
    }
    // With kFrameItems requested, the frame still renders and contains the item fragment, even
    // though the index was cleared.
    const auto rich = session.frame_json(true, 100, 50, 16, kFrameItems);
    ASSERT_TRUE(rich);
    EXPECT_NE(rich->view().find(R"("folder":false,"complete":true,"items":null})"), std::string::npos)
        << rich->view();
}

// One issue adds " · Partial scan: 1 issues" after the duration, which has_seconds_between skips.
TEST(ScanWorker, PartialScanNamesTheIssueCount) {
    Session session(
        [](const std::string&, const scan::ScanOptions&, const scan::ScanControl&) -> scan::ScanResult {
            auto report = small_report();
            report.issues.push_back(scan::ScanIssue{"/fake/x", "denied", scan::IoKind::PermissionDenied});
            return report;
        });
    ASSERT_TRUE(session.start("/fake"));
    ASSERT_TRUE(wait_for([&] { return idle(session); }));
    EXPECT_TRUE(
        has_seconds_between(message_of(session), "3 entries \u00b7 ", " \u00b7 Partial scan: 1 issues"))
        << message_of(session);
}

// The session is destroyed while its worker waits at the gate. The weak_ptr shows whether the
// state outlives the session.
TEST(ScanWorker, DestroyingTheSessionDuringAScanIsSafe) {
    auto gate = std::make_shared<Gate>();
    auto cancelled_seen = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<SessionState> state;
    {
        auto session = std::make_unique<Session>(
            [gate, cancelled_seen](const std::string&, const scan::ScanOptions&,
                                   const scan::ScanControl& control) -> scan::ScanResult {
                gate->enter();
                // Read after release, this shows that destroying the session cancelled the running
                // scan.
                cancelled_seen->store(control.is_cancelled());
                return small_report();
            });
        ASSERT_TRUE(session->start("/fake"));
        ASSERT_TRUE(gate->wait_entered());
        state = session->shared_state();
    }
    // The worker alone keeps the state now; it finishes on its own and releases it.
    EXPECT_FALSE(state.expired());
    gate->release();
    // Once released, the worker finishes and drops the last reference to the state.
    EXPECT_TRUE(wait_for([&] { return state.expired(); }));
    EXPECT_TRUE(cancelled_seen->load());
}

// Stopped while held at a known entry: the snapshot is what was measured, in a new revision.
TEST(ScanWorker, StopPublishesThePartialMap) {
    plotmere::testing::TempTree tree;
    tree.file("big", 100000);
    tree.mkdir("d");
    tree.mkdir("d/h");
    for (int i = 0; i < 4; ++i) tree.file("d/h/" + std::to_string(i), 50000);
    auto gate = std::make_shared<Gate>();
    // Holding at d/h blocks the scan before the files inside it are reached.
    const std::string held = tree.path("d/h");
    Session session([gate, held](const std::string& root, const scan::ScanOptions& options,
                                 const scan::ScanControl& control) -> scan::ScanResult {
        return scan::detail::scan_tree_observed(root, options, control, [&](const std::string& path) {
            if (path == held) {
                gate->enter();
            }
        });
    });
    EXPECT_FALSE(session.stop());  // nothing runs
    ASSERT_TRUE(session.start(tree.root()));
    ASSERT_TRUE(gate->wait_entered());
    // Stop succeeds once per running scan; a second call returns false.
    EXPECT_TRUE(session.stop());
    EXPECT_FALSE(session.stop());  // once
    gate->release();
    ASSERT_TRUE(wait_for([&] { return idle(session); }));
    // The whole tree has 8 entries: root, big, d, d/h and four files. So 4 shows the scan stopped
    // before the files under d/h.
    EXPECT_EQ(message_of(session), "Stopped after 4 entries \u00b7 partial map");
    const std::string status = text(session.status_json());
    EXPECT_NE(status.find("\"revision\":1"), std::string::npos) << status;
    // The frame is marked partial and already lists big, which was measured before the stop.
    const auto frame = session.frame_json(true, 400, 300, 16);
    ASSERT_TRUE(frame);
    const std::string document = text(*frame);
    EXPECT_NE(document.find("\"partial\":true"), std::string::npos) << document;
    EXPECT_NE(document.find("\"name\":\"big\""), std::string::npos) << document;
    // After the scan finishes, stop has nothing to stop.
    EXPECT_FALSE(session.stop());  // finished
}

TEST(ScanWorker, CountsInMessagesAreGrouped) {
    // Commas go every three digits from the right, so 1000 gives "1,000" and 999 stays ungrouped.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {412345, "412,345"}, {1234567, "1,234,567"}};
    for (const auto& [count, grouped] : cases) {
        EXPECT_EQ(grouped_count(count), grouped);
    }
    EXPECT_EQ(stopped_message(412345), "Stopped after 412,345 entries \u00b7 partial map");
}

}  // namespace
}  // namespace plotmere::bridge
