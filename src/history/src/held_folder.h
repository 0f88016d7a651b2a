#pragma once
// The history folder as a held descriptor, and everything below it reached relative to held
// descriptors without following links: a name that is swapped for a link after it was checked
// can then only fail to open, never lead outside. A folder is used only when nobody but the
// user could have put anything in it.

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotmere/scan/unique_fd.h"

namespace plotmere::history::detail {

using Descriptor = scan::UniqueFd;

// Which file a name led to when it was read, so an act on the name later can tell whether it
// still leads there.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

inline Identity identity_of(const struct stat& info) {
    return Identity{info.st_dev, info.st_ino};
}

struct HeldFolder {
    Descriptor fd;                       // the folder, when it may be used
    bool absent = false;                 // nothing is there
    std::optional<std::string> refused;  // it is there, but another could change it or it is no folder
    std::optional<std::string> error;    // it could not be opened: "Cannot read '<dir>': <reason>"
};

// Opens the history folder `dir`. Its parents are reached as the path says (the user's own data
// folder may well be a link); the folder itself is opened without following a link and must be
// a folder owned by the user that neither group nor others may write. With `make`, a missing
// folder and its parents are made (mode 0700) first.
HeldFolder open_history_folder(const std::string& dir, bool make);

// Why a folder of the user's may not be used ("is a symbolic link", "is not a folder",
// "belongs to another user", "can be written by others"), or nothing when it may.
std::optional<std::string_view> unsafe_folder(const struct stat& info);

// The folder `name` in `parent`, opened without following a link, with its status in `info`;
// an invalid descriptor with errno set when it is no folder (ELOOP or ENOTDIR) or cannot be
// opened.
Descriptor open_subfolder(int parent, const std::string& name, struct stat& info);

// The names in the folder held by `fd`, "." and ".." left out; nothing with errno set when it
// cannot be read.
std::optional<std::vector<std::string>> names_in(int fd);

struct SmallFile {
    std::string bytes;
    Identity identity;
};

// The whole content of the regular file `name` in `folder`, opened without following a link
// or waiting on a FIFO; nothing with errno set when it cannot be read, is no regular file
// (EINVAL) or is longer than `most` (EFBIG).
std::optional<SmallFile> read_small_at(int folder, const std::string& name, std::size_t most);

// How a file named like a record or a temporary begins.
enum class Head { zstd, empty, other, unreadable };

struct HeadRead {
    Head head = Head::unreadable;
    int error = 0;  // when unreadable
    Identity identity;
    std::uint64_t bytes = 0;
};

// Reads the first bytes of the regular file `name` in `folder` (not following a link): whether
// it starts as a zstd frame.
HeadRead read_head_at(int folder, const std::string& name);

// Removes the file `name` in `folder` when it is still the regular file `identity`; 0, or the
// errno (ESTALE when it is something else now).
int remove_file_at(int folder, const std::string& name, Identity identity);

// Removes the empty folder `name` in `parent` when it is still the folder `identity`; 0, or the
// errno.
int remove_folder_at(int parent, const std::string& name, Identity identity);

// Makes the new file `name` in `folder` (mode 0600, failing when it exists) holding `bytes`;
// 0, or the errno.
int write_new_at(int folder, const std::string& name, std::string_view bytes);

}  // namespace plotmere::history::detail
