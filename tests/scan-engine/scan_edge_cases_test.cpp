// The scan's behaviour at the edges: odd roots, ordering, unreadable parts, mounts, hard links,
// cancellation.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

#include "plotmere/scan/scan.h"
#include "scan_observer.h"
#include "scan_test_support.h"
#include "temp_tree.h"

namespace plotmere::scan {
namespace {

using plotmere::testing::TempTree;
using test::find;
using test::scan_ok;

// Collects a node's child names in the tree's stored order, for comparing against expected lists.
std::vector<std::string> child_names(const Node& node) {
    std::vector<std::string> names;
    for (const Node& child : node.children()) names.emplace_back(child.name());
    return names;
}

// A path that does not exist fails the whole scan with an Io error naming the path.
TEST(ScanRoots, MissingRootIsAnIoError) {
    TempTree tree;
    const std::string root = tree.path("absent");
    const ScanControl control;
    ScanResult result = scan_tree(root, {}, control);
    ASSERT_TRUE(std::holds_alternative<ScanError>(result));
    const ScanError& error = std::get<ScanError>(result);
    EXPECT_EQ(error.which, ScanError::Case::Io);
    EXPECT_EQ(error.text(), "cannot scan '" + root + "': No such file or directory (os error 2)");
    // The failed root is not counted as a scanned entry.
    EXPECT_EQ(control.entries_scanned(), 0u);
}

TEST(ScanRoots, FileSymlinkAndEmptyFolderRoots) {
    TempTree tree;
    tree.file("file", 10);
    tree.mkdir("folder");
    tree.file("folder/inside", 5);
    tree.symlink("folder", "link");
    tree.mkdir("empty");

    const ScanReport file = scan_ok(tree.path("file"));
    EXPECT_EQ(file.root().entry_type(), EntryType::File);
    EXPECT_EQ(file.root().name(), tree.path("file"));
    EXPECT_EQ(file.root().total_bytes(), 10u);
    EXPECT_EQ(file.entries, 1u);
    EXPECT_TRUE(file.issues.empty());

    // A symlink root is not followed: it is recorded as a File flagged symlink, with no children
    // and a size equal to the length of its target text.
    const ScanReport link = scan_ok(tree.path("link"));
    EXPECT_EQ(link.root().entry_type(), EntryType::File);
    EXPECT_TRUE(link.root().symlink());
    EXPECT_TRUE(link.root().children().empty());
    EXPECT_EQ(link.root().total_bytes(), 6u);  // the length of "folder"
    EXPECT_EQ(link.entries, 1u);

    const ScanReport empty = scan_ok(tree.path("empty"));
    EXPECT_EQ(empty.root().entry_type(), EntryType::Dir);
    EXPECT_TRUE(empty.root().children().empty());
    // An empty folder is complete and counts only itself.
    EXPECT_TRUE(empty.root().complete());
    EXPECT_EQ(empty.entries, 1u);
}

TEST(ScanRoots, CancelledBeforeTheStart) {
    TempTree tree;
    const ScanControl control;
    // Cancelling before the call makes scan_tree return Cancelled without counting even the root.
    control.cancel();
    ScanResult result = scan_tree(tree.root(), {}, control);
    ASSERT_TRUE(std::holds_alternative<ScanError>(result));
    EXPECT_EQ(std::get<ScanError>(result).which, ScanError::Case::Cancelled);
    EXPECT_EQ(control.entries_scanned(), 0u);
}

TEST(ScanOrder, SiblingsInByteOrderAndNamesKeptAsBytes) {
    TempTree tree;
    // Created in scrambled order: uppercase, a name that prefixes another, and bytes above 0x7F.
    for (const char* name : {"b", "B", "a.txt", "a", "caf\xC3\xA9", "bad\xFF"}) tree.file(name, 1);
    const ScanReport report = scan_ok(tree.root());
    // Byte order puts uppercase before lowercase and "a" before "a.txt"; bytes above 0x7F compare
    // as unsigned, and names come back as raw bytes.
    EXPECT_EQ(child_names(report.root()),
              (std::vector<std::string>{"B", "a", "a.txt", "b", "bad\xFF", "caf\xC3\xA9"}));
    // A name whose bytes are not UTF-8 raises no issue.
    EXPECT_TRUE(report.issues.empty());
    // The root and its six files.
    EXPECT_EQ(report.entries, 7u);
}

// A folder large enough to be sorted by radix: names that tie in their first eight bytes or
// more, names that are prefixes of others, bytes above 0x7F and every length around eight.
TEST(ScanOrder, LargeFolderSiblingsInByteOrder) {
    std::vector<std::string> names;
    for (int i = 0; i < 1500; ++i) names.push_back("Item " + std::to_string(i));
    // i * 7919 % 1000 scatters the numeric suffixes; any repeats are removed below.
    for (int i = 0; i < 300; ++i) names.push_back("a_common_long_prefix_" + std::to_string(i * 7919 % 1000));
    // Runs of one character, lengths 1 to 12, each group of twelve using the next character up
    // from 'k'.
    for (int i = 0; i < 200; ++i) names.push_back(std::string(1 + i % 12, static_cast<char>('k' + i / 12)));
    for (int i = 0; i < 200; ++i) {
        names.push_back("caf\xC3\xA9" + std::to_string(i));
        // Built with an explicit length of 2 so the leading 0xFF byte and the 0x01 byte are both
        // kept.
        names.push_back(std::string("\xFF\x01", 2) + std::to_string(i));
    }
    // std::string comparison orders chars as unsigned char, so this sort yields the byte order the
    // scan must produce; unique then drops names that would be the same file.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Keeps the folder above the size this test is meant to reach.
    ASSERT_GT(names.size(), 2000u);
    TempTree tree;
    tree.mkdir("wide");
    for (const std::string& name : names) tree.file("wide/" + name, 1);
    const ScanReport report = scan_ok(tree.root());
    EXPECT_EQ(child_names(*find(report.root(), "wide")), names);
}

TEST(ScanOrder, RootPathKeptExactlyAsGiven) {
    TempTree tree;
    tree.mkdir("d");
    tree.file("d/f", 1);
    // With a trailing slash, the root's name must equal the argument verbatim, not a cleaned-up
    // form.
    const ScanReport report = scan_ok(tree.root() + "/d/");
    EXPECT_EQ(report.root().name(), tree.root() + "/d/");
    ASSERT_EQ(report.root().children().size(), 1u);
}

TEST(ScanProblems, UnopenableFolderAndUnreadableEntries) {
    TempTree tree;
    // The root is opened to others so the scan run through run_unprivileged can enter it.
    tree.chmod("", 0755);
    tree.mkdir("a");
    tree.mkdir("a/locked");
    tree.file("a/locked/secret", 100);
    // 0700 shuts out anyone but the owner, so the unprivileged scan cannot open this folder.
    tree.chmod("a/locked", 0700);
    tree.mkdir("blind");  // listable, but its entries' metadata cannot be read
    tree.mkdir("blind/sub");
    tree.file("blind/x", 7);
    // 0644 leaves blind listable but without search permission, so names can be read while each
    // entry's metadata cannot.
    tree.chmod("blind", 0644);
    tree.file("ok", 3);

    const std::string root = tree.root();
    // The scan and all lookups run inside the closure, and their findings come back as one string
    // that is checked outside it.
    const std::string out = test::run_unprivileged([&] {
        ScanOptions options;
        // One thread keeps the issue order and counts reproducible.
        options.threads = 1;
        ScanResult result = scan_tree(root, options, ScanControl());
        if (auto* error = std::get_if<ScanError>(&result))
            return "error " + error->text();
        const ScanReport& report = std::get<ScanReport>(result);
        const std::optional<Node> locked = find(report.root(), "a/locked");
        const std::optional<Node> x = find(report.root(), "blind/x");
        const std::optional<Node> sub = find(report.root(), "blind/sub");
        const std::optional<Node> a = find(report.root(), "a");
        const std::optional<Node> ok = find(report.root(), "ok");
        std::string facts;
        facts += "root_complete=" + std::to_string(report.root().complete());
        facts += " a_complete=" + std::to_string(a && a->complete());
        facts +=
            " locked=" + std::to_string(locked && !locked->readable() && !locked->complete() &&
                                        locked->children().empty() && locked->entry_type() == EntryType::Dir);
        facts += " x=" + std::to_string(x && x->entry_type() == EntryType::Unknown && x->total_bytes() == 0 &&
                                        !x->identity() && !x->complete());
        // The listing said it is a folder: it stays one, unreadable, with nothing known of it.
        facts += " sub=" + std::to_string(sub && sub->entry_type() == EntryType::Dir && !sub->readable() &&
                                          !sub->complete() && !sub->identity() && sub->children().empty());
        facts += " ok=" + std::to_string(ok && ok->complete() && ok->total_bytes() == 3);
        facts += " entries=" + std::to_string(report.entries) + "\n";
        for (const ScanIssue& issue : report.issues) {
            facts += issue.path + " | " + issue.message + " | " +
                     std::to_string(static_cast<int>(issue.kind)) + "\n";
        }
        return facts;
    });
    const std::string denied = "Permission denied (os error 13) | " +
                               std::to_string(static_cast<int>(IoKind::PermissionDenied)) + "\n";
    // Seven entries: root, a, locked, blind, sub, x and ok, with secret never reached; the root
    // and a are incomplete because of what lies below them, and each denied path is one issue.
    EXPECT_EQ(out, "root_complete=0 a_complete=0 locked=1 x=1 sub=1 ok=1 entries=7\n" + root +
                       "/a/locked | " + denied + root + "/blind/sub | " + denied + root + "/blind/x | " +
                       denied);
}

// Issues sort by path component, so a/x comes before a-b even though '-' is below '/' in byte
// order.
TEST(ScanProblems, IssuesSortInComponentOrder) {
    TempTree tree;
    tree.chmod("", 0755);
    tree.mkdir("a");
    tree.mkdir("a/x");
    tree.mkdir("a-b");
    tree.chmod("a/x", 0700);
    tree.chmod("a-b", 0700);
    const std::string root = tree.root();
    const std::string out = test::run_unprivileged([&] {
        ScanOptions options;
        options.threads = 1;
        ScanResult result = scan_tree(root, options, ScanControl());
        std::string paths;
        if (auto* report = std::get_if<ScanReport>(&result)) {
            for (const ScanIssue& issue : report->issues) paths += issue.path + "\n";
        }
        return paths;
    });
    EXPECT_EQ(out, root + "/a/x\n" + root + "/a-b\n");
}

TEST(ScanLinks, HardLinksCountBlocksOnceAndBytesEveryTime) {
    TempTree tree;
    tree.file("a", 5000);
    // b becomes a second name for a's inode.
    tree.hardlink("a", "b");
    const ScanReport report = scan_ok(tree.root());
    const std::optional<Node> a = find(report.root(), "a");
    const std::optional<Node> b = find(report.root(), "b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->identity(), b->identity());
    EXPECT_EQ(a->identity()->links, 2u);
    EXPECT_FALSE(a->duplicate_link());
    // Only b is marked duplicate: its total blocks drop to zero while its own blocks stay equal to
    // a's.
    EXPECT_TRUE(b->duplicate_link());
    EXPECT_EQ(b->total_blocks(), 0u);
    EXPECT_EQ(b->own_blocks(), a->own_blocks());
    // Bytes count both names, 2 * 5000 over the root's own bytes, while blocks count the shared
    // inode once.
    EXPECT_EQ(report.root().total_bytes(), report.root().own_bytes() + 10000);
    EXPECT_EQ(report.root().total_blocks(), report.root().own_blocks() + a->own_blocks());
}

TEST(ScanMounts, StopsAtAMountedVolume) {
    TempTree tree;
    tree.mkdir("mnt");
    tree.file("f", 10);
    // The test skips when mounting a tmpfs is not permitted.
    if (::mount("plotmere-test", tree.path("mnt").c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root and mount rights)";
    }
    // Declared after tree, so it detaches the mount before the TempTree is destroyed, even when an
    // assertion fails.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{tree.path("mnt")};
    tree.file("mnt/inner", 4096);

    ScanOptions options;
    options.stop_at_mounts = true;
    // With stop_at_mounts the mount point stays a Dir with an identity but no sizes or children,
    // counts as complete and raises no issue.
    const ScanReport stopped = scan_ok(tree.root(), options);
    const std::optional<Node> mnt = find(stopped.root(), "mnt");
    ASSERT_TRUE(mnt);
    EXPECT_TRUE(mnt->skipped_mount());
    EXPECT_EQ(mnt->entry_type(), EntryType::Dir);
    EXPECT_TRUE(mnt->identity());
    EXPECT_EQ(mnt->own_bytes() + mnt->own_blocks() + mnt->total_bytes(), 0u);
    EXPECT_TRUE(mnt->children().empty());
    EXPECT_TRUE(mnt->complete());
    EXPECT_TRUE(stopped.root().complete());
    EXPECT_TRUE(stopped.issues.empty());
    // The root, mnt and f; inner is not visited.
    EXPECT_EQ(stopped.entries, 3u);

    // With default options the scan crosses into the mounted volume.
    const ScanReport crossed = scan_ok(tree.root());
    ASSERT_TRUE(find(crossed.root(), "mnt/inner"));
    EXPECT_FALSE(find(crossed.root(), "mnt")->skipped_mount());
}

// Holds the scan at its `nth` entry until the test has acted, without sleeping.
class Gate {
public:
    explicit Gate(std::uint64_t nth) : nth_(nth) {}
    // Called by the scan for every entry; only the nth call blocks, for up to 30 seconds, until
    // release().
    void on_entry(const std::string&) {
        std::unique_lock lock(mutex_);
        // seen_ is counted under the lock, so even with several workers exactly one call is the
        // nth.
        if (++seen_ != nth_)
            return;
        reached_ = true;
        changed_.notify_all();
        // The timeout keeps a missing release from hanging the scan indefinitely.
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return released_; });
    }
    // Returns false if the gate was not reached within 30 seconds.
    bool wait_reached() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return reached_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    const std::uint64_t nth_;
    std::uint64_t seen_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool released_ = false;
};

TEST(ScanCancel, CancellingWhileTheWorkerIsBusy) {
    TempTree tree;
    for (int d = 0; d < 4; ++d) {
        const std::string dir = "d" + std::to_string(d);
        tree.mkdir(dir);
        for (int f = 0; f < 50; ++f) tree.file(dir + "/f" + std::to_string(f));
    }
    // One worker, held at its 120th entry (the root, its four folders, two folders' files and
    // some of a third's): nothing else can be visited meanwhile, so the count at the gate is
    // exactly what the cancelled scan leaves behind.
    Gate gate(120);
    ScanOptions options;
    options.threads = 1;
    const ScanControl control;
    // The scan runs on its own thread so this thread can wait at the gate, cancel and then release
    // it.
    auto scan = std::async(std::launch::async, [&] {
        return detail::scan_tree_observed(tree.root(), options, control,
                                          [&](const std::string& path) { gate.on_entry(path); });
    });
    ASSERT_TRUE(gate.wait_reached());
    // Read while the worker is parked at the gate, so the count cannot change under it.
    const std::uint64_t at_gate = control.entries_scanned();
    // Cancelling before releasing ensures the worker sees the flag as soon as it resumes.
    control.cancel();
    gate.release();
    ScanResult result = scan.get();
    ASSERT_TRUE(std::holds_alternative<ScanError>(result));
    EXPECT_EQ(std::get<ScanError>(result).text(), "scan cancelled");
    EXPECT_EQ(at_gate, 120u);
    // The counter has not moved since the gate: no entry is counted after the cancellation.
    EXPECT_EQ(control.entries_scanned(), at_gate);
}

TEST(ScanProblems, FoldersVanishingMidScanBecomeIssues) {
    TempTree tree;
    tree.mkdir("a");
    tree.file("a/f", 1);
    tree.mkdir("b");
    tree.mkdir("b/c");
    tree.file("b/c/g", 1);
    tree.file("z", 1);
    // b disappears once listed, just before it is measured (an entry is counted first).
    ScanOptions options;
    options.threads = 1;
    const ScanControl control;
    ScanResult result =
        detail::scan_tree_observed(tree.root(), options, control, [&](const std::string& path) {
            // Removing b from the observer call, before b is measured, makes its metadata read
            // fail.
            if (path == tree.path("b")) {
                std::filesystem::remove_all(tree.path("b"));
            }
        });
    ASSERT_TRUE(std::holds_alternative<ScanReport>(result));
    const ScanReport& report = std::get<ScanReport>(result);
    const std::optional<Node> b = find(report.root(), "b");
    ASSERT_TRUE(b);
    // b stays in the tree as Unknown with one NotFound issue, the root becomes incomplete, and the
    // scan still reaches z.
    EXPECT_EQ(b->entry_type(), EntryType::Unknown);
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0].path, tree.path("b"));
    EXPECT_EQ(report.issues[0].kind, IoKind::NotFound);
    EXPECT_FALSE(report.root().complete());
    EXPECT_TRUE(find(report.root(), "z"));

    // The root itself vanishing between its metadata and its listing.
    TempTree gone;
    gone.mkdir("r");
    ScanResult vanished =
        detail::scan_tree_observed(gone.path("r"), {}, ScanControl(), [&](const std::string& path) {
            if (path == gone.path("r"))
                std::filesystem::remove_all(gone.path("r"));
        });
    ASSERT_TRUE(std::holds_alternative<ScanReport>(vanished));
    const ScanReport& r = std::get<ScanReport>(vanished);
    // The vanished root remains as an unreadable entry with one issue rather than failing the
    // whole scan, unlike the missing root in the first test.
    EXPECT_FALSE(r.root().readable());
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].path, gone.path("r"));
}

