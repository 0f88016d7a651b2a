#pragma once
// The layout of a history folder on disk, read into memory through a descriptor held on the
// folder: which subfolders belong to which root, which files are the history's own, and what
// does not belong. Reading never changes anything; what is read carries each file's identity,
// so an act on it later touches only the very file that was read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "held_folder.h"

namespace plotmere::history::detail {

inline constexpr char kMarkerName[] = "format";
inline constexpr char kRootFileName[] = "root";
inline constexpr int kLayoutVersion = 1;

// A file the history made, as read.
struct OwnFile {
    std::string name;
    Identity identity;
    std::uint64_t bytes = 0;
};

struct RecordFile {
    std::string name;
    std::string path;
    Identity identity;
    std::int64_t timestamp = 0;
    std::uint32_t sequence = 0;  // tells apart records of the same second
    std::uint64_t bytes = 0;
};

// Newest first: later timestamps, then higher sequence numbers.
bool newer(const RecordFile& a, const RecordFile& b);

struct RootFolder {
    std::string name;   // in the history folder
    std::string path;   // for messages and documents
    Identity identity;  // of the subfolder
    std::string root;   // the root's exact bytes, from its root file
    OwnFile root_file;
    std::uint64_t own_bytes = 0;  // the root file and temporaries left by interrupted saves
    std::vector<OwnFile> temporaries;
    std::vector<RecordFile> records;  // records whose content is a record's, newest first
    bool foreign = false;             // it also holds something that is not the history's
};

enum class Marker { none, good, damaged };

struct FolderContents {
    HeldFolder folder;     // the history folder; no descriptor when absent, refused or unreadable
    std::string path;      // as given
    bool blocked = false;  // refused, unreadable or a newer version's: use nothing
    Marker marker = Marker::none;
    OwnFile marker_file;
    std::vector<RootFolder> roots;
    // Empty subfolders without a root file: left by a save or a forget that was interrupted
    // between making or emptying a subfolder and writing or removing it.
    std::vector<OwnFile> empty_folders;
    std::vector<std::string> issues;  // each file or folder left alone, and why
};

// The subfolder names a root may have, in the order they are tried: a readable name made from
// its last component and a hash of its bytes, then the same with "-2" … "-9" for the rare roots
// whose hashes collide. Which root a subfolder holds is decided by its root file alone.
std::vector<std::string> subfolder_names(std::string_view root);

// Opens and reads the history folder `dir` (made first with `make`); with `only` given, only
// the subfolders of those names.
FolderContents read_folder(const std::string& dir, bool make, const std::vector<std::string>* only = nullptr);
// Reads the history folder `dir` already held by `folder` (from open_history_folder).
FolderContents read_folder(HeldFolder folder, const std::string& dir,
                           const std::vector<std::string>* only = nullptr);

// Opens the subfolder of `folder` again to act in it, when it is still the folder that was read;
// otherwise an invalid descriptor and the reason in `issues`.
Descriptor reopen(const FolderContents& contents, const RootFolder& folder, std::vector<std::string>& issues);

// The name of a record: "scan-<timestamp>-<sequence>.zst".
std::string record_name(std::int64_t timestamp, std::uint32_t sequence);

// `folder` + "/" + `name` (one slash).
std::string join(const std::string& folder, std::string_view name);

// "'<path>'" with the path as UTF-8 text.
std::string quoted(std::string_view path);

}  // namespace plotmere::history::detail
