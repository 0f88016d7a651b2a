#include "plotmere/history/history.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "history_folder.h"
#include "plotmere/scanfile/export_writer.h"

namespace plotmere::history {
namespace {

using detail::join;
using detail::quoted;
using detail::RecordFile;
using detail::RootFolder;

// The most records one root may gain in one second before a save gives up.
constexpr std::uint32_t kMostPerSecond = 1000;

// Makes `path` and any missing parent a private folder unless it is a folder already; the
// error's text, or nothing.
std::optional<std::string> make_folders(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) {
        return std::nullopt;
    }
    int error = errno;
    if (error == ENOENT) {
        const std::size_t slash = path.find_last_not_of('/', path.rfind('/'));
        if (slash != std::string::npos && path.rfind('/') != std::string::npos) {
            if (std::optional<std::string> parent = make_folders(path.substr(0, slash + 1))) {
                return parent;
            }
            if (::mkdir(path.c_str(), 0700) == 0) {
                return std::nullopt;
            }
            error = errno;
        }
    }
    struct stat info {};
    if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return quoted(path) + ": " + scan::os_error_text(error == EEXIST ? ENOTDIR : error);
}

// Writes `bytes` as the new file `path` (mode 0600), failing when it exists.
std::optional<std::string> write_new_file(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return quoted(path) + ": " + scan::os_error_text(errno);
    }
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        return quoted(path) + ": " + scan::os_error_text(written ? errno : error);
    }
    return std::nullopt;
}

// The subfolder of `root` in `dir`, made when missing; the error's text otherwise.
std::variant<std::string, std::string> root_folder(const std::string& dir, const std::string& root,
                                                   const detail::FolderContents& contents) {
    for (const std::string& name : detail::subfolder_names(root)) {
        const std::string path = join(dir, name);
        const auto known = std::find_if(contents.roots.begin(), contents.roots.end(),
                                        [&](const RootFolder& folder) { return folder.path == path; });
        if (known != contents.roots.end()) {
            if (known->root == root) {
                return std::variant<std::string, std::string>(std::in_place_index<0>, path);
            }
            continue;  // another root whose name hashes alike
        }
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0) {
            continue;  // something that is not ours: leave it
        }
        if (::mkdir(path.c_str(), 0700) != 0) {
            return std::variant<std::string, std::string>(std::in_place_index<1>,
                                                          quoted(path) + ": " + scan::os_error_text(errno));
        }
        if (std::optional<std::string> error = write_new_file(join(path, detail::kRootFileName), root)) {
            ::rmdir(path.c_str());
            return std::variant<std::string, std::string>(std::in_place_index<1>, *error);
        }
        return std::variant<std::string, std::string>(std::in_place_index<0>, path);
    }
    return std::variant<std::string, std::string>(std::in_place_index<1>,
                                                  "no free folder for this root in " + quoted(dir));
}

void remove_file(const std::string& path, std::vector<std::string>& issues) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        issues.push_back("Cannot remove " + quoted(path) + ": " + scan::os_error_text(errno));
    }
}

// Removes a root's subfolder once it holds no records: temporaries left by interrupted saves,
// its root file, then the folder. A folder that also holds files the history did not make
// stays as it is.
void remove_root_folder(const RootFolder& folder, std::vector<std::string>& issues) {
    if (folder.foreign) {
        return;
    }
    for (const std::string& temporary : folder.temporaries) {
        remove_file(temporary, issues);
    }
    remove_file(join(folder.path, detail::kRootFileName), issues);
    if (::rmdir(folder.path.c_str()) != 0 && errno != ENOENT) {
        issues.push_back("Cannot remove " + quoted(folder.path) + ": " + scan::os_error_text(errno));
    }
}

std::uint64_t folder_bytes(const detail::FolderContents& contents) {
    std::uint64_t total = contents.marker_bytes;
    for (const RootFolder& folder : contents.roots) {
        total += folder.own_bytes;
        for (const RecordFile& record : folder.records) {
            total += record.bytes;
        }
    }
    return total;
}

void prune(const std::string& dir, const std::string& kept_path, const std::string& kept_folder,
           const SaveOptions& options, std::vector<std::string>& issues) {
    detail::FolderContents contents = detail::read_folder(dir);
    if (contents.blocked) {
        return;
    }
    // Per root: the newest keep_per_root stay (the one just written among them).
    for (RootFolder& folder : contents.roots) {
        if (folder.path != kept_folder) {
            continue;
        }
        std::vector<RecordFile> kept;  // newest first, as read
        for (RecordFile& record : folder.records) {
            if (record.path == kept_path || kept.size() < options.keep_per_root) {
                kept.push_back(std::move(record));
            } else {
                remove_file(record.path, issues);
            }
        }
        folder.records = std::move(kept);
    }
    if (options.max_bytes == 0) {
        return;
    }
    std::uint64_t total = folder_bytes(contents);
    while (total > options.max_bytes) {
        RootFolder* oldest_folder = nullptr;
        for (RootFolder& folder : contents.roots) {
            if (!folder.records.empty() && folder.records.back().path != kept_path &&
                (oldest_folder == nullptr ||
                 detail::newer(oldest_folder->records.back(), folder.records.back()))) {
                oldest_folder = &folder;
            }
        }
        if (oldest_folder == nullptr) {
            break;  // only the record just written is left
        }
        const RecordFile oldest = oldest_folder->records.back();
        oldest_folder->records.pop_back();
        remove_file(oldest.path, issues);
        total -= oldest.bytes;
        if (oldest_folder->records.empty() && oldest_folder->path != kept_folder) {
            remove_root_folder(*oldest_folder, issues);
            total -= oldest_folder->own_bytes;
        }
    }
}

}  // namespace

