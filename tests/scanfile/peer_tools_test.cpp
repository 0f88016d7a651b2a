// Other tools' files: exports written by the ncdu and gdu packages open with the sizes their
// writers report, and both read our exports back whole, with the same totals. Skipped when a
// tool is not installed.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <variant>

#include "plotmere/scan/saturating.h"
#include "plotmere/scan/scan.h"
#include "plotmere/scan/tree_builder.h"
#include "plotmere/scanfile/export_writer.h"
#include "scanfile_test_support.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

// The scanner program's path comes from a build-time macro; the last test runs it as its own
// process and reads the export it prints.
const std::string kScannerBinary = PLOTMERE_SCAN_BINARY;

// The shell's `command -v` succeeds only when the tool resolves on PATH; all output is thrown
// away, so the result of run_command alone decides.
bool installed(const char* tool) {
    return run_command(std::string("command -v ") + tool + " >/dev/null 2>&1");
}

// Wraps a path in single quotes for the shell; each quote inside becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s', and newlines or spaces in names pass through
// literally.
std::string quoted(const std::string& path) {
    std::string out = "'";
    for (const char c : path) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// A tree with a hard link across folders, a sparse file, an empty file and names with a
// newline and bytes that are not UTF-8.
void fill(TempTree& tree) {
    tree.mkdir("docs");
    tree.mkdir("docs/deep");
    tree.file("docs/report.txt", 10000);
    tree.file("docs/deep/data.bin", 70000);
    // One inode under two names, so a total that counts every name takes report.txt's 10000 bytes
    // twice, and one that counts the inode once takes them once.
    tree.hardlink("docs/report.txt", "linked.txt");
    // 50 << 20 is a length of 52,428,800 bytes, made with tree.sparse so its two measures can
    // differ.
    tree.sparse("sparse.img", 50 << 20);
    tree.file("empty");
    tree.file("new\nline", 3);
    tree.file("caf\xe9", 700);
}

scan::ScanReport scanned(const std::string& root) {
    scan::ScanOptions options;
    // Keeps our scan on the temporary tree's file system, to match the -x given to ncdu and gdu.
    options.stop_at_mounts = true;
    scan::ScanResult result = scan::scan_tree(root, options, scan::ScanControl());
    EXPECT_TRUE(std::holds_alternative<scan::ScanReport>(result));
    // If the scan failed, the EXPECT above records it and std::get then throws, which gtest
    // reports as an exception in the test.
    return std::move(std::get<scan::ScanReport>(result));
}

// Every entry's name and totals in both measures, in tree order.
std::string totals_outline(scan::Node root) {
    std::ostringstream out;
    // Depth-first walk on an explicit stack; children are pushed in reverse so they pop in stored
    // order and the lines come out in pre-order, two spaces of indent per level.
    std::vector<std::pair<scan::Node, int>> pending = {{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        // The allocated measure is printed in bytes via blocks_to_bytes, so outlines built from
        // different sources compare on the same unit.
        out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << node.name() << ' '
            << node.total_bytes() << ' ' << scan::blocks_to_bytes(node.total_blocks()) << '\n';
        for (auto child = node.children().rbegin(); child != node.children().rend(); ++child) {
            pending.emplace_back(*child, depth + 1);
        }
    }
    return out.str();
}

// gdu's non-interactive total of a file, in bytes: allocated, or apparent with -a.
std::uint64_t gdu_total(const std::string& file, bool apparent) {
    std::string output;
    EXPECT_TRUE(run_command(
        "gdu -n -s --no-prefix " + std::string(apparent ? "-a " : "") + "-f " + quoted(file) + " 2>/dev/null",
        &output));
    // strtoull reads only the leading digits of gdu's output; empty output or a failed command
    // gives 0, so the caller's comparison fails instead of the test crashing.
    return std::strtoull(output.c_str(), nullptr, 10);
}

TEST(PeerTools, NcduExportsOpenWithTheSizesNcduMeasured) {
    if (!installed("ncdu")) {
        GTEST_SKIP() << "ncdu is not installed (Debian package ncdu)";
    }
    TempTree tree;
    fill(tree);
    TempTree out;
    const std::string file = out.path("ncdu.json");
    // -x keeps ncdu on one file system, as stop_at_mounts does for our scan.
    ASSERT_TRUE(run_command("ncdu -o " + quoted(file) + " -x " + quoted(tree.root()) + " >/dev/null 2>&1"));
    const scan::ScanReport ours = scanned(tree.root());
    const scanfile::LoadResult result = scanfile::read_export_file(file, scan::ScanControl());
    // Equal outlines mean every name, in order, and both totals of every entry match.
    EXPECT_EQ(totals_outline(loaded(result).root()), totals_outline(ours.root()));
    EXPECT_EQ(std::get<scanfile::LoadedScan>(result).progname, "ncdu");
    // Compressed the way people carry them home.
    ASSERT_TRUE(run_command("gzip -k " + quoted(file)));
    EXPECT_EQ(totals_outline(loaded(scanfile::read_export_file(file + ".gz", scan::ScanControl())).root()),
              totals_outline(ours.root()));
}

TEST(PeerTools, NcduReadsOurExportsAndWritesBackTheSameTree) {
    if (!installed("ncdu")) {
        GTEST_SKIP() << "ncdu is not installed (Debian package ncdu)";
    }
    TempTree tree;
    fill(tree);
    const scan::ScanReport ours = scanned(tree.root());
    TempTree out;
    const std::string file = out.path("ours.json");
    ASSERT_FALSE(
        scanfile::write_export_file(file, ours.root(), scanfile::ExportOptions(), scan::ScanControl()));
    // ncdu has no non-interactive report; reading our file and writing its own shows what it read.
    const std::string again = out.path("again.json");
    // Standard input comes from /dev/null so ncdu never waits on a terminal; its -o export of what
    // it loaded is then read by our reader.
    ASSERT_TRUE(
        run_command("ncdu -q -f " + quoted(file) + " -o " + quoted(again) + " </dev/null >/dev/null 2>&1"));
    const scanfile::LoadResult result = scanfile::read_export_file(again, scan::ScanControl());
    EXPECT_EQ(totals_outline(loaded(result).root()), totals_outline(ours.root()));
}

TEST(PeerTools, PzstdCompressedExportsOpen) {
    if (!installed("pzstd")) {
        GTEST_SKIP() << "pzstd is not installed (Debian package zstd)";
    }
    TempTree tree;
    fill(tree);
    const scan::ScanReport ours = scanned(tree.root());
    TempTree out;
    const std::string file = out.path("ours.json");
    ASSERT_FALSE(
        scanfile::write_export_file(file, ours.root(), scanfile::ExportOptions(), scan::ScanControl()));
    // Two worker threads; the four bytes checked next are what the assertion message calls a
    // skippable frame, so the reader must pass over a leading frame before the data.
    ASSERT_TRUE(run_command("pzstd -q -p 2 " + quoted(file) + " -o " + quoted(file + ".zst") + " 2>&1"));
    ASSERT_EQ(readBytes(file + ".zst").substr(0, 4), std::string("\x50\x2A\x4D\x18", 4))
        << "pzstd no longer starts with a skippable frame";
    const scanfile::LoadResult result = scanfile::read_export_file(file + ".zst", scan::ScanControl());
    EXPECT_EQ(totals_outline(loaded(result).root()), totals_outline(ours.root()));
}

// A stopped scan's file: the unfinished folder is marked "partial", our reader keeps the mark
// (and marks the folders above), and ncdu still reads the file with the same sizes.
TEST(PeerTools, PartialFoldersKeepTheirMarkAndNcduReadsThem) {
    scan::TreeBuilder builder;
    const scan::MutableNode root = builder.add_root("/data");
    root.set_entry_type(scan::EntryType::Dir);
    root.set_own_size(4096, 8);
    const std::string_view top[] = {"done", "mid"};
    const scan::MutableChildren kids = builder.add_children(root, top);
    kids[0].set_own_size(7000, 16);
    const std::string_view below[] = {"unfinished"};
    kids[1].set_entry_type(scan::EntryType::Dir);
    kids[1].set_own_size(4096, 8);
    const scan::MutableChildren grandchildren = builder.add_children(kids[1], below);
    grandchildren[0].set_entry_type(scan::EntryType::Dir);
    grandchildren[0].set_own_size(4096, 8);
    grandchildren[0].set_partial(true);
    // mid's totals are its own 4096 bytes and 8 blocks plus unfinished's, giving 8192 and 16.
    kids[1].set_totals(8192, 16, 8192, 16);
    kids[1].set_partial(true);
    // 4096 + 7000 + 8192 = 19288 bytes; blocks are 8 (root) + 16 (done) + 16 (mid) = 40.
    root.set_totals(4096 + 7000 + 8192, 40, 4096 + 7000 + 8192, 40);
    root.set_partial(true);
    const scan::Tree tree = std::move(builder).finish();

    TempTree out;
    const std::string file = out.path("partial.json");
    ASSERT_FALSE(
        scanfile::write_export_file(file, tree.root(), scanfile::ExportOptions(), scan::ScanControl()));
    std::string text;
    // cat through run_command yields the file's text to search for the marks.
    ASSERT_TRUE(run_command("cat " + quoted(file), &text));
    std::size_t marks = 0;
    // Searching again from at + 1 counts each occurrence once; three marks means only the partial
    // folders carry one and done carries none.
    for (std::size_t at = text.find("\"partial\":true"); at != std::string::npos;
         at = text.find("\"partial\":true", at + 1)) {
        ++marks;
    }
    EXPECT_EQ(marks, 3u) << text;  // the root, mid and unfinished

    const scanfile::LoadResult read_back = scanfile::read_export_file(file, scan::ScanControl());
    const scan::ScanReport& back = loaded(read_back);
    const scan::Node mid = back.root().children()[1];
    EXPECT_TRUE(back.root().partial());
    EXPECT_TRUE(mid.partial());
    EXPECT_TRUE(mid.children()[0].partial());
    EXPECT_FALSE(back.root().children()[0].partial());
    // partial and complete are separate states: a stopped scan marks folders partial without any
    // read error clearing complete.
    EXPECT_TRUE(back.root().complete());  // no read error
    EXPECT_EQ(totals_outline(back.root()), totals_outline(tree.root()));

    // Checked here, after our own reader's checks, so those still run when ncdu is absent.
    if (!installed("ncdu")) {
        GTEST_SKIP() << "ncdu is not installed (Debian package ncdu)";
    }
    const std::string again = out.path("again.json");
    ASSERT_TRUE(
        run_command("ncdu -q -f " + quoted(file) + " -o " + quoted(again) + " </dev/null >/dev/null 2>&1"));
    EXPECT_EQ(totals_outline(loaded(scanfile::read_export_file(again, scan::ScanControl())).root()),
              totals_outline(tree.root()));
}

TEST(PeerTools, GduExportsOpenWithTheAllocatedTotalGduMeasured) {
    if (!installed("gdu")) {
        GTEST_SKIP() << "gdu is not installed (Debian package gdu)";
    }
    TempTree tree;
    fill(tree);
    TempTree out;
    const std::string file = out.path("gdu.json");
    ASSERT_TRUE(run_command("gdu -n -x -o " + quoted(file) + " " + quoted(tree.root()) + " >/dev/null 2>&1"));
    std::string measured;
    // gdu's own summary of the live tree in plain bytes is the reference for the allocated total
    // read from its export.
    ASSERT_TRUE(run_command("gdu -n -s --no-prefix " + quoted(tree.root()) + " 2>/dev/null", &measured));
    const scanfile::LoadResult result = scanfile::read_export_file(file, scan::ScanControl());
    const scan::ScanReport& report = loaded(result);
    EXPECT_EQ(scan::blocks_to_bytes(report.root().total_blocks()),
              std::strtoull(measured.c_str(), nullptr, 10));
    // The block count read from gdu's file must also equal what our own scan measured.
    EXPECT_EQ(report.root().total_blocks(), scanned(tree.root()).root().total_blocks());
}

TEST(PeerTools, GduReadsOurExportsWithTheSameTotals) {
    if (!installed("gdu")) {
        GTEST_SKIP() << "gdu is not installed (Debian package gdu)";
    }
    TempTree tree;
    fill(tree);
    const scan::ScanReport ours = scanned(tree.root());
    TempTree out;
    const std::string file = out.path("ours.json");
    ASSERT_FALSE(
        scanfile::write_export_file(file, ours.root(), scanfile::ExportOptions(), scan::ScanControl()));
    EXPECT_EQ(gdu_total(file, false), scan::blocks_to_bytes(ours.root().total_blocks()));
    // gdu's apparent total counts a hard-linked file's length once; ours counts every link.
    const std::uint64_t linked_once = 10000;
    EXPECT_EQ(gdu_total(file, true), ours.root().total_bytes() - linked_once);
}

// Every entry's name, kind, state and totals, in tree order.
std::string entry_outline(scan::Node root) {
    std::ostringstream out;
    std::vector<std::pair<scan::Node, int>> pending = {{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        // Adds the entry kind and the unreadable, incomplete and mount flags to each line, so a
        // re-export that loses any state changes the outline.
        out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << node.name() << ' '
            << scan::to_string(node.entry_type()) << (node.readable() ? "" : " unreadable")
            << (node.complete() ? "" : " incomplete") << (node.skipped_mount() ? " mount" : "") << ' '
            << node.total_bytes() << ' ' << scan::blocks_to_bytes(node.total_blocks()) << '\n';
        for (auto child = node.children().rbegin(); child != node.children().rend(); ++child) {
            pending.emplace_back(*child, depth + 1);
        }
    }
    return out.str();
}

// First child with that exact name, by a linear search; nullopt when none matches.
std::optional<scan::Node> child_named(scan::Node folder, std::string_view name) {
    for (const scan::Node child : folder.children()) {
        if (child.name() == name) {
            return child;
        }
    }
    return std::nullopt;
}

TEST(PeerTools, EveryKindOfEntryWrittenByPlotmereScanReadsBackWholeInNcduAndGdu) {
    const bool ncdu = installed("ncdu");
    const bool gdu = installed("gdu");
    if (!ncdu && !gdu) {
        GTEST_SKIP() << "neither ncdu nor gdu is installed (Debian packages ncdu, gdu)";
    }
    // Only root can make the device node, switch to another user and mount tmpfs; the rest of the
    // tree is built either way.
    const bool root = ::geteuid() == 0;
    TempTree tree;
    // 0755 on the tree's root lets the other user the scan runs as list and enter it.
    tree.chmod("", 0755);
    tree.mkdir("docs");
    tree.file("docs/report.txt", 10000);
    tree.hardlink("docs/report.txt", "linked.txt");
    tree.hardlink("docs/report.txt", "docs/again.txt");
    tree.file("del\x7fname", 300);
    tree.file("esc\x1b[2J", 5);
    tree.file("new\nline", 3);
    tree.file("caf\xe9", 700);
    tree.sparse("sparse.img", 1 << 20);
    tree.symlink("docs/report.txt", "link");
    ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0644), 0);
    {
        // Binding a Unix socket creates a socket file in the tree; closing the listener leaves the
        // file, giving a socket entry to scan.
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = tree.path("sock");
        // sun_path needs room for the terminating NUL, which memcpy copies with size() + 1.
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(listener);
    }
    if (root) {
        ASSERT_EQ(::mknod(tree.path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    // Listed but not searchable: its entries' metadata cannot be read, a folder among them.
    tree.mkdir("blind");
    tree.mkdir("blind/sub");
    tree.file("blind/f", 7);
    // 0644 on a folder allows listing but not search, so entry names are known but metadata can't
    // be read; the listing's type still makes sub a folder, while f ends up Unknown.
    tree.chmod("blind", 0644);

    // As root, the scan runs as nobody (root reads every folder), in a mount namespace of its
    // own holding two tmpfs mounts whose first files share an inode number.
    std::string command = kScannerBinary + " " + quoted(tree.root()) + " -o - --cross-file-systems";
    bool mounts = false;
    if (root) {
        if (!installed("setpriv")) {
            GTEST_SKIP() << "setpriv (util-linux) is needed to scan as another user";
        }
        command = "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
        // Probes whether a private mount namespace can be made; if not, mounts stays false and the
        // scan runs without the two file systems.
        mounts = run_command("unshare -m --propagation private true >/dev/null 2>&1");
        if (mounts) {
            tree.mkdir("mnt1");
            tree.mkdir("mnt2");
            const std::string one = quoted(tree.path("mnt1"));
            const std::string two = quoted(tree.path("mnt2"));
            // The script, quoted once more for sh -c, mounts both tmpfs, writes 200000 and 4096
            // zero bytes, then execs the scanner in the same namespace so it sees the mounts.
            command =
                "unshare -m --propagation private sh -c " +
                quoted("mount -t tmpfs -o size=4m plotmere1 " + one +
                       " && mount -t tmpfs -o size=4m plotmere2 " + two + " && head -c 200000 /dev/zero > " +
                       one + "/a && head -c 4096 /dev/zero > " + two + "/a && exec " + command);
        }
    }
    if (!mounts) {
        std::cout << "[ NOTE     ] no second file system: mounts need root and a mount namespace\n";
    }
    TempTree out;
    const std::string ours = out.path("ours.json");
    // Only the scanner's success is required; its error output is discarded, and its export lands
    // in ours.
    ASSERT_TRUE(run_command(command + " >" + quoted(ours) + " 2>/dev/null"));
    const std::string text = readBytes(ours);
    const scanfile::LoadResult ours_result = read_text(text);
    const scan::Node mine = loaded(ours_result).root();

    // What the file says: the absolute root, the inode only for the three names of one file,
    // DEL escaped, a link not regular, the folder the listing named still a folder.
    EXPECT_EQ(mine.name(), tree.root());
    // Three "ino" fields are expected: the three names of report.txt; entries with a single link,
    // the tmpfs files included, carry none.
    std::size_t inodes = 0;
    for (std::size_t at = text.find("\"ino\":"); at != std::string::npos;
         at = text.find("\"ino\":", at + 1)) {
        ++inodes;
    }
    EXPECT_EQ(inodes, 3u);
    EXPECT_NE(text.find("\"del\\u007fname\""), std::string::npos);
    EXPECT_EQ(child_named(mine, "link")->entry_type(), scan::EntryType::Special);
    const std::optional<scan::Node> blind = child_named(mine, "blind");
    ASSERT_TRUE(blind);
    ASSERT_TRUE(child_named(*blind, "sub"));
    EXPECT_EQ(child_named(*blind, "sub")->entry_type(), scan::EntryType::Dir);
    EXPECT_EQ(child_named(*blind, "f")->entry_type(), scan::EntryType::Unknown);
    if (mounts) {
        // 200000 is the byte count head wrote into mnt1/a inside the namespace.
        EXPECT_EQ(child_named(*child_named(mine, "mnt1"), "a")->total_bytes(), 200000u);
    }

    if (ncdu) {
        SCOPED_TRACE("ncdu");
        const std::string again = out.path("again.json");
        ASSERT_TRUE(run_command("ncdu -q -f " + quoted(ours) + " -o " + quoted(again) + " </dev/null 2>&1"));
        const scanfile::LoadResult result = scanfile::read_export_file(again, scan::ScanControl());
        // ncdu re-exports what it loaded; equal entry counts and outlines mean no entry or state
        // was dropped.
        EXPECT_EQ(loaded(result).entries, loaded(ours_result).entries);
        EXPECT_EQ(entry_outline(loaded(result).root()), entry_outline(mine));
    }
    if (gdu) {
        SCOPED_TRACE("gdu");
        // gdu takes every folder's own size as 4 KiB in both measures, whatever the file says
        // (a tmpfs folder has no blocks, the unexaminable one no size at all).
        std::uint64_t folder_bytes = 0, folder_blocks = 0, folders = 0;
        std::vector<scan::Node> pending = {mine};
        while (!pending.empty()) {
            const scan::Node node = pending.back();
            pending.pop_back();
            if (node.is_dir()) {
                folder_bytes += node.own_bytes();
                folder_blocks += node.own_blocks();
                ++folders;
            }
            pending.insert(pending.end(), node.children().begin(), node.children().end());
        }
        // Expected allocated total: our blocks minus the folders' own blocks, in bytes, plus 4096
        // per folder.
        EXPECT_EQ(gdu_total(ours, false),
                  scan::blocks_to_bytes(mine.total_blocks() - folder_blocks) + folders * 4096);
        // gdu's apparent total counts a hard-linked file's length once; ours counts every name.
        EXPECT_EQ(gdu_total(ours, true), mine.total_bytes() - folder_bytes + folders * 4096 - 2 * 10000);
    }
}

}  // namespace
}  // namespace plotmere::testing
