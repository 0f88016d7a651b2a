#pragma once
// Sizes of a real tree measured independently of the scanner, straight from lstat, and the
// changes between two such measurements as a comparison must report them.
//
// A file's apparent size is its length at every link; its allocated size (blocks × 512) counts
// once per inode, at the first link met in name order. Which link a scan counts is its own
// choice, so the allocated rows of files with several links are left out of the expectations
// (tests keep all links of a file in one folder, so every folder's total is unambiguous).

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace plotmere::testing {

struct MeasuredEntry {
    bool folder = false;
    bool linked = false;  // a file with more than one link
    std::uint64_t apparent = 0;
    std::uint64_t allocated = 0;
};

// Keys are paths relative to the root ("" for the root itself, "a/b" below it).
using MeasuredTree = std::map<std::string, MeasuredEntry>;

namespace detail {
inline MeasuredEntry measure_into(const std::string& path, const std::string& key, MeasuredTree& out,
                                  std::set<std::pair<dev_t, ino_t>>& seen) {
    struct stat info {};
    MeasuredEntry entry;
    if (::lstat(path.c_str(), &info) != 0) {
        return entry;
    }
    entry.folder = S_ISDIR(info.st_mode);
    entry.linked = !entry.folder && info.st_nlink > 1;
    entry.apparent = static_cast<std::uint64_t>(info.st_size);
    const bool first = !entry.linked || seen.insert({info.st_dev, info.st_ino}).second;
    entry.allocated = first ? static_cast<std::uint64_t>(info.st_blocks) * 512 : 0;
    if (entry.folder) {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(path.c_str())) {
            while (const dirent* child = ::readdir(dir)) {
                const std::string name = child->d_name;
                if (name != "." && name != "..") {
                    names.push_back(name);
                }
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const MeasuredEntry child =
                measure_into(path + "/" + name, key.empty() ? name : key + "/" + name, out, seen);
            entry.apparent += child.apparent;
            entry.allocated += child.allocated;
        }
    }
    out[key] = entry;
    return entry;
}
}  // namespace detail

inline MeasuredTree measure_tree(const std::string& root) {
    MeasuredTree out;
    std::set<std::pair<dev_t, ino_t>> seen;
    detail::measure_into(root, "", out, seen);
    return out;
}

// One line of a comparison: the path relative to the root, the status and now − then.
using ChangeRow = std::tuple<std::string, std::string, std::int64_t>;

// Every change from `before` to `after` in a measure, sorted: an entry that is a folder in one
// and not in the other is gone then and new now.
inline std::vector<ChangeRow> expected_changes(const MeasuredTree& before, const MeasuredTree& after,
                                               bool apparent) {
    const auto size = [&](const MeasuredEntry& entry) {
        return static_cast<std::int64_t>(apparent ? entry.apparent : entry.allocated);
    };
    std::vector<ChangeRow> out;
    for (const auto& [path, now] : after) {
        const auto then = before.find(path);
        if (!apparent && now.linked) {
            continue;
        }
        if (then == before.end() || then->second.folder != now.folder) {
            out.emplace_back(path, "new", size(now));
        } else if (size(now) != size(then->second)) {
            out.emplace_back(path, size(now) > size(then->second) ? "grown" : "shrunk",
                             size(now) - size(then->second));
        }
    }
    for (const auto& [path, then] : before) {
        const auto now = after.find(path);
        if (!apparent && then.linked) {
            continue;
        }
        if (now == after.end() || now->second.folder != then.folder) {
            out.emplace_back(path, "gone", -size(then));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Leaves out the rows `expected_changes` leaves out: allocated rows of linked files.
inline std::vector<ChangeRow> comparable(std::vector<ChangeRow> rows, const MeasuredTree& before,
                                         const MeasuredTree& after, bool apparent) {
    const auto linked = [&](const std::string& path) {
        const auto then = before.find(path);
        const auto now = after.find(path);
        return (then != before.end() && then->second.linked) || (now != after.end() && now->second.linked);
    };
    if (!apparent) {
        std::erase_if(rows, [&](const ChangeRow& row) { return linked(std::get<0>(row)); });
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace plotmere::testing
