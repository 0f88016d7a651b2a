/*
 * Canonicalizes with realpath, first through the descriptor's /proc link, then through the path
 * itself.
 */
#include "EntryActions/resolvedpath.h"

#include <cstdlib>
#include <memory>

namespace {

std::optional<std::string> realPath(const char* path) {
    // A null buffer makes realpath allocate the result with malloc; the unique_ptr frees it on
    // every return.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path, nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

}  // namespace

std::optional<std::string> resolvedPath(int fd, const char* path) {
    if (fd >= 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (auto resolved = realPath(self.c_str()))
            return resolved;
    }
    return realPath(path);
}
