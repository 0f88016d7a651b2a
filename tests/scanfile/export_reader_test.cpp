// Reading export files: what is accepted (the variants real writers produce), and a table of
// broken files that must fail with a clear reason and its position, never a half tree.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <variant>

#include "plotmere/scan/saturating.h"
#include "plotmere/scanfile/export_writer.h"
#include "scanfile_test_support.h"

namespace plotmere::testing {
namespace {

constexpr char kHead[] = "[1,2,{\"progname\":\"test\",\"progver\":\"1\",\"timestamp\":1700000000},\n";

std::string with_root(const std::string& entries) {
    return std::string(kHead) + "[{\"name\":\"/srv\",\"asize\":4096,\"dsize\":4096,\"dev\":7}" + entries +
           "]]";
}

// Allocation as bytes, converted from the node's block count; with the 512-byte blocks the tests
// assume, 1000 bytes of dsize give 2 blocks, so 1024 here.
std::uint64_t allocated(scan::Node node) {
    return scan::blocks_to_bytes(node.total_blocks());
}

// One file that must fail to load, with a part of its reason and the 1-based line the error must
// name.
struct BrokenCase {
    const char* what;
    std::string text;
    const char* reason;  // a part of the message
    std::uint64_t line;  // where it is reported
};

TEST(ExportReader, BrokenFilesFailWithTheirReasonAndPosition) {
    const std::vector<BrokenCase> cases = {
        {"empty file", "", "not a scan export file", 1},
        {"not JSON", "hello\n", "not a scan export file", 1},
        {"a JSON object", "{\"name\":\"x\"}", "not a scan export file", 1},
        {"major version 2", "[2,0,{},[{\"name\":\"/\"}]]", "major version 2", 1},
        {"metadata not an object", "[1,2,[],[{\"name\":\"/\"}]]", "metadata object", 1},
        {"root folder not an array", std::string(kHead) + "{\"name\":\"/srv\"}]",
         "the root folder (an array)", 2},
        {"folder without its info object", with_root(",\n[[{\"name\":\"x\"}]]"), "info object", 3},
        {"entry that is a number", with_root(",\n12"), "an entry (an object, or an array for a folder)", 3},
        {"negative size", with_root(",\n{\"name\":\"a\",\"asize\":-5}"), "negative size", 3},
        {"negative allocation", with_root(",\n{\"name\":\"a\",\"dsize\":-512}"), "negative size", 3},
        {"fractional size", with_root(",\n{\"name\":\"a\",\"asize\":1.5}"), "not a whole number", 3},
        {"size beyond 64 bits", with_root(",\n{\"name\":\"a\",\"asize\":18446744073709551616}"), "too large",
         3},
        {"size as a string", with_root(",\n{\"name\":\"a\",\"asize\":\"12\"}"), "a number", 3},
        {"entry without a name", with_root(",\n{\"asize\":1}"), "no name", 3},
        {"empty name", with_root(",\n{\"name\":\"\"}"), "name is empty", 3},
        {"name with a slash", with_root(",\n{\"name\":\"a/b\"}"), "contains \"/\"", 3},
        {"name with an escaped NUL", with_root(",\n{\"name\":\"a\\u0000b\"}"), "NUL", 3},
        {"name ..", with_root(",\n{\"name\":\"..\"}"), "\"..\"", 3},
        {"raw control character in a name", with_root(",\n{\"name\":\"a\tb\"}"), "raw control character", 3},
        {"bad escape", with_root(",\n{\"name\":\"a\\qb\"}"), "escape sequence", 3},
        {"truncated inside a folder", std::string(kHead) + "[{\"name\":\"/srv\"},\n{\"name\":\"a\"}",
         "ends early", 3},
        {"truncated inside a string", std::string(kHead) + "[{\"name\":\"/sr", "ends early", 2},
        {"missing closing bracket", with_root("").substr(0, with_root("").size() - 1), "ends early", 2},
        {"data after the end", with_root("") + "\n[]", "more data follows", 3},
        {"flag that is a number", with_root(",\n{\"name\":\"a\",\"hlnkc\":1}"), "true or false", 3},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        const scanfile::LoadResult result = read_text(c.text);
        const auto* error = std::get_if<scanfile::LoadError>(&result);
        ASSERT_NE(error, nullptr) << "loaded";
        EXPECT_NE(error->reason.find(c.reason), std::string::npos) << error->reason;
        // Every one of these is a fault at a place in the text, so the error must carry a
        // position.
        EXPECT_TRUE(error->at_position);
        EXPECT_EQ(error->line, c.line) << error->text();
        // rfind with a start of 0 tests that the message begins with "line N, byte ".
        EXPECT_EQ(error->text().rfind("line " + std::to_string(c.line) + ", byte ", 0), 0u) << error->text();
    }
}

TEST(ExportReader, NumbersFollowJsonGrammarExactly) {
    struct NumberCase {
        const char* what;
        std::string text;
        std::string reason;  // the whole reason, or "" when the file loads
        std::uint64_t line;
    };
    const auto entry = [](const std::string& keys) { return with_root(",\n{\"name\":\"a\"," + keys + "}"); };
    // The whole reason is compared, including the token in parentheses, so the reader must report
    // the exact text of the number. Numbers under keys the reader skips still follow the grammar:
    // "5+" under mtime fails, while the last case loads with -0, fractions and exponents under an
    // unknown key. "-0" and "1E3" are valid JSON, yet as sizes they fail for sign and wholeness,
    // not for grammar.
    const std::vector<NumberCase> cases = {
        {"size with a trailing minus", entry("\"asize\":0-"), "a number is malformed (0-)", 3},
        {"size with a trailing plus", entry("\"asize\":1+"), "a number is malformed (1+)", 3},
        {"chained minus signs", entry("\"dsize\":0-0-0-"), "a number is malformed (0-0-0-)", 3},
        {"a minus alone", entry("\"asize\":-"), "a number is malformed (-)", 3},
        {"leading zero", entry("\"asize\":01"), "a number has a leading zero (01)", 3},
        {"negative leading zero", entry("\"asize\":-01"), "a number has a leading zero (-01)", 3},
        {"point without digits", entry("\"asize\":1."), "a number is malformed (1.)", 3},
        {"exponent without digits", entry("\"asize\":1e+"), "a number is malformed (1e+)", 3},
        {"two points", entry("\"asize\":1.2.3"), "a number is malformed (1.2.3)", 3},
        {"inode with a sign inside", entry("\"ino\":12-3"), "a number is malformed (12-3)", 3},
        {"skipped number", entry("\"mtime\":5+"), "a number is malformed (5+)", 3},
        {"minor version 0-", "[1,0-,{},\n[{\"name\":\"/\"}]]", "a number is malformed (0-)", 1},
        {"minor version 02", "[1,02,{},\n[{\"name\":\"/\"}]]", "a number has a leading zero (02)", 1},
        {"major version 1-", "[1-,2,{},\n[{\"name\":\"/\"}]]", "a number is malformed (1-)", 1},
        {"timestamp 1-", "[1,2,{\"timestamp\":1-},\n[{\"name\":\"/\"}]]", "a number is malformed (1-)", 1},
        {"negative zero size", entry("\"asize\":-0"), "negative size (-0)", 3},
        {"exponent in a size", entry("\"asize\":1E3"), "size is not a whole number (1E3)", 3},
        {"zero", entry("\"asize\":0,\"dsize\":0"), "", 0},
        {"skipped numbers of every form", entry("\"x\":[0,-0,10,-0.5e+10,1E-3,2.25]"), "", 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.what);
        const scanfile::LoadResult result = read_text(c.text);
        if (c.reason.empty()) {
            // The helper's text for a file that loaded; a case with no reason must get exactly
            // this.
            EXPECT_EQ(error_of(result), "<loaded>");
            continue;
        }
        const auto* error = std::get_if<scanfile::LoadError>(&result);
        ASSERT_NE(error, nullptr) << "loaded";
        EXPECT_EQ(error->reason, c.reason);
        EXPECT_EQ(error->line, c.line) << error->text();
        EXPECT_TRUE(error->at_position);
    }
}

TEST(ExportReader, DamagedCompressedDataFailsCleanly) {
    const std::string text = with_root(",\n{\"name\":\"a\",\"asize\":1}");
    const std::string packed = gzip(text);
    // A gzip stream that loses its last 12 bytes is cut into its compressed data as well as its
    // 8-byte trailer; the error must name gzip.
    EXPECT_NE(error_of(read_text(packed.substr(0, packed.size() - 12))).find("gzip"), std::string::npos);
    std::string damaged = packed;
    // Flipping bits in the middle may show up as a bad stream, a bad checksum or bad JSON, so only
    // the failure itself is checked.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5A);
    EXPECT_NE(error_of(read_text(damaged)), "<loaded>");
    // Only the first bytes of a zstd frame and nothing after: an error that names zstd, not a
    // parse error.
    const std::string zstd_magic("\x28\xB5\x2F\xFD\x00", 5);
    EXPECT_NE(error_of(read_text(zstd_magic)).find("zstd"), std::string::npos);
}

TEST(ExportReader, ReadsTheVariantsWritersProduce) {
    // Sizes missing (ncdu leaves out zero sizes, gdu every folder's), minor version 0, unknown
    // keys with nested values, escapes, raw bytes that are not UTF-8, entries out of name order.
    const std::string text =
        "[1,0,{\"progname\":\"ncdu\",\"extra\":{\"a\":[1,{\"b\":null}]}},\n"
        "[{\"name\":\"/srv\",\"future\":[[{}]]},\n"
        "{\"name\":\"z\\u00e9\\n\\\"q\\\"\",\"asize\":10,\"dsize\":512,\"mtime\":5},\n"
        "{\"name\":\"\xff\xfe\"},\n"
        "[{\"name\":\"dir\",\"read_error\":true}],\n"
        "{\"name\":\"fifo\",\"notreg\":true},\n"
        "{\"name\":\"gone\",\"read_error\":true},\n"
        "[{\"name\":\"mnt\",\"excluded\":\"otherfs\",\"asize\":4096,\"dsize\":4096}],\n"
        "{\"name\":\"skip\",\"excluded\":\"pattern\"},\n"
        "{\"name\":\"b\",\"asize\":700,\"dsize\":1000}\n"
        "]]";
    const scanfile::LoadResult result = read_text(text);
    const scan::ScanReport& report = loaded(result);
    const scan::Node root = report.root();
    EXPECT_EQ(root.name(), "/srv");
    // The root and its eight children, the excluded ones included.
    EXPECT_EQ(report.entries, 9u);
    ASSERT_EQ(root.children().size(), 8u);
    std::vector<std::string> names;
    for (const scan::Node child : root.children()) {
        names.emplace_back(child.name());
    }
    const std::vector<std::string> expected = {
        "b", "dir", "fifo", "gone", "mnt", "skip", "z\xC3\xA9\n\"q\"", "\xff\xfe"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(root.children()[0].own_blocks(), 2u);  // 1000 bytes: two blocks, rounded up
    EXPECT_EQ(root.children()[1].entry_type(), scan::EntryType::Dir);
    // read_error on a folder leaves it unreadable and incomplete, and that spreads up, so the root
    // is incomplete as well.
    EXPECT_FALSE(root.children()[1].readable());
    EXPECT_FALSE(root.children()[1].complete());
    EXPECT_EQ(root.children()[2].entry_type(), scan::EntryType::Special);
    // An entry carrying nothing but read_error gets no known type.
    EXPECT_EQ(root.children()[3].entry_type(), scan::EntryType::Unknown);
    EXPECT_TRUE(root.children()[4].skipped_mount());
    // A folder excluded as another file system keeps no sizes: its 4096 bytes are dropped.
    EXPECT_EQ(root.children()[4].own_bytes(), 0u);
    EXPECT_FALSE(root.children()[5].included());
    EXPECT_FALSE(root.complete());
    // 10 from "z" and 700 from "b"; the root has no sizes of its own here, and "mnt" adds nothing.
    EXPECT_EQ(root.total_bytes(), 710u);
    // 512 from "z" plus 1000 rounded up to 1024 from "b": three 512-byte blocks.
    EXPECT_EQ(allocated(root), 1536u);
    EXPECT_EQ(std::get<scanfile::LoadedScan>(result).progname, "ncdu");
    // The metadata has no timestamp, so none is reported rather than a zero.
    EXPECT_FALSE(std::get<scanfile::LoadedScan>(result).timestamp.has_value());
}

TEST(ExportReader, CountsHardLinksOnceAsTheirWritersMarkThem) {
    // Every link marked (ncdu, Plotmere), the device inherited from the root: the first link in
    // name order keeps the blocks. Only the later links marked (gdu): each marked one gives them
    // back. Different devices are different files.
    const std::string all_marked =
        std::string(kHead) +
        "[{\"name\":\"/srv\",\"dev\":7},\n"
        "[{\"name\":\"b\"},{\"name\":\"l\",\"asize\":5,\"dsize\":4096,\"ino\":9,"
        "\"hlnkc\":true,\"nlink\":3}],\n"
        "{\"name\":\"a\",\"asize\":5,\"dsize\":4096,\"ino\":9,\"hlnkc\":true,\"nlink\":3},\n"
        "[{\"name\":\"c\",\"dev\":8},{\"name\":\"l\",\"asize\":5,\"dsize\":4096,"
        "\"ino\":9,\"hlnkc\":true,\"nlink\":3}]]]";
    const scanfile::LoadResult all_result = read_text(all_marked);
    const scan::ScanReport& report = loaded(all_result);
    const scan::Node root = report.root();
    // Apparent sizes count every link: three links of 5 bytes each.
    EXPECT_EQ(root.total_bytes(), 15u);
    // In name order "a" comes before "b/l", so "a" keeps the 4096 bytes on device 7 and "b/l" adds
    // none; "c/l" is on device 8, another file, and keeps its own.
    EXPECT_EQ(allocated(root), 8192u);  // device 7 once, device 8 once
    EXPECT_FALSE(root.children()[0].duplicate_link());
    EXPECT_TRUE(root.children()[1].children()[0].duplicate_link());
    EXPECT_FALSE(root.children()[2].children()[0].duplicate_link());
    EXPECT_EQ(root.children()[0].identity()->device, 7u);
    EXPECT_EQ(root.children()[0].identity()->links, 3u);
    EXPECT_EQ(root.children()[2].children()[0].identity()->device, 8u);

    const std::string later_marked =
        "[1,2,{\"progname\":\"gdu\"},\n"
        "[{\"name\":\"/srv\"},\n"
        "[{\"name\":\"sub\"},{\"name\":\"link\",\"asize\":3,\"dsize\":4096,\"ino\":5,\"hlnkc\":true}],\n"
        "{\"name\":\"a\",\"asize\":3,\"dsize\":4096},\n"
        "{\"name\":\"z\",\"asize\":3,\"dsize\":4096,\"ino\":5,\"hlnkc\":true}]]";
    // That writer also leaves out folders' sizes, and its reader takes one 4 KiB block each.
    const scanfile::LoadResult gdu_result = read_text(later_marked);
    const scan::ScanReport& gdu = loaded(gdu_result);
    // 4096 for "a"; the marked "sub/link" and "z" give their blocks back; the folders "/srv" and
    // "sub", sizeless in the file, take 4096 each.
    EXPECT_EQ(allocated(gdu.root()), 4096u + 2 * 4096u);
    // 3 bytes from each of the three files, plus the 4096 given to each of the two folders.
    EXPECT_EQ(gdu.root().total_bytes(), 9u + 2 * 4096u);
    EXPECT_FALSE(gdu.root().children()[0].identity().has_value());  // none in the file, none here
}

TEST(ExportReader, ReadsGzipAndZstdByTheirFirstBytes) {
    const std::string text = with_root(",\n{\"name\":\"a\",\"asize\":1,\"dsize\":512}");
    // 4096 of the root's own plus 1 from "a".
    EXPECT_EQ(loaded(read_text(gzip(text))).root().total_bytes(), 4097u);
    // A second, empty gzip member after the first must be read past rather than ending the read or
    // failing it.
    EXPECT_EQ(loaded(read_text(gzip(text) + gzip(""))).root().total_bytes(), 4097u);  // two members

    char path[] = "/tmp/plotmere-zstd-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const scanfile::LoadResult plain_result = read_text(text);
    const scanfile::LoadedScan& plain = std::get<scanfile::LoadedScan>(plain_result);
    scanfile::ExportOptions options;
    options.zstd = true;
    // Writes the zstd export straight into the descriptor from mkstemp; an empty result means
    // success.
    ASSERT_FALSE(scanfile::write_export(fd, plain.report.root(), options, scan::ScanControl()));
    ::close(fd);
    // Read back by path, with no hint of the format: the first bytes alone must select zstd.
    const scanfile::LoadResult packed = scanfile::read_export_file(path, scan::ScanControl());
    ::unlink(path);
    EXPECT_EQ(loaded(packed).root().total_bytes(), 4097u);
}

TEST(ExportReader, ReadsZstdThatStartsWithASkippableFrame) {
    // Files compressed in parallel put a skippable frame first (with the frames' sizes); any of
    // the sixteen magic numbers may start one, and more frames may follow.
    const std::string text = with_root(",\n{\"name\":\"a\",\"asize\":1,\"dsize\":512}");
    const std::string half = text.substr(0, text.size() / 2);
    const std::string rest = text.substr(text.size() / 2);
    EXPECT_EQ(loaded(read_text(zstd_skippable("size table") + zstd_stored(text))).root().total_bytes(),
              4097u);
    // The text is split across two stored frames with skippable frames before and between them;
    // the halves must join into one document, still 4097 bytes in total.
    EXPECT_EQ(loaded(read_text(zstd_skippable("", 15) + zstd_stored(half) + zstd_skippable("x", 3) +
                               zstd_stored(rest)))
                  .root()
                  .total_bytes(),
              4097u);
    // Skippable frames with no data after them decompress to nothing, which is no export.
    EXPECT_NE(error_of(read_text(zstd_skippable("only this"))).find("not a scan export file"),
              std::string::npos);
}

TEST(ExportReader, NestsFarDeeperThanTheStackWouldAllow) {
    // Each level opens one more folder array, so a reader that recursed once per level would need
    // 100000 frames.
    constexpr int kDepth = 100000;
    std::string text = std::string(kHead) + "[{\"name\":\"/deep\"}";
    for (int i = 0; i < kDepth; ++i) {
        text += ",[{\"name\":\"d\",\"asize\":1}";
    }
    text += std::string(kDepth, ']') + "]]";
    const scanfile::LoadResult result = read_text(text);
    const scan::ScanReport& report = loaded(result);
    // The root plus one folder per level.
    EXPECT_EQ(report.entries, kDepth + 1u);
    // Each nested folder has asize 1 and "/deep" has none, so the total equals the depth.
    EXPECT_EQ(report.root().total_bytes(), static_cast<std::uint64_t>(kDepth));
}

TEST(ExportReader, CancelEndsAReadOfASilentPipe) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // sizeof counts the terminating NUL, so one less writes only the text of the head.
    ASSERT_EQ(::write(fds[1], kHead, sizeof kHead - 1), static_cast<ssize_t>(sizeof kHead - 1));
    const scan::ScanControl control;
    // The writer end stays open and silent: only the cancellation can end the read.
    std::thread canceller([&] { control.cancel(); });
    const scanfile::LoadResult result = scanfile::read_export(fds[0], control);
    canceller.join();
    ::close(fds[0]);
    ::close(fds[1]);
    const auto* error = std::get_if<scanfile::LoadError>(&result);
    ASSERT_NE(error, nullptr);
    // Ending because of the cancel must be reported as a cancellation, not as a file that ends
    // early.
    EXPECT_TRUE(error->cancelled);
}

}  // namespace
}  // namespace plotmere::testing
