/*
 * Reads the history folder into a FolderContents, which the history's operations then act on. The
 * marker file's layout version comes first, and a newer version blocks everything. Each subfolder
 * is then opened without following links and checked as the user's own, and its root file is read.
 * Every other entry becomes a record, a temporary, or something left alone that marks the folder
 * foreign. Also builds the names involved: records as "scan-<timestamp>-<sequence>.zst" and
 * subfolders as a readable part, a hash of the root path and an optional suffix. reopen lets later
 * acts confirm a subfolder is still the one read.
 */
#include "history_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "plotmere/scan/path_text.h"
#include "plotmere/scan/scan.h"

namespace plotmere::history::detail {
namespace {

constexpr char kRecordPrefix[] = "scan-";
constexpr char kRecordSuffix[] = ".zst";
constexpr char kTemporaryPrefix[] = ".scan-";
// At most this many characters of the root's last component go into a subfolder name; a root file
// longer than 1 << 20 bytes (1048576) is not read.
constexpr std::size_t kReadableLength = 40;
constexpr std::size_t kMostRootBytes = 1 << 20;

// Folds the bytes in one at a time: xor, then multiply, wrapping modulo 2^64.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

template <class Number>
bool parse_number(std::string_view text, Number& value) {
    // Each number has a single spelling: "07" and "" are refused, "0" is accepted. from_chars must
    // use up the whole text, and a value out of range fails.
    if (text.empty() || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

// The timestamp and sequence a record's name holds.
std::optional<RecordFile> parse_record_name(std::string_view name) {
    const std::string_view prefix(kRecordPrefix), suffix(kRecordSuffix);
    // The name must be longer than prefix plus suffix, so the middle part is not empty. Example:
    // "scan-50-2.zst" gives the middle "50-2", split at its first dash into timestamp 50 and
    // sequence 2. "scan-50.zst" has no dash and is no record.
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix) {
        return std::nullopt;
    }
    const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    RecordFile record;
    if (dash == std::string_view::npos || !parse_number(middle.substr(0, dash), record.timestamp) ||
        !parse_number(middle.substr(dash + 1), record.sequence)) {
        return std::nullopt;
    }
    return record;
}

std::string left_alone(const std::string& path, std::string_view why) {
    return "Left " + quoted(path) + " alone: " + std::string(why);
}

std::string unreadable(const std::string& path, int error) {
    return left_alone(path, "it cannot be read (" + scan::os_error_text(error) + ")");
}

constexpr std::string_view kNotOurs = "not made by the history of past scans";

// Sorts one file of a root's subfolder: the history's own (by name and content), or left.
void read_root_entry(int sub, const std::string& name, RootFolder& folder, std::vector<std::string>& issues) {
    const std::string file = join(folder.path, name);
    struct stat info {};
    if (::fstatat(sub, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {  // gone meanwhile is nothing to say
            folder.foreign = true;
            issues.push_back(unreadable(file, errno));
        }
        return;
    }
    // The temporary prefix starts with a dot and the record prefix does not, so no name can be
    // both.
    const bool temporary = name.compare(0, std::strlen(kTemporaryPrefix), kTemporaryPrefix) == 0;
    std::optional<RecordFile> record = temporary ? std::nullopt : parse_record_name(name);
    if (!S_ISREG(info.st_mode) || (!temporary && !record)) {
        folder.foreign = true;
        issues.push_back(left_alone(file, kNotOurs));
        return;
    }
    const HeadRead head = read_head_at(sub, name);
    if (head.head == Head::unreadable) {
        // A file that vanished between the stat and the read is not reported.
        folder.foreign = true;
        if (head.error != ENOENT) {
            issues.push_back(unreadable(file, head.error));
        }
        return;
    }
    if (temporary) {
        // Left by a save that was interrupted: nothing, or the start of a record.
        if (head.head == Head::zstd || head.head == Head::empty) {
            folder.temporaries.push_back(OwnFile{name, head.identity, head.bytes});
            folder.own_bytes += head.bytes;
        } else {
            folder.foreign = true;
            issues.push_back(left_alone(file, kNotOurs));
        }
        return;
    }
    // A name shaped like a record with content that is not a zstd frame, an empty file included,
    // is damaged.
    if (head.head != Head::zstd) {
        folder.foreign = true;
        issues.push_back(left_alone(file, "damaged"));
        return;
    }
    record->name = name;
    record->path = file;
    record->identity = head.identity;
    record->bytes = head.bytes;
    folder.records.push_back(std::move(*record));
}

void read_root_folder(int dir, const std::string& name, FolderContents& out) {
    RootFolder folder;
    folder.name = name;
    folder.path = join(out.path, name);
    struct stat info {};
    const Descriptor sub = open_subfolder(dir, name, info);
    if (!sub.valid()) {
        const int error = errno;
        struct stat seen {};
        if (error == ENOENT) {
            return;
        }
        // open_subfolder fails with ELOOP or ENOTDIR for a link or something that is no folder; a
        // stat that does not follow links tells the two apart. A name that is missing (ENOENT) is
        // skipped quietly.
        if ((error == ELOOP || error == ENOTDIR) &&
            ::fstatat(dir, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0) {
            out.issues.push_back(S_ISLNK(seen.st_mode) ? left_alone(folder.path, "it is a symbolic link")
                                                       : left_alone(folder.path, kNotOurs));
        } else {
            out.issues.push_back(unreadable(folder.path, error));
        }
        return;
    }
    if (const std::optional<std::string_view> why = unsafe_folder(info)) {
        out.issues.push_back(left_alone(folder.path, "it " + std::string(*why)));
        return;
    }
    folder.identity = identity_of(info);
    std::optional<SmallFile> root = read_small_at(sub.get(), kRootFileName, kMostRootBytes);
    // No root file and no entries at all make an empty folder of ours: root_folder may reuse it
    // and forget removes it. When it cannot be listed or holds anything, it falls through to the
    // refusal below.
    if (!root && errno == ENOENT) {
        if (const std::optional<std::vector<std::string>> names = names_in(sub.get());
            names && names->empty()) {
            out.empty_folders.push_back(OwnFile{name, folder.identity, 0});
            return;
        }
    }
    // The root file must be non-empty and free of NUL bytes to be taken as a root path.
    if (!root || root->bytes.empty() || root->bytes.find('\0') != std::string::npos) {
        out.issues.push_back(left_alone(folder.path, "not a folder of past scans"));
        return;
    }
    folder.root = std::move(root->bytes);
    // The root file's identity is kept so that removal later acts only on this same file.
    folder.root_file = OwnFile{kRootFileName, root->identity, folder.root.size()};
    folder.own_bytes = folder.root.size();
    std::optional<std::vector<std::string>> names = names_in(sub.get());
    if (!names) {
        out.issues.push_back(unreadable(folder.path, errno));
        return;
    }
    // Entries are sorted so issues come in a fixed order; the records are then ordered newest
    // first.
    std::sort(names->begin(), names->end());
    for (const std::string& entry : *names) {
        if (entry != kRootFileName) {
            read_root_entry(sub.get(), entry, folder, out.issues);
        }
    }
    std::sort(folder.records.begin(), folder.records.end(), newer);
    out.roots.push_back(std::move(folder));
}

}  // namespace

// A strict order, usable as a sort comparator: (50, 2) is newer than (50, 1), and a pair with
// equal timestamp and sequence yields false.
bool newer(const RecordFile& a, const RecordFile& b) {
    return a.timestamp != b.timestamp ? a.timestamp > b.timestamp : a.sequence > b.sequence;
}

// "/a" and "b" give "/a/b", "/a/" gives "/a/b" too, and an empty folder gives "/b".
std::string join(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (out.empty() || out.back() != '/') {
        out += '/';
    }
    out += name;
    return out;
}

// Appended piece by piece: GCC 12 takes `"'" + text` for a copy that may overlap itself and
// warns (-Wrestrict) in optimised builds.
std::string quoted(std::string_view path) {
    const std::string text = scan::lossy_utf8(path);
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    out += text;
    out += '\'';
    return out;
}

std::string record_name(std::int64_t timestamp, std::uint32_t sequence) {
    return kRecordPrefix + std::to_string(timestamp) + "-" + std::to_string(sequence) + kRecordSuffix;
}

// Bytes of the root's last component other than letters, digits, '-', '_' and a non-leading '.'
// become '_', so ".cache" gives "_cache". At most 40 are kept, and an empty result is "root". Then
// follow "-" and 16 lowercase hex digits of the hash of the whole root path, giving the base name
// and then base-2 to base-9.
std::vector<std::string> subfolder_names(std::string_view root) {
    const std::optional<std::string_view> last = scan::last_component(root);
    std::string readable;
    for (const char c : last ? *last : std::string_view()) {
        if (readable.size() == kReadableLength) {
            break;
        }
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || (c == '.' && !readable.empty());
        readable += plain ? c : '_';
    }
    if (readable.empty()) {
        readable = "root";
    }
    // Sixteen hex digits and the terminating NUL.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(root)));
    const std::string base = readable + "-" + hash;
    std::vector<std::string> names{base};
    for (int k = 2; k <= 9; ++k) {
        names.push_back(base + "-" + std::to_string(k));
    }
    return names;
}

FolderContents read_folder(const std::string& dir, bool make, const std::vector<std::string>* only) {
    return read_folder(open_history_folder(dir, make), dir, only);
}

// A refused folder or one that cannot be opened blocks; an absent one gives empty contents that
// are not blocked.
FolderContents read_folder(HeldFolder folder, const std::string& dir, const std::vector<std::string>* only) {
    FolderContents out;
    out.path = dir;
    out.folder = std::move(folder);
    if (out.folder.refused || out.folder.error) {
        out.blocked = true;
        if (out.folder.error) {
            out.issues.push_back(*out.folder.error);
        }
        return out;
    }
    if (out.folder.absent) {
        return out;
    }
    const int fd = out.folder.fd.get();
    const std::string marker_path = join(dir, kMarkerName);
    // At most 64 bytes are read, and trailing newlines and spaces are trimmed, so "1\n" reads as
    // version 1. EINVAL, EFBIG or ELOOP (no regular file, too long, or a link) mark the marker
    // damaged without blocking; any other error except ENOENT blocks.
    if (std::optional<SmallFile> marker = read_small_at(fd, kMarkerName, 64)) {
        out.marker_file = OwnFile{kMarkerName, marker->identity, marker->bytes.size()};
        std::string_view text(marker->bytes);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.remove_suffix(1);
        }
        int version = 0;
        if (!parse_number(text, version)) {
            out.marker = Marker::damaged;
            out.issues.push_back(left_alone(marker_path, "damaged"));
        } else if (version > kLayoutVersion) {
            out.blocked = true;
            out.issues.push_back(left_alone(dir, "it holds past scans of a newer version of Plotmere"));
            return out;
        } else {
            out.marker = Marker::good;
        }
    } else if (errno == EINVAL || errno == EFBIG || errno == ELOOP) {
        out.marker = Marker::damaged;
        out.issues.push_back(left_alone(marker_path, kNotOurs));
    } else if (errno != ENOENT) {
        out.blocked = true;
        out.issues.push_back("Cannot read " + quoted(marker_path) + ": " + scan::os_error_text(errno));
        return out;
    }
    // With `only`, just those names are read, and a missing one is skipped quietly in
    // read_root_folder.
    if (only != nullptr) {
        for (const std::string& name : *only) {
            read_root_folder(fd, name, out);
        }
        return out;
    }
    std::optional<std::vector<std::string>> names = names_in(fd);
    if (!names) {
        out.blocked = true;
        out.issues.push_back("Cannot read " + quoted(dir) + ": " + scan::os_error_text(errno));
        return out;
    }
    std::sort(names->begin(), names->end());
    for (const std::string& name : *names) {
        // Every entry but the marker, plain files included, goes to read_root_folder, which
        // reports anything that is no folder as left alone.
        if (name != kMarkerName) {
            read_root_folder(fd, name, out);
        }
    }
    return out;
}

Descriptor reopen(const FolderContents& contents, const RootFolder& folder,
                  std::vector<std::string>& issues) {
    struct stat info {};
    // The subfolder must still open as a safe folder with the device and inode recorded when it
    // was read; otherwise one issue is pushed and an invalid descriptor is returned.
    Descriptor sub = open_subfolder(contents.folder.fd.get(), folder.name, info);
    if (!sub.valid() || unsafe_folder(info) || identity_of(info) != folder.identity) {
        issues.push_back(left_alone(folder.path, "it changed while in use"));
        return Descriptor();
    }
    return sub;
}

}  // namespace plotmere::history::detail
