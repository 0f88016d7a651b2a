#pragma once
// Where an open file or folder resolves now, with every symbolic link followed.

#include <optional>
#include <string>

// Resolved through the descriptor's own /proc entry, which ties the answer to what `fd` refers
// to rather than to whatever its path names by now; by `path` when /proc cannot answer. None
// (with errno set) when neither resolves.
std::optional<std::string> resolvedPath(int fd, const char* path);
