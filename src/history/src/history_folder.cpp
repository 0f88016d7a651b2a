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
constexpr std::size_t kReadableLength = 40;
constexpr std::uint32_t kZstdMagic = 0xFD2FB528;  // little-endian, the frame's first four bytes

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// The whole content of a small regular file, not following a final link; nothing with errno
// set when it cannot be read or is no regular file.
std::optional<std::string> read_small_file(const std::string& path, std::size_t most) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > most) {
        ::close(fd);
        errno = EINVAL;
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    int error = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            error = got < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return text;
}

bool starts_as_zstd(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    unsigned char head[4] = {};
    const bool whole = ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
    ::close(fd);
    const std::uint32_t magic =
        static_cast<std::uint32_t>(head[0]) | static_cast<std::uint32_t>(head[1]) << 8 |
        static_cast<std::uint32_t>(head[2]) << 16 | static_cast<std::uint32_t>(head[3]) << 24;
    return whole && magic == kZstdMagic;
}

template <class Number>
bool parse_number(std::string_view text, Number& value) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

// The timestamp and sequence a record's name holds.
std::optional<RecordFile> parse_record_name(std::string_view name) {
    const std::string_view prefix(kRecordPrefix), suffix(kRecordSuffix);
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

void read_root_folder(const std::string& path, FolderContents& out) {
    RootFolder folder;
    folder.path = path;
    const std::string root_file = join(path, kRootFileName);
    std::optional<std::string> root = read_small_file(root_file, 1 << 20);
    if (!root) {
        out.issues.push_back("Skipped " + quoted(path) + ": not a folder of past scans");
        return;
    }
    folder.root = std::move(*root);
    folder.own_bytes = folder.root.size();
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) {
        out.issues.push_back("Cannot read " + quoted(path) + ": " + scan::os_error_text(errno));
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == ".." || name == kRootFileName) {
            continue;
        }
        const std::string file = join(path, name);
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0) {
            continue;  // gone meanwhile
        }
        if (!S_ISREG(info.st_mode)) {
            folder.foreign = true;
            out.issues.push_back("Skipped " + quoted(file) + ": not made by the history of past scans");
            continue;
        }
        if (name.substr(0, std::strlen(kTemporaryPrefix)) == kTemporaryPrefix) {
            folder.temporaries.push_back(file);
            folder.own_bytes += static_cast<std::uint64_t>(info.st_size);
            continue;
        }
        std::optional<RecordFile> record = parse_record_name(name);
        if (!record) {
            folder.foreign = true;
            out.issues.push_back("Skipped " + quoted(file) + ": not made by the history of past scans");
            continue;
        }
        record->path = file;
        record->bytes = static_cast<std::uint64_t>(info.st_size);
        record->damaged = !starts_as_zstd(file);
        folder.records.push_back(std::move(*record));
    }
    std::sort(folder.records.begin(), folder.records.end(), newer);
    out.roots.push_back(std::move(folder));
}

}  // namespace

bool newer(const RecordFile& a, const RecordFile& b) {
    return a.timestamp != b.timestamp ? a.timestamp > b.timestamp : a.sequence > b.sequence;
}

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
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(root)));
    const std::string base = readable + "-" + hash;
    std::vector<std::string> names{base};
    for (int k = 2; k <= 9; ++k) {
        names.push_back(base + "-" + std::to_string(k));
    }
    return names;
}

FolderContents read_folder(const std::string& dir, const std::vector<std::string>* only) {
    FolderContents out;
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            out.blocked = true;
            out.issues.push_back("Cannot read " + quoted(dir) + ": " + scan::os_error_text(errno));
        }
        return out;
    }
    if (!S_ISDIR(info.st_mode)) {
        out.blocked = true;
        out.issues.push_back("Left " + quoted(dir) + " alone: it is not a folder");
        return out;
    }
    out.exists = true;
    const std::string marker_path = join(dir, kMarkerName);
    errno = 0;
    if (const std::optional<std::string> marker = read_small_file(marker_path, 64)) {
        out.has_marker = true;
        out.marker_bytes = marker->size();
        std::string_view text(*marker);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.remove_suffix(1);
        }
        int version = 0;
        if (!parse_number(text, version)) {
            out.issues.push_back("Skipped " + quoted(marker_path) + ": damaged");
        } else if (version > kLayoutVersion) {
            out.blocked = true;
            out.issues.push_back("Left " + quoted(dir) +
                                 " alone: it holds past scans of a newer version of Plotmere");
            return out;
        }
    } else if (errno != ENOENT) {
        out.blocked = true;
        out.issues.push_back("Cannot read " + quoted(marker_path) + ": " + scan::os_error_text(errno));
        return out;
    }
    if (only != nullptr) {
        for (const std::string& name : *only) {
            const std::string path = join(dir, name);
            if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                read_root_folder(path, out);
            }
        }
        return out;
    }
    const std::unique_ptr<DIR, DirCloser> listing(::opendir(dir.c_str()));
    if (!listing) {
        out.blocked = true;
        out.issues.push_back("Cannot read " + quoted(dir) + ": " + scan::os_error_text(errno));
        return out;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != ".." && name != kMarkerName) {
            names.emplace_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = join(dir, name);
        if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            read_root_folder(path, out);
        } else {
            out.issues.push_back("Skipped " + quoted(path) + ": not made by the history of past scans");
        }
    }
    return out;
}

}  // namespace plotmere::history::detail
