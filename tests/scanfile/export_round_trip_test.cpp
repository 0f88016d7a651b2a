// Writing export files: a tree with every kind of entry reads back the same; the file only
// ever appears whole under its name.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <variant>

#include "plotmere/scan/tree_builder.h"
#include "plotmere/scanfile/export_writer.h"
#include "scanfile_test_support.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

// A tree as a scan of a server might give it: hard links across folders, a sparse file, a
// skipped mount, an unreadable folder, a device node, an entry whose metadata failed, names
// with a newline, a quote and bytes that are not UTF-8. Totals as the scan's reduction gives.
scan::Tree sample_tree() {
    scan::TreeBuilder builder;
    const scan::MutableNode root = builder.add_root("/srv/data");
    root.set_entry_type(scan::EntryType::Dir);
    root.set_identity(scan::FileIdentity{7, 100, 5});
    root.set_own_size(4096, 8);
    const std::vector<std::string_view> names = {"a",   "dev0", "gone", "locked", "mnt", "new\nline \"q\"",
                                                 "sub", "z\xff"};
    const scan::MutableChildren kids = builder.add_children(root, names);
    const auto file = [](scan::MutableNode node, std::uint64_t ino, std::uint64_t links, std::uint64_t bytes,
                         std::uint64_t blocks) {
        node.set_identity(scan::FileIdentity{7, ino, links});
        node.set_own_size(bytes, blocks);
    };
    file(kids[0], 101, 2, 5000, 16);
    kids[1].set_entry_type(scan::EntryType::Special);
    file(kids[1], 102, 1, 0, 0);
    kids[2].set_entry_type(scan::EntryType::Unknown);
    kids[2].set_readable(false);
    kids[2].set_complete(false);
    kids[3].set_entry_type(scan::EntryType::Dir);
    file(kids[3], 103, 2, 4096, 8);
    kids[3].set_readable(false);
    kids[3].set_complete(false);
    kids[4].set_entry_type(scan::EntryType::Dir);
    kids[4].set_identity(scan::FileIdentity{9, 2, 3});
    kids[4].set_skipped_mount(true);
    file(kids[5], 104, 1, 3, 8);
    kids[6].set_entry_type(scan::EntryType::Dir);
    file(kids[6], 105, 2, 4096, 8);
    file(kids[7], 106, 1, 1, 8);
    const std::vector<std::string_view> sub_names = {"link", "sparse"};
    const scan::MutableChildren sub = builder.add_children(kids[6], sub_names);
    file(sub[0], 101, 2, 5000, 16);
    sub[0].set_duplicate_link(true);
    file(sub[1], 107, 1, 1ull << 40, 0);
    sub[0].set_totals(5000, 0, 5000, 0);
    const std::uint64_t sub_bytes = 4096 + 5000 + (1ull << 40);
    kids[6].set_totals(sub_bytes, 8, sub_bytes, 8);
    const std::uint64_t bytes = 4096 + 5000 + 4096 + 3 + sub_bytes + 1;
    const std::uint64_t blocks = 8 + 16 + 8 + 8 + 8 + 8;
    root.set_totals(bytes, blocks, bytes, blocks);
    root.set_complete(false);
    return std::move(builder).finish();
}

// Every field a reader of the tree sees, compared entry by entry.
void expect_same_tree(scan::Node expected, scan::Node actual) {
    std::vector<std::pair<scan::Node, scan::Node>> pending = {{expected, actual}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        SCOPED_TRACE(std::string(a.name()));
        ASSERT_EQ(a.name(), b.name());
        EXPECT_EQ(a.entry_type(), b.entry_type());
        EXPECT_EQ(a.own_bytes(), b.own_bytes());
        EXPECT_EQ(a.own_blocks(), b.own_blocks());
        EXPECT_EQ(a.total_bytes(), b.total_bytes());
        EXPECT_EQ(a.total_blocks(), b.total_blocks());
        EXPECT_EQ(a.readable(), b.readable());
        EXPECT_EQ(a.complete(), b.complete());
        EXPECT_EQ(a.skipped_mount(), b.skipped_mount());
        EXPECT_EQ(a.duplicate_link(), b.duplicate_link());
        // Only files with more than one link carry their identity in the file.
        const bool linked = a.identity() && !a.is_dir() && a.identity()->links >= 2;
        EXPECT_EQ(linked, b.identity().has_value());
        if (linked && b.identity()) {
            EXPECT_EQ(a.identity()->device, b.identity()->device);
            EXPECT_EQ(a.identity()->inode, b.identity()->inode);
            EXPECT_EQ(a.identity()->links, b.identity()->links);
        }
        ASSERT_EQ(a.children().size(), b.children().size());
        for (std::size_t i = 0; i < a.children().size(); ++i) {
            pending.emplace_back(a.children()[i], b.children()[i]);
        }
    }
}

