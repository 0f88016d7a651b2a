#pragma once
// Paths in the lines of --compare: one line per change, so a path must not be able to end its
// line, start another, or reach the terminal as a command.

#include <string>
#include <string_view>

namespace plotmere::server {

// Appends `path` to `out` with every byte that could act on a line or a terminal written as an
// escape: newline, tab, carriage return and backslash as \n, \t, \r and \\; every other control
// character (bytes 0x00 to 0x1F and DEL 0x7F, and U+0080 to U+009F in UTF-8, byte by byte) and
// every byte that is not part of valid UTF-8 as \xHH (two lower-case hex digits). Everything
// else, UTF-8 text included, is copied as it is, so the escape reads back unambiguously.
void append_escaped_path(std::string& out, std::string_view path);

}  // namespace plotmere::server
