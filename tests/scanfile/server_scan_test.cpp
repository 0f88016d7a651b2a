// plotmere-scan as a server runs it: the export to a file or to standard output, the summary
// line, and the exit status of a wrong command line or a root that cannot be scanned.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <variant>

#include "plotmere/scan/saturating.h"
#include "scanfile_test_support.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

const std::string kScanner = PLOTMERE_SCAN_BINARY;

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// The exit status of a command line whose standard error goes to `errors`.
int run(const std::string& arguments, const std::string& errors) {
    const int status =
        std::system((kScanner + " " + arguments + " 2>" + quoted(errors) + " </dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const std::string& path) {
    std::string text;
    run_command("cat " + quoted(path), &text);
    return text;
}

TEST(ServerScan, WritesTheExportAndASummaryOfTheSameTotals) {
    TempTree tree;
    tree.mkdir("sub");
    tree.file("sub/a", 5000);
    tree.hardlink("sub/a", "b");
    tree.sparse("sparse", 1 << 24);
    TempTree out;
    const std::string errors = out.path("errors.txt");
    ASSERT_EQ(run(quoted(tree.root()) + " -o " + quoted(out.path("scan.json.zst")) + " --threads 2", errors),
              0);
    const std::string summary = read_file(errors);
    unsigned long long entries = 0, apparent = 0, allocated = 0, issues = 0, whole = 0, hundredths = 0;
    ASSERT_EQ(
        std::sscanf(summary.c_str(),
                    "entries=%llu apparent_bytes=%llu allocated_bytes=%llu issues=%llu seconds=%llu.%llu",
                    &entries, &apparent, &allocated, &issues, &whole, &hundredths),
        6)
        << summary;
    char rebuilt[256];
    std::snprintf(rebuilt, sizeof rebuilt,
                  "entries=%llu apparent_bytes=%llu allocated_bytes=%llu issues=%llu seconds=%llu.%02llu\n",
                  entries, apparent, allocated, issues, whole, hundredths);
    EXPECT_EQ(summary, rebuilt) << "one line, in this order, seconds with two decimals";
    const scanfile::LoadResult result =
        scanfile::read_export_file(out.path("scan.json.zst"), scan::ScanControl());
    const scan::ScanReport& report = loaded(result);
    EXPECT_EQ(entries, report.entries);
    EXPECT_EQ(apparent, report.root().total_bytes());
    EXPECT_EQ(allocated, scan::blocks_to_bytes(report.root().total_blocks()));
    EXPECT_EQ(issues, 0u);
    EXPECT_EQ(std::get<scanfile::LoadedScan>(result).progname, "plotmere");
    EXPECT_EQ(report.root().name(), tree.root());

    // To standard output for `ssh server plotmere-scan PATH -o - > file`; --apparent changes nothing.
    std::string streamed;
    ASSERT_TRUE(
        run_command(kScanner + " " + quoted(tree.root()) + " -o - --apparent 2>/dev/null", &streamed));
    const scanfile::LoadResult from_stdout = read_text(streamed);
    EXPECT_EQ(loaded(from_stdout).root().total_blocks(), report.root().total_blocks());
}

TEST(ServerScan, RefusesWrongCommandLinesAndReportsAFailedScan) {
    TempTree out;
    const std::string errors = out.path("errors.txt");
    struct Case {
        std::string arguments;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"", 2, "no PATH given"},
        {"/ --bogus", 2, "unknown option --bogus"},
        {"/ --threads 0", 2, "--threads needs a number"},
        {"/ -o", 2, "-o needs a file name"},
        {"/ /tmp", 2, "more than one PATH"},
        {quoted(out.path("missing")) + " -o " + quoted(out.path("x.json")), 1, "cannot scan '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run(c.arguments, errors), c.status);
        EXPECT_NE(read_file(errors).find(c.message), std::string::npos) << read_file(errors);
    }
    EXPECT_EQ(::access(out.path("x.json").c_str(), F_OK), -1) << "no file from a failed scan";
    std::string help;
    ASSERT_TRUE(run_command(kScanner + " --help", &help));
    EXPECT_NE(help.find("--apparent"), std::string::npos);
    EXPECT_NE(help.find("plotmere-scan / -o - > server.json"), std::string::npos);
}

}  // namespace
}  // namespace plotmere::testing