std::string export_text(scan::Node root, const scan::ScanControl& control = scan::ScanControl()) {
    char path[] = "/tmp/plotmere-export-XXXXXX";
    const int fd = ::mkstemp(path);
    scanfile::ExportOptions options;
    options.progver = "9.9";
    options.timestamp = 1700000000;
    EXPECT_FALSE(scanfile::write_export(fd, root, options, control));
    ::close(fd);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ::unlink(path);
    return text.str();
}

std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = dir ? ::readdir(dir) : nullptr) {
        if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..") {
            names.emplace_back(entry->d_name);
        }
    }
    if (dir) {
        ::closedir(dir);
    }
    return names;
}

TEST(ExportRoundTrip, EveryKindOfEntryReadsBackTheSame) {
    const scan::Tree tree = sample_tree();
    const std::string text = export_text(tree.root());
    EXPECT_EQ(
        text.rfind("[1,2,{\"progname\":\"plotmere\",\"progver\":\"9.9\",\"timestamp\":1700000000},\n", 0),
        0u);
    // Names byte for byte: the newline and quote escaped, the byte that is not UTF-8 raw.
    EXPECT_NE(text.find("\"name\":\"new\\nline \\\"q\\\"\""), std::string::npos);
    EXPECT_NE(text.find("\"name\":\"z\xff\""), std::string::npos);
    EXPECT_NE(text.find("{\"name\":\"mnt\",\"dev\":9,\"excluded\":\"otherfs\"}"), std::string::npos);
    // The inode only for files linked more than once: readers take one inode for one file.
    EXPECT_NE(text.find("\"ino\":101,\"hlnkc\":true,\"nlink\":2"), std::string::npos);
    for (const char* single : {"\"ino\":100", "\"ino\":102", "\"ino\":103", "\"ino\":104", "\"ino\":105"}) {
        EXPECT_EQ(text.find(single), std::string::npos) << single;
    }
    const scanfile::LoadResult result = read_text(text);
    expect_same_tree(tree.root(), loaded(result).root());
    EXPECT_EQ(std::get<scanfile::LoadedScan>(result).timestamp, 1700000000);
}

TEST(ExportRoundTrip, NamesEscapeEveryControlCharacterAndDel) {
    // Each name as it must appear in the file (readers of the format stop at a raw DEL).
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x01", "\\u0001"},
        {"\x1b[2J", "\\u001b[2J"},
        {"\x1f", "\\u001f"},
        {"tab\tnew\nline\r", "tab\\tnew\\nline\\r"},
        {"del\x7f", "del\\u007f"},
        {"\x7f\x7f", "\\u007f\\u007f"},
        {"back\\slash\"quote", "back\\\\slash\\\"quote"},
        {"caf\xc3\xa9 \xff~", "caf\xc3\xa9 \xff~"},
    };
    scan::TreeBuilder builder;
    const scan::MutableNode root = builder.add_root("/r");
    root.set_entry_type(scan::EntryType::Dir);
    std::vector<std::string> sorted;
    for (const auto& c : cases) {
        sorted.push_back(c.first);
    }
    std::sort(sorted.begin(), sorted.end());
    const std::vector<std::string_view> names(sorted.begin(), sorted.end());
    builder.add_children(root, names);
    const scan::Tree tree = std::move(builder).finish();
    const std::string text = export_text(tree.root());
    for (const auto& [name, written] : cases) {
        EXPECT_NE(text.find("{\"name\":\"" + written + "\","), std::string::npos) << written;
    }
    EXPECT_EQ(text.find('\x7f'), std::string::npos);
    const scanfile::LoadResult result = read_text(text);
    const scan::Node back = loaded(result).root();
    ASSERT_EQ(back.children().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(back.children()[i].name(), names[i]);
    }
}

