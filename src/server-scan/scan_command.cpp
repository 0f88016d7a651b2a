/*
 * Turns the program's arguments into a ScanCommand, or into the text of the first thing wrong with
 * them, and supplies the help text that main prints for --help. parse_scan_command walks the
 * arguments once, left to right. Options set fields, some take the next one or two arguments as
 * their values, and the single argument that is not an option becomes the root. Once the walk is
 * done it checks how the options combine. The parser neither prints nor exits: main turns an error
 * into a message and exit status 2.
 */
#include "scan_command.h"

#include <charconv>

namespace plotmere::server {

// Returns at the first error, so a later mistake on the same line is only reported once the first
// is gone. Options may come before or after PATH. When an option is repeated, the last value wins
// for -o, --threads and --top, and a second --compare replaces the first pair, since emplace on an
// engaged optional destroys the old value.
ParsedCommand parse_scan_command(const std::vector<std::string>& arguments) {
    ScanCommand command;
    // After "--" every argument is a PATH, even one that starts with '-', so a folder named "-x"
    // is scanned with "-- -x".
    bool options_end = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" has size 1, so it is no option and would become the PATH. "-o -" still works
        // because -o consumes its value with ++i before the loop reaches it.
        if (!options_end && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                options_end = true;
            } else if (argument == "-h" || argument == "--help") {
                command.help = true;
            } else if (argument == "--version") {
                command.version = true;
            } else if (argument == "-o" || argument == "--output") {
                // i + 1 == size means -o is the last argument. Any following argument is taken as
                // the file name, so "-o --zstd" writes to a file named "--zstd".
                if (i + 1 == arguments.size()) {
                    return {std::nullopt, argument + " needs a file name (or - for standard output)"};
                }
                command.output = arguments[++i];
            } else if (argument == "--threads" || argument == "-t") {
                unsigned threads = 0;
                // With no argument left the value is empty, which fails the check below with the
                // same message as a bad number.
                const std::string& value = i + 1 < arguments.size() ? arguments[++i] : std::string();
                const auto parsed = std::from_chars(value.data(), value.data() + value.size(), threads);
                // from_chars accepts neither a sign nor leading spaces, and the ptr test rejects
                // trailing text: "8x" fails and "08" gives 8. A value past unsigned's range sets a
                // non-zero ec.
                if (value.empty() || parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() ||
                    threads == 0 || threads > 1024) {
                    return {std::nullopt, "--threads needs a number from 1 to 1024"};
                }
                command.threads = threads;
            } else if (argument == "--compare") {
                // Needs two more arguments, taken whatever they look like. With {"--compare",
                // "a"}, i is 0 and 0 + 2 >= 2, so this fails.
                if (i + 2 >= arguments.size()) {
                    return {std::nullopt, "--compare needs two scan files or folders: OLD NEW"};
                }
                command.compare.emplace(arguments[i + 1], arguments[i + 2]);
                // Skips both values, and the loop's ++i then moves past them.
                i += 2;
            } else if (argument == "--top") {
                std::size_t top = 0;
                const std::string& value = i + 1 < arguments.size() ? arguments[++i] : std::string();
                const auto parsed = std::from_chars(value.data(), value.data() + value.size(), top);
                // Unlike --threads, zero and any size_t value are accepted.
                if (value.empty() || parsed.ec != std::errc() || parsed.ptr != value.data() + value.size()) {
                    return {std::nullopt, "--top needs a number"};
                }
                command.top = top;
            } else if (argument == "-0" || argument == "--null") {
                command.null_separated = true;
            } else if (argument == "--cross-file-systems") {
                command.cross_file_systems = true;
            } else if (argument == "--apparent") {
                command.apparent = true;
            } else if (argument == "--zstd") {
                command.zstd = true;
            } else if (argument == "--keep-partial") {
                command.keep_partial = true;
            } else {
                return {std::nullopt, "unknown option " + argument};
            }
            continue;
        }
        // A second non-option argument fails even when it names the same path.
        if (!command.root.empty()) {
            return {std::nullopt, "more than one PATH given"};
        }
        command.root = argument;
    }
    // These checks run after the whole walk, so the order of the options does not matter: "--top 5
    // --compare a b" is accepted.
    if (command.compare) {
        if (!command.root.empty()) {
            return {std::nullopt, "--compare takes no PATH"};
        }
        if (command.output) {
            return {std::nullopt, "--compare writes no scan file: it prints the changes"};
        }
    } else if (command.top) {
        return {std::nullopt, "--top goes with --compare"};
    } else if (command.null_separated) {
        return {std::nullopt, "--null goes with --compare"};
    }
    // Help and version need no PATH, but any error found above still wins over them. For example,
    // "--help --top 3" fails here.
    if (command.root.empty() && !command.compare && !command.help && !command.version) {
        return {std::nullopt, "no PATH given"};
    }
    return {command, {}};
}

