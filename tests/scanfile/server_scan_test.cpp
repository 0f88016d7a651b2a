// plotmere-scan as a server runs it: the export to a file or to standard output, the summary
// line, and the exit status of a wrong command line or a root that cannot be scanned; and
// --compare, checked against sizes measured with lstat before and after a change, refusing a
// FIFO and stopping on a signal while it reads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <variant>
#include <vector>

#include "measured_tree.h"
#include "plotmere/scan/saturating.h"
#include "scanfile_test_support.h"
#include "temp_tree.h"

namespace plotmere::testing {
namespace {

// The scanner binary's path, supplied by the build as a macro.
const std::string kScanner = PLOTMERE_SCAN_BINARY;

// Single-quotes for the shell, with each embedded quote closed, escaped and reopened, e.g. it's
// becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// The exit status of a command line whose standard error goes to `errors`.
int run(const std::string& arguments, const std::string& errors) {
    // Standard input comes from /dev/null so the scanner can never wait on the test's terminal,
    // and standard error goes to a file the test reads back.
    const int status =
        std::system((kScanner + " " + arguments + " 2>" + quoted(errors) + " </dev/null").c_str());
    // std::system returns a wait status; a scanner ended by a signal yields -1, which matches no
    // expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Polls `condition` every millisecond until it holds or `limit` passes.
template <class Condition>
bool wait_until(const Condition& condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string read_file(const std::string& path) {
    std::string text;
    // A missing file gives an empty string, since the command's failure is ignored.
    run_command("cat " + quoted(path), &text);
    return text;
}

TEST(ServerScan, WritesTheExportAndASummaryOfTheSameTotals) {
    TempTree tree;
    tree.mkdir("sub");
    tree.file("sub/a", 5000);
    tree.hardlink("sub/a", "b");
    // A hard link and a sparse file make the apparent and allocated totals differ.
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
    // Printing the parsed numbers back and comparing the result with the whole text catches extra
    // text, a different order or a wrong precision, e.g. "seconds=0.5" parses to hundredths 5 but
    // rebuilds as "0.05".
    std::snprintf(rebuilt, sizeof rebuilt,
                  "entries=%llu apparent_bytes=%llu allocated_bytes=%llu issues=%llu seconds=%llu.%02llu\n",
                  entries, apparent, allocated, issues, whole, hundredths);
    EXPECT_EQ(summary, rebuilt) << "one line, in this order, seconds with two decimals";
    const scanfile::LoadResult result =
        scanfile::read_export_file(out.path("scan.json.zst"), scan::ScanControl());
    const scan::ScanReport& report = loaded(result);
    EXPECT_EQ(entries, report.entries);
    EXPECT_EQ(apparent, report.root().total_bytes());
    // The summary's allocated bytes must equal the export's block total converted to bytes.
    EXPECT_EQ(allocated, scan::blocks_to_bytes(report.root().total_blocks()));
    EXPECT_EQ(issues, 0u);
    EXPECT_EQ(std::get<scanfile::LoadedScan>(result).progname, "plotmere");
    EXPECT_EQ(report.root().name(), tree.root());

    // To standard output for `ssh server plotmere-scan PATH -o - > file`; --apparent changes nothing.
    std::string streamed;
    ASSERT_TRUE(
        run_command(kScanner + " " + quoted(tree.root()) + " -o - --apparent 2>/dev/null", &streamed));
    const scanfile::LoadResult from_stdout = read_text(streamed);
    // Equal block totals show that --apparent leaves the exported tree unchanged.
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
    // Command-line mistakes exit with 2, a root that cannot be scanned with 1, and each prints the
    // given fragment to standard error.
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
    // The failed scan's -o target must not exist afterwards.
    EXPECT_EQ(::access(out.path("x.json").c_str(), F_OK), -1) << "no file from a failed scan";
    std::string help;
    ASSERT_TRUE(run_command(kScanner + " --help", &help));
    EXPECT_NE(help.find("--apparent"), std::string::npos);
    EXPECT_NE(help.find("plotmere-scan / -o - > server.json"), std::string::npos);
}

TEST(ServerScan, WritesThroughWhatIsNotARegularFileAndKeepsLinksAndModes) {
    TempTree tree;
    tree.mkdir("sub");
    tree.file("sub/a", 5000);
    TempTree out;
    const std::string errors = out.path("errors.txt");
    const std::string scan = quoted(tree.root()) + " -o ";

    // A FIFO gets the export and stays a FIFO (read here, so the writer has its reader).
    const std::string fifo = out.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string through;
    // Opening a FIFO for writing blocks until a reader opens it, so the reader runs on its own
    // thread before the scanner starts.
    std::thread reader([&] { through = readBytes(fifo); });
    EXPECT_EQ(run(scan + quoted(fifo), errors), 0) << read_file(errors);
    reader.join();
    // The three entries are the root, sub and sub/a.
    EXPECT_EQ(loaded(read_text(through)).entries, 3u);
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A private file stays private; a link stays a link and its target gets the export.
    out.file("private.json");
    out.chmod("private.json", 0600);
    out.file("target.json");
    out.symlink("target.json", "link.json");
    for (const char* name : {"private.json", "link.json"}) {
        EXPECT_EQ(run(scan + quoted(out.path(name)), errors), 0) << read_file(errors);
    }
    ASSERT_EQ(::lstat(out.path("private.json").c_str(), &st), 0);
    // Masking with 07777 compares every permission bit, including setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::lstat(out.path("link.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(loaded(scanfile::read_export_file(out.path("target.json"), scan::ScanControl())).entries, 3u);

    // A full device: exit 1 and the reason (as root a copy of /dev/full here, not the system's).
    const std::string full = ::geteuid() == 0 ? out.path("full") : "/dev/full";
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
    }
    // Skipped where no full device is writable.
    if (::access(full.c_str(), W_OK) == 0) {
        EXPECT_EQ(run(scan + quoted(full), errors), 1);
        EXPECT_EQ(read_file(errors),
                  "plotmere-scan: cannot write " + full + ": No space left on device (os error 28)\n");
        ASSERT_EQ(::lstat(full.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

TEST(ServerScan, ARegularFileAsPathIsNoFolderAndARelativePathIsWrittenAbsolute) {
    TempTree tree;
    tree.mkdir("data");
    tree.file("data/a", 100);
    TempTree out;
    const std::string errors = out.path("errors.txt");
    // A regular file as PATH fails with 1 and writes no output file.
    EXPECT_EQ(run(quoted(tree.path("data/a")) + " -o " + quoted(out.path("x.json")), errors), 1);
    EXPECT_EQ(read_file(errors), "plotmere-scan: '" + tree.path("data/a") +
                                     "' is not a folder: a scan file holds a folder's tree\n");
    EXPECT_FALSE(exists(out.path("x.json")));

    // realpath also resolves symbolic links in the temporary folder, so it gives the exact
    // absolute name the scanner must record.
    char* real = ::realpath(tree.path("data").c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string absolute(real);
    std::free(real);
    // "." is typed from inside data, the other spellings from the tree root; each must end up as
    // the same absolute root name.
    for (const char* typed : {"data", "data/", "./data", "."}) {
        SCOPED_TRACE(typed);
        const std::string folder = std::string(typed) == "." ? tree.path("data") : tree.root();
        std::string text;
        ASSERT_TRUE(run_command(
            "cd " + quoted(folder) + " && " + kScanner + " " + typed + " -o - 2>/dev/null", &text));
        EXPECT_EQ(loaded(read_text(text)).root().name(), absolute);
    }
}

// The lines of --compare as rows relative to `root`, in the order printed.
std::vector<ChangeRow> compare_rows(const std::string& output, const std::string& root) {
    // Each line is change, tab, kind, tab, full path, e.g. "-5\tK\t/r/a/b" with root "/r" gives
    // ("a/b", "K", -5); the root itself gives an empty path.
    std::vector<ChangeRow> rows;
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        // A final line without a newline is still read, and then the loop ends.
        start = end == std::string::npos ? output.size() : end + 1;
        const std::size_t tab = line.find('\t');
        const std::size_t second = line.find('\t', tab + 1);
        EXPECT_NE(second, std::string::npos) << line;
        if (second == std::string::npos) {
            break;
        }
        const std::string path = line.substr(second + 1);
        rows.emplace_back(path == root ? std::string() : path.substr(root.size() + 1),
                          line.substr(tab + 1, second - tab - 1), std::stoll(line.substr(0, tab)));
    }
    return rows;
}

// Whether process `pid` catches SIGINT yet: its handler is installed.
bool catches_interrupt(pid_t pid) {
    std::string status;
    run_command("cat /proc/" + std::to_string(pid) + "/status", &status);
    // SigCgt is a hex mask of caught signals; SIGINT (2) is bit 1, and the 8 skips the field name
    // and its tab.
    const auto at = status.find("SigCgt:\t");
    return at != std::string::npos &&
           (std::strtoull(status.c_str() + at + 8, nullptr, 16) & (1u << (SIGINT - 1)));
}

// Interrupted once its handler is in place (as a user's Ctrl+C would), with --keep-partial the
// scanner still writes a file (of what it measured: partial when the interrupt came while it
// scanned, whole when it came later) and exits 130; without it, it writes nothing.
TEST(ServerScan, KeepPartialWritesWhatWasMeasuredWhenInterrupted) {
    TempTree tree;
    // 40 folders of 50 files plus the folders and the root give the 2041 entries checked below.
    for (int d = 0; d < 40; ++d) {
        tree.mkdir("d" + std::to_string(d));
        for (int f = 0; f < 50; ++f) tree.file("d" + std::to_string(d) + "/" + std::to_string(f), 100);
    }
    TempTree out;
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        const std::string file = out.path(keep ? "kept.json" : "none.json");
        std::vector<const char*> arguments = {kScanner.c_str(), tree.root().c_str(), "-o",
                                              file.c_str(),     "--threads",         "1"};
        if (keep) {
            arguments.push_back("--keep-partial");
        }
        arguments.push_back(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            ::execv(kScanner.c_str(), const_cast<char* const*>(arguments.data()));
            ::_exit(127);
        }
        // Sending SIGINT before the handler exists would kill the scanner by the default action; a
        // nonzero waitpid here means it already finished.
        while (!catches_interrupt(child)) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0)
                << "the scanner ended before it could be interrupted";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(::kill(child, SIGINT), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // 130 is 128 plus SIGINT's number 2.
        EXPECT_EQ(WEXITSTATUS(status), 130);
        if (!keep) {
            EXPECT_FALSE(exists(file));
            continue;
        }
        const scanfile::LoadResult read_back = scanfile::read_export_file(file, scan::ScanControl());
        const scan::ScanReport& kept = loaded(read_back);
        EXPECT_TRUE(kept.root().is_dir());
        // The interrupt may land during or after the scan, so both a partial and a whole tree are
        // accepted.
        if (kept.root().partial()) {
            EXPECT_LT(kept.tree.entries(), 2041u);
            EXPECT_TRUE(read_file(file).find("\"partial\":true") != std::string::npos);
        } else {
            EXPECT_EQ(kept.tree.entries(), 2041u);  // the scan had finished: the whole tree
        }
        // Where ncdu is installed, it must also accept the kept file.
        if (::system("command -v ncdu >/dev/null 2>&1") == 0) {
            EXPECT_TRUE(
                run_command("ncdu -q -f " + quoted(file) + " -o /dev/null </dev/null >/dev/null 2>&1"));
        }
    }
}

TEST(ServerScan, CompareListsEveryChangeAsMeasuredLargestFirst) {
    TempTree tree;
    tree.mkdir("keep");
    tree.file("keep/grows", 10000);
    tree.file("keep/shrinks", 70000);
    tree.mkdir("gone");
    tree.file("gone/g", 20000);
    tree.file("kind", 3000);
    tree.mkdir("links");
    tree.file("links/a", 40000);
    tree.hardlink("links/a", "links/b");
    TempTree out;
    const std::string errors = out.path("errors.txt");
    const std::string old_file = out.path("old.json.zst");
    ASSERT_EQ(run(quoted(tree.root()) + " -o " + quoted(old_file), errors), 0);
    // The lstat measurements taken right after the baseline scan are the reference the printed
    // changes are checked against.
    const MeasuredTree before = measure_tree(tree.root());
    // The same baseline as ncdu writes it, where ncdu is installed.
    const std::string ncdu_file = out.path("old-ncdu.json");
    const bool ncdu =
        run_command("command -v ncdu >/dev/null") &&
        run_command("ncdu -o " + quoted(ncdu_file) + " -x " + quoted(tree.root()) + " >/dev/null 2>&1");

    // Between scans: one file grows, one shrinks, a folder goes, a file becomes a folder, a hard
    // link is removed and a new folder appears.
    tree.file("keep/grows", 250000);
    writeBytes(tree.path("keep/shrinks"), "tiny");
    ASSERT_TRUE(run_command("rm -r " + quoted(tree.path("gone")) + " " + quoted(tree.path("kind"))));
    tree.mkdir("kind");
    tree.file("kind/inside", 8000);
    ::unlink(tree.path("links/b").c_str());
    tree.mkdir("new");
    tree.file("new/n", 6000);
    const MeasuredTree after = measure_tree(tree.root());
    const std::string new_file = out.path("new.json");
    ASSERT_EQ(run(quoted(tree.root()) + " -o " + quoted(new_file), errors), 0);

    // NEW as a folder scanned now and as a scan file give the same lines.
    for (const bool apparent : {false, true}) {
        SCOPED_TRACE(apparent ? "apparent" : "allocated");
        const std::string measure = apparent ? " --apparent" : "";
        std::string printed;
        ASSERT_TRUE(run_command(kScanner + " --compare " + quoted(old_file) + " " + quoted(tree.root()) +
                                    measure + " --threads 2 2>" + quoted(errors),
                                &printed));
        EXPECT_EQ(read_file(errors), "");
        const std::vector<ChangeRow> rows = compare_rows(printed, tree.root());
        EXPECT_EQ(comparable(rows, before, after, apparent), expected_changes(before, after, apparent))
            << printed;
        for (std::size_t k = 1; k < rows.size(); ++k) {
            // Rows sort by larger absolute change first, then shallower depth (the root at -1),
            // then path, with a "gone" row before any other row for the same path; strict increase
            // also rules out duplicate rows.
            const auto key = [](const ChangeRow& row) {
                const std::int64_t change = std::get<2>(row);
                const std::string& path = std::get<0>(row);
                return std::make_tuple(-(change < 0 ? -change : change),
                                       path.empty() ? -1 : std::count(path.begin(), path.end(), '/'), path,
                                       std::get<1>(row) != "gone");
            };
            EXPECT_LT(key(rows[k - 1]), key(rows[k])) << printed;
        }
        if (ncdu) {
            std::string from_ncdu;
            ASSERT_TRUE(run_command(kScanner + " --compare " + quoted(ncdu_file) + " " + quoted(tree.root()) +
                                        measure + " 2>/dev/null",
                                    &from_ncdu));
            EXPECT_EQ(comparable(compare_rows(from_ncdu, tree.root()), before, after, apparent),
                      expected_changes(before, after, apparent))
                << from_ncdu;
        }
        std::string from_file;
        ASSERT_TRUE(run_command(kScanner + " --compare " + quoted(old_file) + " " + quoted(new_file) +
                                    measure + " --top 3 2>/dev/null",
                                &from_file));
        // With --top 3, comparing two scan files must give the first three rows of the folder
        // comparison.
        EXPECT_EQ(compare_rows(from_file, tree.root()),
                  std::vector<ChangeRow>(rows.begin(), rows.begin() + std::min<std::size_t>(3, rows.size())));
    }
}

TEST(ServerScan, CompareRefusesWhatItCannotRead) {
    TempTree out;
    const std::string errors = out.path("errors.txt");
    // A truncated JSON array that the reader cannot finish.
    writeBytes(out.path("bad.json"), "[1,0,{\"progname\":\"x\"},");
    EXPECT_EQ(run("--compare " + quoted(out.path("bad.json")) + " " + quoted(out.root()), errors), 1);
    // rfind at position 0 checks that the error text starts with this prefix.
    EXPECT_EQ(read_file(errors).rfind("plotmere-scan: cannot read " + out.path("bad.json") + ": ", 0), 0u)
        << read_file(errors);
    EXPECT_EQ(run("--compare " + quoted(out.path("missing")) + " " + quoted(out.root()), errors), 1);
    // These usage mistakes exit with 2, and a missing scan file exits with 1.
    EXPECT_EQ(run("--compare " + quoted(out.root()), errors), 2);
    EXPECT_EQ(run("--top 3 " + quoted(out.root()), errors), 2);
    EXPECT_EQ(run("--compare a b c", errors), 2);
    EXPECT_EQ(run("--compare a b -o x.json", errors), 2);

    // A FIFO is refused at once, with no writer ever coming.
    const std::string fifo = out.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening the FIFO for reading would block with no writer, so a prompt exit with 1 shows it is
    // refused before it is opened.
    EXPECT_EQ(run("--compare " + quoted(fifo) + " " + quoted(out.root()), errors), 1);
    EXPECT_EQ(read_file(errors),
              "plotmere-scan: cannot read " + fifo + ": it is a named pipe (FIFO), not a scan file\n");
}

// Whether process `pid` has the file at `path` open.
bool has_open(pid_t pid, const std::string& path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
    // Only descriptors 0 to 63 are checked, by reading each /proc fd link's target.
    for (int fd = 0; fd < 64; ++fd) {
        char target[4096];
        const ssize_t n = ::readlink((fds + std::to_string(fd)).c_str(), target, sizeof target);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path) {
            return true;
        }
    }
    return false;
}

TEST(ServerScan, CompareStopsOnSignalsWhileReading) {
    // A 130 KB file that unpacks into 3.5 GiB of one string: only the signal can end it soon.
    TempTree out;
    const std::string bomb = out.path("bomb.json.zst");
    // The text opens a string value that the run-length blocks keep filling and never close, so
    // the reader cannot finish on its own.
    writeBytes(bomb, zstd_bomb("[1,2,{},\n[{\"name\":\"/srv\"},{\"name\":\"x\",\"pad\":\"", 'a', 28000));
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // dup2 copies do not keep O_CLOEXEC, so only the original descriptor closes at exec.
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl(kScanner.c_str(), kScanner.c_str(), "--compare", bomb.c_str(), out.root().c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The file is opened after the handlers are in place: from then on a signal is its to take.
        EXPECT_TRUE(wait_until([&] { return has_open(child, bomb); }, std::chrono::seconds(10)));
        ::kill(child, signal);
        int status = 0;
        const bool ended =
            wait_until([&] { return ::waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(5));
        // A child still running after five seconds is killed so it cannot outlive the test.
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        EXPECT_TRUE(ended) << "still reading after the signal";
        // The scanner must exit with 128 plus the signal's number, e.g. 130 for SIGINT and 143 for
        // SIGTERM.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << status;
    }
}

}  // namespace
}  // namespace plotmere::testing