TEST(ExportRoundTrip, LinksAndOtherEntriesAreNotRegularAndARelativeRootIsWrittenAbsolute) {
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    const std::string here(cwd);
    std::free(cwd);
    // The root as typed, and as the file names it.
    const std::vector<std::pair<std::string, std::string>> roots = {
        {"/srv/data", "/srv/data"},
        {".", here},
        {"no-such-folder/", (here == "/" ? "" : here) + "/no-such-folder"},
    };
    for (const auto& [typed, absolute] : roots) {
        SCOPED_TRACE(typed);
        scan::TreeBuilder builder;
        const scan::MutableNode root = builder.add_root(typed);
        root.set_entry_type(scan::EntryType::Dir);
        const std::vector<std::string_view> names = {"file", "link", "pipe"};
        const scan::MutableChildren kids = builder.add_children(root, names);
        kids[0].set_own_size(10, 8);
        kids[1].set_own_size(4, 0);
        kids[1].set_symlink(true);
        kids[2].set_entry_type(scan::EntryType::Special);
        const scan::Tree tree = std::move(builder).finish();
        const std::string text = export_text(tree.root());
        EXPECT_NE(text.find("[{\"name\":\"" + absolute + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("{\"name\":\"file\",\"asize\":10,\"dsize\":4096}"), std::string::npos) << text;
        EXPECT_NE(text.find("{\"name\":\"link\",\"asize\":4,\"dsize\":0,\"notreg\":true}"), std::string::npos)
            << text;
        EXPECT_NE(text.find("{\"name\":\"pipe\",\"asize\":0,\"dsize\":0,\"notreg\":true}"), std::string::npos)
            << text;
        const scanfile::LoadResult result = read_text(text);
        const scan::Node back = loaded(result).root();
        EXPECT_EQ(back.name(), absolute);
        EXPECT_EQ(back.children()[0].entry_type(), scan::EntryType::File);
        // The format has one mark for both: a link reads back as a special entry.
        EXPECT_EQ(back.children()[1].entry_type(), scan::EntryType::Special);
        EXPECT_EQ(back.children()[2].entry_type(), scan::EntryType::Special);
    }
}

TEST(ExportRoundTrip, AFiveThousandDeepChainWritesAndReadsBack) {
    scan::TreeBuilder builder;
    scan::MutableNode node = builder.add_root("/deep");
    node.set_entry_type(scan::EntryType::Dir);
    const std::vector<std::string_view> one = {"d"};
    for (int i = 0; i < 5000; ++i) {
        node = builder.add_children(node, one)[0];
        node.set_entry_type(scan::EntryType::Dir);
        node.set_own_size(1, 0);
    }
    const scan::Tree tree = std::move(builder).finish();
    const scanfile::LoadResult result = read_text(export_text(tree.root()));
    EXPECT_EQ(loaded(result).entries, 5001u);
    EXPECT_EQ(loaded(result).root().total_bytes(), 5000u);
}

TEST(ExportFile, AFailedOrCancelledExportLeavesNothingUnderTheName) {
    TempTree folder;
    const scan::Tree tree = sample_tree();
    const std::string target = folder.path("scan.json");
    scanfile::ExportOptions options;

    // Into a folder that does not exist: an error, and no file.
    EXPECT_TRUE(scanfile::write_export_file(folder.path("missing/scan.json"), tree.root(), options,
                                            scan::ScanControl()));
    // Cancelled: the file that was there stays as it was, and no temporary file is left.
    { std::ofstream(target) << "old"; }
    const scan::ScanControl cancelled;
    cancelled.cancel();
    EXPECT_TRUE(scanfile::write_export_file(target, tree.root(), options, cancelled));
    std::ifstream old(target);
    std::string content;
    old >> content;
    EXPECT_EQ(content, "old");
    EXPECT_EQ(folder_names(folder.root()), std::vector<std::string>{"scan.json"});

    // Done: the whole file replaces it, readable by others like any new file, zstd by suffix.
    EXPECT_FALSE(scanfile::write_export_file(target, tree.root(), options, scan::ScanControl()));
    EXPECT_EQ(loaded(scanfile::read_export_file(target, scan::ScanControl())).entries, 11u);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    EXPECT_TRUE(scanfile::has_zstd_suffix(folder.path("scan.json.zst")));
    options.zstd = true;
    EXPECT_FALSE(
        scanfile::write_export_file(folder.path("scan.json.zst"), tree.root(), options, scan::ScanControl()));
    std::ifstream packed(folder.path("scan.json.zst"), std::ios::binary);
    char magic[4] = {};
    packed.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), std::string("\x28\xB5\x2F\xFD", 4));
    EXPECT_EQ(loaded(scanfile::read_export_file(folder.path("scan.json.zst"), scan::ScanControl())).entries,
              11u);
}

TEST(ExportFile, ARootThatIsNotAFolderWritesNothing) {
    // The format has no place for a file as its root; a scan of one file cannot be exported.
    scan::TreeBuilder builder;
    builder.add_root("/srv/one-file").set_own_size(10, 8);
    const scan::Tree tree = std::move(builder).finish();
    TempTree folder;
    const auto error = scanfile::write_export_file(folder.path("x.json"), tree.root(),
                                                   scanfile::ExportOptions(), scan::ScanControl());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "the scan's root is not a folder");
    EXPECT_TRUE(folder_names(folder.root()).empty());
    // Refused before the path is opened: a FIFO there without a reader is not waited for.
    ASSERT_EQ(::mkfifo(folder.path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(scanfile::write_export_file(folder.path("fifo"), tree.root(), scanfile::ExportOptions(),
                                          scan::ScanControl()),
              std::string("the scan's root is not a folder"));
}

TEST(ExportFile, AWriteErrorIsReported) {
    const scan::Tree tree = sample_tree();
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    const auto error =
        scanfile::write_export(fd, tree.root(), scanfile::ExportOptions(), scan::ScanControl());
    ::close(fd);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("os error"), std::string::npos) << *error;
}

}  // namespace
}  // namespace plotmere::testing