SaveOutcome save_record(const std::string& dir, scan::Node root, const SaveOptions& options,
                        const scan::ScanControl& control) {
    SaveOutcome out;
    const std::string root_path(root.name());
    if (std::optional<std::string> error = make_folders(dir)) {
        out.error = "cannot make the history folder " + *error;
        return out;
    }
    const std::vector<std::string> names = detail::subfolder_names(root_path);
    detail::FolderContents contents = detail::read_folder(dir, &names);
    if (contents.blocked) {
        out.error = contents.issues.empty() ? std::string("the history folder cannot be used")
                                            : contents.issues.front();
        return out;
    }
    if (!contents.has_marker) {
        const std::string marker = std::to_string(detail::kLayoutVersion) + "\n";
        if (std::optional<std::string> error = write_new_file(join(dir, detail::kMarkerName), marker)) {
            if (errno != EEXIST) {
                out.error = "cannot write " + *error;
                return out;
            }
        }
    }
    std::variant<std::string, std::string> folder = root_folder(dir, root_path, contents);
    if (folder.index() == 1) {
        out.error = "cannot make " + std::get<1>(folder);
        return out;
    }
    const std::string& folder_path = std::get<0>(folder);

    // A private temporary file in the root's folder, renamed to an unused record name once
    // complete; no other save or reader ever sees a partial record.
    std::string temporary = join(folder_path, ".scan-XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        out.error = "cannot write in " + quoted(folder_path) + ": " + scan::os_error_text(errno);
        return out;
    }
    scanfile::ExportOptions export_options;
    export_options.zstd = true;
    export_options.progver = options.progver;
    export_options.timestamp = options.timestamp;
    std::optional<std::string> error = scanfile::write_export(fd, root, export_options, control);
    if (!error && ::fsync(fd) != 0) {
        error = scan::os_error_text(errno);
    }
    if (::close(fd) != 0 && !error) {
        error = scan::os_error_text(errno);
    }
    std::string target;
    for (std::uint32_t sequence = 1; !error; ++sequence) {
        if (sequence > kMostPerSecond) {
            error = std::string("too many records of this second");
            break;
        }
        target = join(folder_path, detail::record_name(options.timestamp, sequence));
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            break;
        }
        if (errno != EEXIST) {
            error = scan::os_error_text(errno);
        }
    }
    if (error) {
        ::unlink(temporary.c_str());
        out.error = *error;
        return out;
    }
    out.path = target;
    prune(dir, target, folder_path, options, out.issues);
    return out;
}

Listing list_records(const std::string& dir, const std::string& root) {
    Listing out;
    const std::vector<std::string> names = detail::subfolder_names(root);
    detail::FolderContents contents = detail::read_folder(dir, &names);
    out.issues = std::move(contents.issues);
    for (const RootFolder& folder : contents.roots) {
        if (folder.root != root) {
            continue;  // a root whose name hashes alike: never mixed in
        }
        for (const RecordFile& record : folder.records) {
            if (record.damaged) {
                out.issues.push_back("Skipped " + quoted(record.path) + ": damaged");
                continue;
            }
            out.records.push_back(Record{record.path, record.timestamp, folder.root, record.bytes});
        }
    }
    std::stable_sort(out.records.begin(), out.records.end(),
                     [](const Record& a, const Record& b) { return a.timestamp > b.timestamp; });
    return out;
}

Usage usage(const std::string& dir) {
    Usage out;
    detail::FolderContents contents = detail::read_folder(dir);
    out.issues = std::move(contents.issues);
    out.bytes = folder_bytes(contents);
    out.roots = contents.roots.size();
    for (const RootFolder& folder : contents.roots) {
        out.records += folder.records.size();
    }
    return out;
}

Forgotten forget(const std::string& dir) {
    Forgotten out;
    detail::FolderContents contents = detail::read_folder(dir);
    out.issues = std::move(contents.issues);
    if (contents.blocked) {
        return out;
    }
    for (const RootFolder& folder : contents.roots) {
        for (const RecordFile& record : folder.records) {
            if (::unlink(record.path.c_str()) == 0) {
                out.removed += 1;
            } else if (errno != ENOENT) {
                out.issues.push_back("Cannot remove " + quoted(record.path) + ": " +
                                     scan::os_error_text(errno));
            }
        }
        remove_root_folder(folder, out.issues);
    }
    if (contents.has_marker) {
        remove_file(join(dir, detail::kMarkerName), out.issues);
    }
    return out;
}

}  // namespace plotmere::history
