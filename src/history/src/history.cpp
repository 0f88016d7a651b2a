/*
 * Saves a scan's tree as a compressed record in a subfolder of the history folder kept for its
 * root, lists and counts the records, and removes them all. Each public call first reads the
 * folder through read_folder into a FolderContents: the held folder, its marker, the recognised
 * root subfolders with their records, and the issues met. Later acts go through descriptors, and
 * each subfolder is reopened with reopen, so one that was swapped after it was read is left alone.
 * save_record writes a temporary, syncs it, renames it to a free record name, then reads the
 * folder again and prunes it.
 */
#include "plotmere/history/history.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <variant>

#include "history_folder.h"
#include "plotmere/scanfile/export_writer.h"

namespace plotmere::history {
namespace {

using detail::Descriptor;
using detail::join;
using detail::quoted;
using detail::RecordFile;
using detail::RootFolder;

// The most records one root may gain in one second before a save gives up.
constexpr std::uint32_t kMostPerSecond = 1000;
// How many fresh temporary names are tried while each one is already taken (EEXIST) before the
// save fails.
constexpr int kTemporaryAttempts = 100;

// ".scan-" and six letters or digits, different on every call.
std::string temporary_name() {
    // Counts calls across threads; each call's count is multiplied in below, so two calls that
    // fall back to the same clock reading still start from different seeds.
    static std::atomic<std::uint64_t> calls{0};
    std::uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
        seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    seed ^= calls.fetch_add(1) * 0x9e3779b97f4a7c15ULL;
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = ".scan-";
    // Base-62 digits of the seed, lowest first: a seed of 63 gives index 1 ('b'), then 63 / 62 = 1
    // gives 'b' again, then zeros give 'a', so ".scan-bbaaaa".
    for (int i = 0; i < 6; ++i) {
        name += letters[seed % (sizeof letters - 1)];
        seed /= sizeof letters - 1;
    }
    return name;
}

// The message for a removal that failed with `error` as returned by remove_file_at or
// remove_folder_at.
std::string removal_failure(const std::string& path, int error) {
    if (error == ESTALE) {  // the name leads elsewhere now than when it was read
        return "Left " + quoted(path) + " alone: it changed while in use";
    }
    return "Cannot remove " + quoted(path) + ": " + scan::os_error_text(error);
}

// A root's subfolder as opened for a save: its name in the history folder, its full path for
// messages, and the descriptor held on it.
struct OpenRoot {
    std::string name;
    std::string path;
    Descriptor fd;
};

// The subfolder of `root`, made when missing; the error's text otherwise.
std::variant<OpenRoot, std::string> root_folder(const detail::FolderContents& contents,
                                                const std::string& root) {
    const int dir = contents.folder.fd.get();
    // The candidate names are tried in order: the base name, then "-2" to "-9". The first one that
    // already holds this very root, is a known empty folder, or is missing is used. Names holding
    // another root, or anything not read as ours, are passed over.
    for (const std::string& name : detail::subfolder_names(root)) {
        const std::string path = join(contents.path, name);
        const auto known = std::find_if(contents.roots.begin(), contents.roots.end(),
                                        [&](const RootFolder& folder) { return folder.name == name; });
        if (known != contents.roots.end()) {
            if (known->root != root) {
                continue;  // another root whose name hashes alike
            }
            std::vector<std::string> issues;
            // reopen pushes exactly one issue when it fails, so the local list's first entry is
            // its message.
            Descriptor fd = detail::reopen(contents, *known, issues);
            if (!fd.valid()) {
                return issues.front();
            }
            return OpenRoot{name, path, std::move(fd)};
        }
        // An empty folder is one read_folder found with neither root file nor any entry; it is
        // reused as it is instead of being made.
        const bool empty = std::any_of(contents.empty_folders.begin(), contents.empty_folders.end(),
                                       [&](const detail::OwnFile& folder) { return folder.name == name; });
        struct stat info {};
        if (!empty && ::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            continue;  // something that is not ours: leave it
        }
        if (!empty && ::mkdirat(dir, name.c_str(), 0700) != 0) {
            return "cannot make " + quoted(path) + ": " + scan::os_error_text(errno);
        }
        // When the folder opened but is unsafe, errno says nothing, so EPERM's text is given.
        Descriptor fd = detail::open_subfolder(dir, name, info);
        if (!fd.valid() || detail::unsafe_folder(info)) {
            return "cannot open " + quoted(path) + ": " + scan::os_error_text(fd.valid() ? EPERM : errno);
        }
        if (const int error = detail::write_new_at(fd.get(), detail::kRootFileName, root)) {
            // The descriptor is closed before the folder is removed; AT_REMOVEDIR removes it only
            // when empty.
            fd.reset();
            ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
            return "cannot write " + quoted(join(path, detail::kRootFileName)) + ": " +
                   scan::os_error_text(error);
        }
        return OpenRoot{name, path, std::move(fd)};
    }
    // All nine candidate names are taken by other roots or by things left alone.
    return "no free folder for this root in " + quoted(contents.path);
}

// Removes a root's subfolder once it holds no records: temporaries left by interrupted saves,
// its root file, then the folder. A folder that also holds files that are not the history's
// stays as it is. `removed` gathers what went, when given.
void remove_root_folder(const detail::FolderContents& contents, const RootFolder& folder, Descriptor sub,
                        std::vector<std::string>* removed, std::vector<std::string>& issues) {
    if (folder.foreign || !sub.valid()) {
        return;
    }
    // A temporary that is already gone (ENOENT) is not reported. Any other failure keeps the root
    // file and the folder: without its root file, a folder that still holds entries would be read
    // as "not a folder of past scans" and never handled again.
    bool left = false;
    for (const detail::OwnFile& file : folder.temporaries) {
        const int error = detail::remove_file_at(sub.get(), file.name, file.identity);
        if (error == 0 && removed != nullptr) {
            removed->push_back(join(folder.path, file.name));
        } else if (error != 0 && error != ENOENT) {
            left = true;
            issues.push_back(removal_failure(join(folder.path, file.name), error));
        }
    }
    if (left) {
        return;
    }
    const std::string root_file = join(folder.path, detail::kRootFileName);
    // The root file goes only when it is still the file that was read; any failure here keeps the
    // folder.
    if (const int error =
            detail::remove_file_at(sub.get(), detail::kRootFileName, folder.root_file.identity)) {
        issues.push_back(removal_failure(root_file, error));
        return;
    }
    if (removed != nullptr) {
        removed->push_back(root_file);
    }
    sub.reset();
    if (const int error = detail::remove_folder_at(contents.folder.fd.get(), folder.name, folder.identity)) {
        issues.push_back(removal_failure(folder.path, error));
    } else if (removed != nullptr) {
        removed->push_back(folder.path);
    }
}

// The marker counts only when good; each root adds its own_bytes (root file and temporaries) and
// its records. Example: a 2-byte marker and one root with a 20-byte root file and records of 100
// and 300 bytes give 422. Empty folders and files left alone are not counted.
std::uint64_t folder_bytes(const detail::FolderContents& contents) {
    std::uint64_t total = contents.marker == detail::Marker::good ? contents.marker_file.bytes : 0;
    for (const RootFolder& folder : contents.roots) {
        total += folder.own_bytes;
        for (const RecordFile& record : folder.records) {
            total += record.bytes;
        }
    }
    return total;
}

// The order in which records stay: newest first, except that a record dated after `now` comes
// last. Its date cannot be true, and ranked by it such a record would outlive every other.
bool stays_before(const RecordFile& a, const RecordFile& b, std::int64_t now) {
    // Example with now = 1000: a dated 900 and b dated 1200 give a_future false and b_future true,
    // so a stays before b. When both lie on the same side of `now`, newer decides: the higher
    // timestamp first, then the higher sequence.
    const bool a_future = a.timestamp > now;
    const bool b_future = b.timestamp > now;
    if (a_future != b_future) {
        return b_future;
    }
    return detail::newer(a, b);
}

// `contents` is taken by value because its record lists are cut down as records go. First pass:
// only the root just saved into is trimmed to keep_per_root. Second pass: while the total exceeds
// max_bytes, the record ranked last across all roots goes, one at a time.
void prune(detail::FolderContents contents, const std::string& kept_folder, const std::string& kept_name,
           const SaveOptions& options, std::vector<std::string>& issues) {
    if (contents.blocked || !contents.folder.fd.valid()) {
        return;
    }
    const std::int64_t now = options.timestamp;
    const auto is_kept = [&](const RootFolder& folder, const RecordFile& record) {
        return folder.name == kept_folder && record.name == kept_name;
    };
    for (RootFolder& folder : contents.roots) {
        // After this sort, each root's back() is the record that goes first.
        std::stable_sort(folder.records.begin(), folder.records.end(),
                         [now](const RecordFile& a, const RecordFile& b) { return stays_before(a, b, now); });
    }
    // Per root: the first keep_per_root in that order stay, and the one just written.
    for (RootFolder& folder : contents.roots) {
        if (folder.name != kept_folder) {
            continue;
        }
        // A root that changed since it was read stops the whole prune, the size pass included.
        Descriptor sub = detail::reopen(contents, folder, issues);
        if (!sub.valid()) {
            return;
        }
        std::vector<RecordFile> kept;
        for (RecordFile& record : folder.records) {
            // The record just written is always kept and also counts toward the limit. With
            // keep_per_root 3 and the order A B C D E, where D was just written, A, B and C fill
            // the limit, D stays as well, and E goes. With keep_per_root 0, only D stays.
            if (is_kept(folder, record) || kept.size() < options.keep_per_root) {
                kept.push_back(std::move(record));
            } else if (const int error = detail::remove_file_at(sub.get(), record.name, record.identity);
                       error != 0 && error != ENOENT) {
                issues.push_back(removal_failure(record.path, error));
            }
        }
        folder.records = std::move(kept);
    }
    // A max_bytes of 0 means no limit on size.
    if (options.max_bytes == 0) {
        return;
    }
    std::uint64_t total = folder_bytes(contents);
    while (total > options.max_bytes) {
        RootFolder* oldest_folder = nullptr;
        for (RootFolder& folder : contents.roots) {
            // A root whose last record is the one just written offers no candidate. Otherwise its
            // last record replaces the current candidate when the candidate would stay before it,
            // so the record ranked last overall is chosen.
            if (!folder.records.empty() && !is_kept(folder, folder.records.back()) &&
                (oldest_folder == nullptr ||
                 stays_before(oldest_folder->records.back(), folder.records.back(), now))) {
                oldest_folder = &folder;
            }
        }
        if (oldest_folder == nullptr) {
            break;  // only the record just written is left
        }
        const RecordFile oldest = oldest_folder->records.back();
        oldest_folder->records.pop_back();
        // min keeps the unsigned total from wrapping below zero.
        total -= std::min(total, oldest.bytes);
        Descriptor sub = detail::reopen(contents, *oldest_folder, issues);
        if (!sub.valid()) {
            // The records of a root that changed are no longer candidates; the loop goes on with
            // the other roots.
            oldest_folder->records.clear();  // not to be tried again
            continue;
        }
        if (const int error = detail::remove_file_at(sub.get(), oldest.name, oldest.identity);
            error != 0 && error != ENOENT) {
            issues.push_back(removal_failure(oldest.path, error));
        }
        // A root left without records has its folder removed as well, except the root just saved
        // into. remove_root_folder does nothing for a foreign folder.
        if (oldest_folder->records.empty() && oldest_folder->name != kept_folder) {
            total -= std::min(total, oldest_folder->own_bytes);
            remove_root_folder(contents, *oldest_folder, std::move(sub), nullptr, issues);
        }
    }
}

}  // namespace

SaveOutcome save_record(const std::string& dir, scan::Node root, const SaveOptions& options,
                        const scan::ScanControl& control) {
    SaveOutcome out;
    const std::string root_path(root.name());
    const std::vector<std::string> names = detail::subfolder_names(root_path);
    // With make the folder is created when missing. Only the candidate subfolders of this root are
    // read.
    detail::FolderContents contents = detail::read_folder(dir, true, &names);
    if (contents.folder.refused) {
        out.error = *contents.folder.refused;
        return out;
    }
    if (contents.blocked || !contents.folder.fd.valid()) {
        out.error = contents.issues.empty() ? std::string("the history folder cannot be used")
                                            : contents.issues.front();
        return out;
    }
    const int dir_fd = contents.folder.fd.get();
    // The marker holds the layout version and a newline. EEXIST means it is already there, so that
    // is not a failure. A damaged marker is left as it is.
    if (contents.marker == detail::Marker::none) {
        const std::string marker = std::to_string(detail::kLayoutVersion) + "\n";
        const int error = detail::write_new_at(dir_fd, detail::kMarkerName, marker);
        if (error != 0 && error != EEXIST) {
            out.error =
                "cannot write " + quoted(join(dir, detail::kMarkerName)) + ": " + scan::os_error_text(error);
            return out;
        }
    }
    std::variant<OpenRoot, std::string> opened = root_folder(contents, root_path);
    if (opened.index() == 1) {
        out.error = std::get<1>(opened);
        return out;
    }
    OpenRoot& folder = std::get<0>(opened);

    // A private temporary file in the root's folder, renamed to an unused record name once
    // complete; no other save or reader ever sees a partial record.
    std::string temporary;
    Descriptor fd;
    // Only EEXIST leads to another name. O_EXCL with O_NOFOLLOW makes a new file and never opens
    // one through a link. When every attempt is taken, errno is still EEXIST for the message.
    for (int attempt = 0; attempt < kTemporaryAttempts && !fd.valid(); ++attempt) {
        temporary = temporary_name();
        fd.reset(::openat(folder.fd.get(), temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid() && errno != EEXIST) {
            break;
        }
    }
    if (!fd.valid()) {
        out.error = "cannot write in " + quoted(folder.path) + ": " + scan::os_error_text(errno);
        return out;
    }
    scanfile::ExportOptions export_options;
    // Compressed, so the record begins as a zstd frame; read_root_entry calls a record that does
    // not "damaged".
    export_options.zstd = true;
    export_options.progver = options.progver;
    export_options.timestamp = options.timestamp;
    std::optional<std::string> error = scanfile::write_export(fd.get(), root, export_options, control);
    // The content is synced before the file takes a record name.
    if (!error && ::fsync(fd.get()) != 0) {
        error = scan::os_error_text(errno);
    }
    // An error from closing is reported only when nothing failed before it.
    if (const int closed = fd.close(); closed != 0 && !error) {
        error = scan::os_error_text(closed);
    }
    std::string target;
    // Sequences count up from 1; RENAME_NOREPLACE fails with EEXIST on a taken name. Example: at
    // timestamp 50 with "scan-50-1.zst" present, the file becomes "scan-50-2.zst". Any other errno
    // ends the loop with that error.
    for (std::uint32_t sequence = 1; !error; ++sequence) {
        if (sequence > kMostPerSecond) {
            error = std::string("too many records of this second");
            break;
        }
        target = detail::record_name(options.timestamp, sequence);
        if (::renameat2(folder.fd.get(), temporary.c_str(), folder.fd.get(), target.c_str(),
                        RENAME_NOREPLACE) == 0) {
            break;
        }
        if (errno != EEXIST) {
            error = scan::os_error_text(errno);
        }
    }
    if (error) {
        ::unlinkat(folder.fd.get(), temporary.c_str(), 0);
        out.error = *error;
        return out;
    }
    out.path = join(folder.path, target);
    // The root's subfolder is closed; prune reopens it through reopen, which checks it is still
    // the same folder.
    folder.fd.reset();
    // Pruning reads the whole folder again, through the descriptor already held on it.
    detail::HeldFolder held;
    // A duplicate, because the new HeldFolder owns its descriptor while `contents` still owns
    // dir_fd. If it cannot be made, the record is still saved, and only the pruning is reported.
    held.fd.reset(::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0));
    if (!held.fd.valid()) {
        out.issues.push_back("Cannot prune " + quoted(dir) + ": " + scan::os_error_text(errno));
        return out;
    }
    // Every subfolder is read this time, so the size limit spans all roots.
    prune(detail::read_folder(std::move(held), dir), folder.name, target, options, out.issues);
    return out;
}

Listing list_records(const std::string& dir, const std::string& root) {
    Listing out;
    const std::vector<std::string> names = detail::subfolder_names(root);
    // Without make a missing folder is not created; it simply yields no records.
    detail::FolderContents contents = detail::read_folder(dir, false, &names);
    out.refused = std::move(contents.folder.refused);
    out.issues = std::move(contents.issues);
    for (const RootFolder& folder : contents.roots) {
        if (folder.root != root) {
            continue;  // a root whose name hashes alike: never mixed in
        }
        for (const RecordFile& record : folder.records) {
            out.records.push_back(Record{record.path, record.timestamp, folder.root, record.bytes});
        }
    }
    // Newest first; the stable sort keeps records of the same timestamp in the order newer gave
    // them, the higher sequence first.
    std::stable_sort(out.records.begin(), out.records.end(),
                     [](const Record& a, const Record& b) { return a.timestamp > b.timestamp; });
    return out;
}

Usage usage(const std::string& dir) {
    Usage out;
    detail::FolderContents contents = detail::read_folder(dir, false);
    out.refused = std::move(contents.folder.refused);
    out.issues = std::move(contents.issues);
    // The roots count only recognised root subfolders, not empty ones or ones left alone.
    out.bytes = folder_bytes(contents);
    out.roots = contents.roots.size();
    for (const RootFolder& folder : contents.roots) {
        out.records += folder.records.size();
    }
    return out;
}

Forgotten forget(const std::string& dir) {
    Forgotten out;
    detail::FolderContents contents = detail::read_folder(dir, false);
    out.refused = std::move(contents.folder.refused);
    out.issues = std::move(contents.issues);
    if (contents.blocked || !contents.folder.fd.valid()) {
        return out;
    }
    // Each root's records go first. Its folder goes only when no record failed to go; records
    // already gone count as gone.
    for (const RootFolder& folder : contents.roots) {
        Descriptor sub = detail::reopen(contents, folder, out.issues);
        if (!sub.valid()) {
            continue;
        }
        bool left = false;
        for (const RecordFile& record : folder.records) {
            const int error = detail::remove_file_at(sub.get(), record.name, record.identity);
            if (error == 0) {
                out.removed += 1;
                out.removed_files.push_back(record.path);
            } else if (error != ENOENT) {
                left = true;
                out.issues.push_back(removal_failure(record.path, error));
            }
        }
        if (!left) {
            remove_root_folder(contents, folder, std::move(sub), &out.removed_files, out.issues);
        }
    }
    for (const detail::OwnFile& folder : contents.empty_folders) {
        if (const int error =
                detail::remove_folder_at(contents.folder.fd.get(), folder.name, folder.identity)) {
            if (error != ENOENT) {
                out.issues.push_back(removal_failure(join(dir, folder.name), error));
            }
        } else {
            out.removed_files.push_back(join(dir, folder.name));
        }
    }
    // The marker goes with the last subfolder: while one stays, what it holds is still read by
    // this layout.
    const int dir_fd = contents.folder.fd.get();
    bool subfolder_left = false;
    // Any folder still present keeps the marker. A listing that cannot be read counts as one left.
    if (const std::optional<std::vector<std::string>> names = detail::names_in(dir_fd)) {
        for (const std::string& name : *names) {
            struct stat info {};
            subfolder_left =
                subfolder_left ||
                (::fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode));
        }
    } else {
        subfolder_left = true;
    }
    // A damaged marker is never removed.
    if (contents.marker == detail::Marker::good && !subfolder_left) {
        const std::string marker = join(dir, detail::kMarkerName);
        if (const int error =
                detail::remove_file_at(dir_fd, detail::kMarkerName, contents.marker_file.identity)) {
            if (error != ENOENT) {
                out.issues.push_back(removal_failure(marker, error));
            }
        } else {
            out.removed_files.push_back(marker);
        }
    }
    return out;
}

}  // namespace plotmere::history
