#pragma once
// A throw-away folder tree for tests: each test builds only the entries it needs and the
// whole tree is removed (permissions restored first) when the fixture goes out of scope.

#include <string>
#include <string_view>

namespace plotmere::testing {

class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // Absolute path of the tree's root folder (no trailing slash).
    const std::string& root() const { return root_; }
    // root() + "/" + relative; relative may hold raw bytes (invalid UTF-8 included).
    std::string path(std::string_view relative) const;

    std::string mkdir(std::string_view relative);
    // A regular file holding `size` bytes of 'x'.
    std::string file(std::string_view relative, std::size_t size = 0);
    // A sparse file of the given apparent length with no data blocks.
    std::string sparse(std::string_view relative, std::size_t length);
    std::string symlink(std::string_view target, std::string_view relative);
    std::string hardlink(std::string_view existing, std::string_view relative);
    void chmod(std::string_view relative, unsigned mode);

private:
    std::string root_;
};

// The whole content of the file at `path`; empty when it cannot be read.
std::string readBytes(const std::string& path);
// Makes the file at `path` hold exactly `bytes`, creating it when missing.
void writeBytes(const std::string& path, std::string_view bytes);
// Whether an item exists at `path` (a final link is not followed).
bool exists(const std::string& path);

}  // namespace plotmere::testing