// Below 64 levels a folder is walked on one thread that keeps few folders open and finds its
// way back up through "..". A folder moved away during that walk leads ".." elsewhere.
TEST(ScanProblems, FolderMovedDuringADeepWalkLeavesTheRestMeasured) {
    // 70 levels, past the 64 named above, so the deepest folders are walked in the one-thread
    // mode.
    constexpr int kDepth = 70;
    struct Case {
        const char* label;
        bool rename_parent;  // the moved folder's parent is renamed too: it cannot be found again
    };
    for (const Case c : {Case{"moved", false}, Case{"moved_and_parent_renamed", true}}) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        TempTree outside;
        // d/d/.../d, kDepth folders; each folder above the deepest also holds a file "e".
        std::string parent;
        for (int level = 0; level < kDepth; ++level) {
            tree.file(parent + "e", 3);
            parent += "d/";
            tree.mkdir(parent);
        }
        // The deepest folder holds "a", "m" (moved away while its content is walked) and "z".
        tree.mkdir(parent + "a");
        tree.file(parent + "a/f", 5);
        tree.mkdir(parent + "m");
        tree.mkdir(parent + "m/n");
        tree.file(parent + "m/n/f", 11);
        tree.file(parent + "z", 7);
        // The path of the deepest folder, without the trailing slash.
        const std::string deepest = parent.substr(0, parent.size() - 1);

        const ScanControl control;
        ScanResult result =
            detail::scan_tree_observed(tree.root(), {}, control, [&](const std::string& path) {
                // Acts only when the file inside m/n is met, so m's content is being walked when m
                // is moved away.
                if (path != tree.path(parent + "m/n/f"))
                    return;
                std::filesystem::rename(tree.path(parent + "m"), outside.path("m"));
                if (c.rename_parent)
                    std::filesystem::rename(tree.path(deepest), tree.path(deepest + "-renamed"));
            });
        ASSERT_TRUE(std::holds_alternative<ScanReport>(result));
        const ScanReport& report = std::get<ScanReport>(result);

        // Every folder above the deepest one is measured whole, whatever happened below it.
        std::string above;
        for (int level = 0; level < kDepth; ++level) {
            const std::optional<Node> e = find(report.root(), above + "e");
            ASSERT_TRUE(e) << level;
            EXPECT_EQ(e->entry_type(), EntryType::File) << level;
            EXPECT_EQ(e->total_bytes(), 3u) << level;
            above += "d/";
        }
        const std::optional<Node> a = find(report.root(), parent + "a/f");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->total_bytes(), 5u);
        const std::optional<Node> moved = find(report.root(), parent + "m/n/f");
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->total_bytes(), 11u);  // read through the folder's own descriptor
        const std::optional<Node> z = find(report.root(), parent + "z");
        ASSERT_TRUE(z);
        if (!c.rename_parent) {
            // The walk found its way back from the folder it still holds.
            EXPECT_EQ(z->entry_type(), EntryType::File);
            EXPECT_EQ(z->total_bytes(), 7u);
            // Any issue in this case fails the test, with its path and message.
            for (const ScanIssue& issue : report.issues) ADD_FAILURE() << issue.path << ": " << issue.message;
            EXPECT_TRUE(report.root().complete());
        } else {
            // The folder that cannot be found again is one issue; only its unvisited rest is lost.
            EXPECT_EQ(z->entry_type(), EntryType::Unknown);
            ASSERT_EQ(report.issues.size(), 1u);
            EXPECT_EQ(report.issues[0].path, tree.path(deepest));
            EXPECT_EQ(report.issues[0].message, "No such file or directory (os error 2)");
            // Only the deepest folder is incomplete; the complete file e in its parent shows the
            // levels above were still measured.
            EXPECT_FALSE(find(report.root(), deepest)->complete());
            EXPECT_TRUE(find(report.root(), deepest.substr(0, deepest.size() - 1) + "e")->complete());
        }
    }
}

}  // namespace
}  // namespace plotmere::scan