// The exit statuses, the --compare line format and the escaping rules are stated here in prose,
// apart from the code that produces them, so a change to that code needs a matching change to this
// text.
std::string scan_help_text() {
    return "Usage: plotmere-scan PATH [-o FILE|-] [--threads N] [--cross-file-systems] [--apparent] "
           "[--zstd]\n"
           "       [--keep-partial]\n"
           "       plotmere-scan --compare OLD NEW [--top N] [--apparent] [-0] [--threads N] "
           "[--cross-file-systems]\n"
           "\n"
           "Scans the folder PATH with Plotmere's scanner and writes the result as a scan file\n"
           "(the JSON export format that ncdu and gdu also read and write), to open in Plotmere\n"
           "with File > Open Scan File.\n"
           "\n"
           "  -o FILE               write the scan file to FILE; - writes to standard output.\n"
           "                        A regular file (or one a link leads to) is replaced only once\n"
           "                        the new one is complete, keeping its permissions and owner;\n"
           "                        a device, FIFO or socket is written to as it is.\n"
           "                        Without -o only the summary line is printed.\n"
           "  --zstd                compress with zstd (also chosen by a FILE ending in .zst)\n"
           "  --keep-partial        when interrupted (SIGINT or SIGTERM) while scanning, still\n"
           "                        write what was measured, each folder not finished marked\n"
           "                        \"partial\":true, then exit with 130; a second interrupt\n"
           "                        stops the writing\n"
           "  --threads N           scan with N threads (default: one per processor)\n"
           "  --cross-file-systems  also measure folders on other file systems (mounts); by\n"
           "                        default they are listed but neither measured nor entered\n"
           "  --apparent            accepted for command lines written for other scanners: the\n"
           "                        file always carries both the byte length and the allocated\n"
           "                        size of every entry, and the viewer chooses the measure, so\n"
           "                        the file and the summary are the same with or without it\n"
           "  -h, --help            this text\n"
           "      --version         the version\n"
           "\n"
           "While scanning, a progress line goes to standard error when it is a terminal. At the\n"
           "end a summary line goes to standard error:\n"
           "  entries=N apparent_bytes=N allocated_bytes=N issues=N seconds=S\n"
           "Exit status: 0 on success (issues such as unreadable folders included), 1 when the\n"
           "scan or the file failed, 2 for a wrong command line, 130 when interrupted (SIGINT),\n"
           "143 when terminated (SIGTERM); nothing is written after the signal.\n"
           "\n"
           "Example: ssh server plotmere-scan / -o - > server.json\n"
           "\n"
           "--compare OLD NEW prints what changed from OLD to NEW. Each is a scan file (plain,\n"
           "gzip or zstd, Plotmere's or ncdu's) or a folder, scanned now. One line per changed\n"
           "entry goes to standard output:\n"
           "  change_bytes<TAB>status<TAB>path\n"
           "change_bytes is now minus then in bytes (negative when it shrank or is gone); status\n"
           "is grown, shrunk, new or gone; path is the entry's path under NEW's root (a gone\n"
           "entry's where it would be). Entries are matched by their path from the root, names\n"
           "compared byte for byte; an entry that changed between file and folder is listed gone\n"
           "and new. Folders and files at every depth are listed, the root too, largest absolute\n"
           "change first (equal changes: shallower first, then by path).\n"
           "In a path, newline, tab, carriage return and backslash are written \\n, \\t, \\r and\n"
           "\\\\; every other control character (0x00-0x1F, DEL, U+0080-U+009F) and every byte\n"
           "that is not UTF-8 is written \\xHH, so a line is always one change.\n"
           "  --top N               only the N largest changes\n"
           "  --apparent            compare byte lengths instead of allocated sizes\n"
           "  -0, --null            end each change with a NUL instead of a newline and write\n"
           "                        its path as raw bytes, unescaped (as find -print0)\n"
           "\n"
           "Example: plotmere-scan --compare last-week.json.zst /srv --top 20\n";
}

}  // namespace plotmere::server
