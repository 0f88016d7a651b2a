#pragma once
// Which mount an open file is on and where that mount sits, from /proc. A rename works only
// within one mount, and a bind mount shows the same device in a second place, so the Trash for
// an item is chosen by its mount rather than by its device alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MountTable {

struct Mount {
    std::uint64_t id = 0;
    std::string point;  // where it is mounted, as this process sees it
};

// Every mount of this process's mount table; empty when the table cannot be read.
std::vector<Mount> mounts();

// The id of the mount that holds what `fd` refers to (any descriptor, O_PATH ones included);
// none when /proc cannot tell.
std::optional<std::uint64_t> mountIdOf(int fd);

// Where the mount with that id is mounted, as this process sees it; none when the mount table
// cannot be read or has no such mount.
std::optional<std::string> mountPointOf(std::uint64_t mountId);

// A path field of the mount table with its \ooo escapes (space, tab, newline, backslash)
// turned back into bytes.
std::string unescapedField(std::string_view field);

}  // namespace MountTable
