#pragma once
// The server scanner's command line: what it asks for, and its help text.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace plotmere::server {

struct ScanCommand {
    std::string root;
    std::optional<std::string> output;  // a file, or "-" for standard output; none: no export
    std::optional<unsigned> threads;
    bool cross_file_systems = false;
    bool apparent = false;
    bool zstd = false;
    bool keep_partial = false;  // an interrupt writes what was measured before exiting
    bool help = false;
    bool version = false;
    // --compare OLD NEW: print what changed from OLD to NEW instead of scanning PATH.
    std::optional<std::pair<std::string, std::string>> compare;
    std::optional<std::size_t> top;  // --top N: only the N largest changes
    bool null_separated = false;     // -0, --null: each change ends in NUL, its path as bytes
};

// The command, or the text of what is wrong with the arguments.
struct ParsedCommand {
    std::optional<ScanCommand> command;
    std::string error;
};
ParsedCommand parse_scan_command(const std::vector<std::string>& arguments);

std::string scan_help_text();

}  // namespace plotmere::server
