#pragma once
// Everything a folder tree holds, for "nothing changed" comparisons: each entry's path relative
// to the tree, its type and inode, and a file's bytes or a link's target. Links are recorded,
// never followed.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

using TreeSnapshot = std::map<std::string, std::string>;

inline TreeSnapshot snapshotOf(const std::string& folder) {
    namespace fs = std::filesystem;
    TreeSnapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        struct stat st {};
        ::lstat(path.c_str(), &st);
        std::string what = std::to_string(st.st_mode & S_IFMT) + " " + std::to_string(st.st_ino) + " ";
        if (S_ISLNK(st.st_mode)) {
            what += fs::read_symlink(entry.path()).string();
        } else if (S_ISREG(st.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            what.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        snapshot[fs::relative(entry.path(), folder).string()] = what;
    }
    return snapshot;
}
