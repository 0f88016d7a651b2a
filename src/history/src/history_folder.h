#pragma once
// The layout of a history folder on disk, read into memory: which subfolders belong to which
// root, which files are records, and what does not belong. Reading never changes anything.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plotmere::history::detail {

inline constexpr char kMarkerName[] = "format";
inline constexpr char kRootFileName[] = "root";
inline constexpr int kLayoutVersion = 1;

struct RecordFile {
    std::string path;
    std::int64_t timestamp = 0;
    std::uint32_t sequence = 0;  // tells apart records of the same second
    std::uint64_t bytes = 0;
    bool damaged = false;  // its name is a record's but its content is not a zstd stream
};

// Newest first: later timestamps, then higher sequence numbers.
bool newer(const RecordFile& a, const RecordFile& b);

struct RootFolder {
    std::string path;             // the subfolder
    std::string root;             // the root's exact bytes, from its root file
    std::uint64_t own_bytes = 0;  // the root file and temporaries left by interrupted saves
    std::vector<std::string> temporaries;
    std::vector<RecordFile> records;  // newest first
    bool foreign = false;             // it also holds something the history did not make
};

struct FolderContents {
    bool exists = false;   // the folder is there and is a folder
    bool blocked = false;  // a newer version's folder, or one that cannot be read: use nothing
    bool has_marker = false;
    std::uint64_t marker_bytes = 0;
    std::vector<RootFolder> roots;
    std::vector<std::string> issues;
};

// The subfolder names a root may have, in the order they are tried: a readable name made from
// its last component and a hash of its bytes, then the same with "-2" … "-9" for the rare roots
// whose hashes collide. Which root a subfolder holds is decided by its root file alone.
std::vector<std::string> subfolder_names(std::string_view root);

// Reads `dir`; with `only` given, only the subfolders of those names.
FolderContents read_folder(const std::string& dir, const std::vector<std::string>* only = nullptr);

// The name of a record: "scan-<timestamp>-<sequence>.zst".
std::string record_name(std::int64_t timestamp, std::uint32_t sequence);

// `folder` + "/" + `name` (one slash).
std::string join(const std::string& folder, std::string_view name);

// "'<path>'" with the path as UTF-8 text.
std::string quoted(std::string_view path);

}  // namespace plotmere::history::detail
