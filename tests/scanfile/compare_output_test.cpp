// What plotmere-scan --compare writes: paths escaped so that one line is one change whatever a
// name holds, raw paths ended by NUL with -0, work linear in what is printed on a deep chain, and
// nothing written after an interrupt.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "scanfile_test_support.h"
#include "temp_tree.h"

extern char** environ;

namespace plotmere::testing {
namespace {

const std::string kScanner = PLOTMERE_SCAN_BINARY;

constexpr std::string_view kHeader = R"([1,2,{"progname":"test","progver":"1","timestamp":1},)";

// A scan file of "/r" holding one file per name, as JSON names (already escaped for JSON).
std::string flat_export(const std::vector<std::string>& json_names) {
    std::string text(kHeader);
    text += R"([{"name":"/r"})";
    for (std::size_t k = 0; k < json_names.size(); ++k) {
        text += R"(,{"name":")" + json_names[k] + R"(","asize":)" + std::to_string(100 + k) + "}";
    }
    return text + "]]";
}

// A scan file of "/r" with a chain of `depth` folders named "d" and a file "f" of 1000 bytes at
// the bottom.
std::string chain_export(std::size_t depth) {
    std::string text(kHeader);
    text += R"([{"name":"/r"})";
    for (std::size_t k = 0; k < depth; ++k) {
        text += R"(,[{"name":"d"})";
    }
    text += R"(,{"name":"f","asize":1000})";
    text.append(depth, ']');
    return text + "]]";
}

// Runs the scanner with `arguments`, standard output into a pipe whose read end is returned.
pid_t spawn_scanner(const std::vector<std::string>& arguments, int& read_end) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(kScanner.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, kScanner.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    read_end = pipe_ends[0];
    return pid;
}

// Reads up to `limit` bytes (everything when 0) from `fd`, passing each chunk to `sink`.
template <typename Sink>
std::size_t drain(int fd, Sink&& sink, std::size_t limit = 0) {
    std::size_t total = 0;
    char buffer[1 << 16];
    while (limit == 0 || total < limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        sink(std::string_view(buffer, static_cast<std::size_t>(n)));
        total += static_cast<std::size_t>(n);
    }
    return total;
}

int exit_status(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Printed {
    std::string text;
    int status = -1;
};

Printed compare(const std::vector<std::string>& arguments) {
    Printed out;
    int fd = -1;
    const pid_t pid = spawn_scanner(arguments, fd);
    EXPECT_GT(pid, 0);
    if (pid <= 0) {
        return out;
    }
    drain(fd, [&](std::string_view chunk) { out.text += chunk; });
    ::close(fd);
    out.status = exit_status(pid);
    return out;
}

std::vector<std::string> split(const std::string& text, char end) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t at = text.find(end, start);
        EXPECT_NE(at, std::string::npos) << "every record ends with its terminator";
        if (at == std::string::npos) {
            break;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return parts;
}

TEST(CompareOutput, EscapesEveryPathSoALineIsOneChangeAndNullKeepsTheBytes) {
    struct Case {
        std::string json;     // the name as the scan file writes it
        std::string raw;      // the name's bytes
        std::string printed;  // how a line shows it
    };
    const std::vector<Case> cases = {
        {"plain", "plain", "plain"},
        {"caf\u00e9 \u65e5\u672c", "caf\u00e9 \u65e5\u672c", "caf\u00e9 \u65e5\u672c"},
        {"new\\nline", "new\nline", "new\\nline"},
        {"tab\\there", "tab\there", "tab\\there"},
        {"cr\\r", "cr\r", "cr\\r"},
        {"back\\\\slash", "back\\slash", "back\\\\slash"},
        {"\\u001b]0;title\\u0007", "\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"\\u001b[2J", "\x1b[2J", "\\x1b[2J"},
        {"del\\u007f", "del\x7f", "del\\x7f"},
        {"one\\u0001", "one\x01", "one\\x01"},
        {"csi\\u009b", "csi\xc2\x9b", "csi\\xc2\\x9b"},
        {"bad\xff", "bad\xff", "bad\\xff"},
        {"x\\n999999999\\tgone\\tFORGED-LINE", "x\n999999999\tgone\tFORGED-LINE",
         "x\\n999999999\\tgone\\tFORGED-LINE"},
    };
    TempTree files;
    std::vector<std::string> names;
    for (const Case& c : cases) {
        names.push_back(c.json);
    }
    writeBytes(files.path("old.json"), flat_export({}));
    writeBytes(files.path("new.json"), flat_export(names));

    const Printed lines =
        compare({"--compare", files.path("old.json"), files.path("new.json"), "--apparent"});
    ASSERT_EQ(lines.status, 0);
    std::set<std::string> expected = {"1378\tgrown\t/r"};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        expected.insert(std::to_string(100 + k) + "\tnew\t/r/" + cases[k].printed);
    }
    const std::vector<std::string> printed = split(lines.text, '\n');
    EXPECT_EQ(printed.size(), cases.size() + 1) << "a name never makes a line of its own";
    EXPECT_EQ(std::set<std::string>(printed.begin(), printed.end()), expected) << lines.text;

    for (const char* null : {"-0", "--null"}) {
        const Printed records =
            compare({"--compare", files.path("old.json"), files.path("new.json"), "--apparent", null});
        ASSERT_EQ(records.status, 0);
        std::set<std::string> raw = {"1378\tgrown\t/r"};
        for (std::size_t k = 0; k < cases.size(); ++k) {
            raw.insert(std::to_string(100 + k) + "\tnew\t/r/" + cases[k].raw);
        }
        const std::vector<std::string> ended = split(records.text, '\0');
        EXPECT_EQ(std::set<std::string>(ended.begin(), ended.end()), raw);
    }
    std::string help;
    ASSERT_TRUE(run_command(kScanner + " --help", &help));
    EXPECT_NE(help.find("--null"), std::string::npos);
    EXPECT_NE(help.find("\\xHH"), std::string::npos);
    std::string refused;
    EXPECT_FALSE(run_command(kScanner + " -0 " + files.root() + " 2>/dev/null", &refused))
        << "-0 goes with --compare";
}

// Every gone folder of a 20,000-deep chain prints its whole path: the output is the sum of the
// paths' lengths, and each path is built once (before, each was copied once per component, so
// this took minutes).
TEST(CompareOutput, ADeepChainPrintsEachPathOnce) {
    constexpr std::size_t kDepth = 20000;
    TempTree files;
    writeBytes(files.path("chain.json"), chain_export(kDepth));
    writeBytes(files.path("empty.json"), flat_export({}));

    int fd = -1;
    const pid_t pid =
        spawn_scanner({"--compare", files.path("chain.json"), files.path("empty.json"), "--apparent"}, fd);
    ASSERT_GT(pid, 0);
    // Checked as it arrives: the root shrank, then every folder of the chain is gone, shallower
    // first, then the file at the bottom.
    std::string partial;
    std::size_t line = 0;
    std::size_t wrong = 0;
    std::string path = "/r";
    const auto matches = [&](std::string_view printed) {
        if (line == 0) {
            return printed == "-1000\tshrunk\t/r";
        }
        constexpr std::string_view kGone = "-1000\tgone\t";
        if (line <= kDepth) {
            path += "/d";
        } else {
            path += "/f";
        }
        return printed.substr(0, kGone.size()) == kGone && printed.substr(kGone.size()) == path;
    };
    const std::size_t bytes = drain(fd, [&](std::string_view chunk) {
        partial += chunk;
        std::size_t start = 0;
        for (std::size_t end; (end = partial.find('\n', start)) != std::string::npos; start = end + 1) {
            if (!matches(std::string_view(partial).substr(start, end - start))) {
                ++wrong;
            }
            ++line;
        }
        partial.erase(0, start);
    });
    ::close(fd);
    EXPECT_EQ(exit_status(pid), 0);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(partial, "");
    EXPECT_EQ(line, kDepth + 2);
    // "-1000\tshrunk\t/r\n", then "-1000\tgone\t/r" + k × "/d" + "\n", then the file's line.
    std::size_t sum = 16;
    for (std::size_t k = 1; k <= kDepth; ++k) {
        sum += 14 + 2 * k;
    }
    sum += 14 + 2 * kDepth + 2;
    EXPECT_EQ(bytes, sum);
}

// An interrupt while the lines are printed (the reader not reading, so the scanner blocks in a
// write) ends the run with the status of the signal, and nothing is written after it beyond what
// the pipe already held.
TEST(CompareOutput, AnInterruptStopsThePrintingWithTheSignalsStatus) {
    TempTree files;
    writeBytes(files.path("chain.json"), chain_export(20000));
    writeBytes(files.path("empty.json"), flat_export({}));
    for (const auto& [signal_number, status] : std::map<int, int>{{SIGINT, 130}, {SIGTERM, 143}}) {
        SCOPED_TRACE(signal_number);
        int fd = -1;
        const pid_t pid =
            spawn_scanner({"--compare", files.path("chain.json"), files.path("empty.json")}, fd);
        ASSERT_GT(pid, 0);
        const std::size_t before = drain(
            fd, [](std::string_view) {}, 1 << 20);
        ASSERT_GE(before, std::size_t(1) << 20) << "printing has started";
        // Long enough for the writer to fill the pipe and block in a write.
        ::usleep(300 * 1000);
        ::kill(pid, signal_number);
        const std::size_t after = drain(fd, [](std::string_view) {});
        ::close(fd);
        EXPECT_EQ(exit_status(pid), status);
        EXPECT_LE(after, std::size_t(1) << 20) << "only what the pipe held before the signal";
    }
}

}  // namespace
}  // namespace plotmere::testing
