#include "folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "plotmere/scan/scan.h"
#include "plotmere/scan/unique_fd.h"

namespace plotmere::scan {
namespace {

// Twice what the C library's directory stream uses: a folder of a few thousand entries takes one
// call. Larger buffers save a few calls on huge folders only, and each page of them costs a
// first-touch fault per worker thread.
constexpr std::size_t kDentsBuffer = 64 * 1024;
// Beyond the buffer, so the eight-byte read of the last record's name stays inside it.
constexpr std::size_t kDentsSlack = 8;
// From this many entries a listing is sorted by radix (FolderListing::sort_entries()).
constexpr std::size_t kRadixSortFrom = 256;
constexpr off_t kIgnoreFileLimit = 16 * 1024 * 1024;

char* dents_buffer() {
    // One per worker thread: a listing finishes before its thread starts another one. Left
    // uninitialised: the kernel writes what is read, and untouched pages cost nothing.
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer) {
        buffer = std::make_unique_for_overwrite<char[]>(kDentsBuffer + kDentsSlack);
    }
    return buffer.get();
}

// The name's first eight bytes as a big-endian number, zero-padded: names hold no NUL byte, so
// the keys of two names compare as the names' first eight bytes do in byte order. Reads eight
// bytes at `name` whatever its length; the bytes past the name are masked off.
std::uint64_t sort_key(const char* name, std::size_t length) {
    std::uint64_t key = 0;
    std::memcpy(&key, name, sizeof key);
    if constexpr (std::endian::native == std::endian::little) {
        key = __builtin_bswap64(key);
    }
    return length >= sizeof key ? key : key & ~(~std::uint64_t{0} >> (8 * length));
}

bool is_dot_or_dotdot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

bool read_ignore_file(int dir_fd, const char* name, std::optional<IgnoreRules>& rules, ListingError& error) {
    UniqueFd fd(::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        const int err = errno;
        if (err == ENOENT) {
            return true;
        }
        error = {err, std::string("cannot read ignore file '") + name + "': " + os_error_text(err)};
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        const int err = errno;
        error = {err, std::string("cannot read ignore file '") + name + "': " + os_error_text(err)};
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > kIgnoreFileLimit) {
        error = {0,
                 std::string("cannot read ignore file '") + name + "': not a regular file of at most 16 MiB"};
        return false;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            error = {err, std::string("cannot read ignore file '") + name + "': " + os_error_text(err)};
            return false;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    rules = IgnoreRules::parse(text);
    return true;
}

bool FolderListing::read(int fd, const ScanControl& control, IgnoreFilter filter,
                         std::string_view folder_name, const IgnoreScope* parent_scope, IgnoreScope& scope) {
    clear_entries();
    errors_.clear();
    char* buffer = dents_buffer();
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, kDentsBuffer);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR)
                continue;
            errors_.push_back({err, "cannot list folder: " + os_error_text(err)});
            break;
        }
        if (n == 0)
            break;
        // Room for every record of this call (each is at least 24 bytes), grown geometrically:
        // no copy of the list while it is read, and capacity never written costs nothing.
        const std::size_t most = entries_.size() + static_cast<std::size_t>(n) / 24;
        if (most > entries_.capacity()) {
            entries_.reserve(std::max(most, 2 * entries_.capacity()));
            offsets_.reserve(entries_.capacity());
        }
        if (names_.size() + static_cast<std::size_t>(n) > names_.capacity()) {
            names_.reserve(std::max(names_.size() + static_cast<std::size_t>(n), 2 * names_.capacity()));
        }
        for (ssize_t pos = 0; pos < n;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer + pos);
            pos += d->d_reclen;
            if (control.is_cancelled()) {
                clear_entries();
                return false;
            }
            if (is_dot_or_dotdot(d->d_name))
                continue;
            const std::size_t length = std::strlen(d->d_name);
            entries_.push_back({sort_key(d->d_name, length), static_cast<std::uint32_t>(offsets_.size()),
                                static_cast<std::uint16_t>(length), d->d_type, false});
            offsets_.push_back(static_cast<std::uint32_t>(names_.size()));
            names_.append(d->d_name, length + 1);
        }
    }
    if (filter != IgnoreFilter::Off) {
        apply_ignore_files(fd, filter, folder_name, parent_scope, scope);
    }
    sort_entries();
    sorted_at_.resize(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        sorted_at_[entries_[i].listed] = static_cast<std::uint32_t>(i);
    }
    return true;
}

void FolderListing::clear_entries() {
    names_.clear();
    offsets_.clear();
    entries_.clear();
    sorted_at_.clear();
}

// Byte order of the names; the keys settle nearly every comparison without reading the names.
// A large folder is sorted by its keys one byte at a time, least significant first, skipping
// the bytes every key shares; then each run of equal keys is sorted by the rest of its names.
// Sorting 20,000 names takes about half as long this way (1.2 ms against 2.1), most of all
// where many share their first eight bytes ("Item 123" for a hundred of them). From 256 names
// on it was the faster way in the folders of /usr and of the million-entry benchmark tree
// (a quarter faster at 256 to 1,023 names); below 128 the comparison sort is, by up to three
// times, and in between it depends on the names.
void FolderListing::sort_entries() {
    const char* base = names_.data();
    const std::uint32_t* offsets = offsets_.data();
    const auto by_name = [base, offsets](const Entry& a, const Entry& b) {
        if (a.key != b.key) {
            return a.key < b.key;
        }
        return std::string_view(base + offsets[a.listed], a.length) <
               std::string_view(base + offsets[b.listed], b.length);
    };
    const std::size_t count = entries_.size();
    if (count < kRadixSortFrom) {
        std::sort(entries_.begin(), entries_.end(), by_name);
        return;
    }
    constexpr unsigned kKeyBytes = sizeof(Entry::key);
    const auto byte_of = [](const Entry& e, unsigned b) {
        return static_cast<unsigned>(e.key >> (8 * b)) & 0xFF;
    };
    std::array<std::array<std::uint32_t, 256>, kKeyBytes> starts{};
    for (const Entry& e : entries_) {
        for (unsigned b = 0; b < kKeyBytes; ++b) {
            ++starts[b][byte_of(e, b)];
        }
    }
    const auto scratch = std::make_unique_for_overwrite<Entry[]>(count);
    Entry* from = entries_.data();
    Entry* to = scratch.get();
    for (unsigned b = 0; b < kKeyBytes; ++b) {
        std::array<std::uint32_t, 256>& start = starts[b];
        if (start[byte_of(from[0], b)] == count) {
            continue;
        }
        std::uint32_t at = 0;
        for (std::uint32_t& bucket : start) {
            at += std::exchange(bucket, at);
        }
        for (std::size_t i = 0; i < count; ++i) {
            to[start[byte_of(from[i], b)]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != entries_.data()) {
        std::copy(from, from + count, entries_.data());
    }
    for (auto run = entries_.begin(); run != entries_.end();) {
        const auto end =
            std::find_if(run + 1, entries_.end(), [&](const Entry& e) { return e.key != run->key; });
        if (end - run > 1) {
            std::sort(run, end, by_name);
        }
        run = end;
    }
}

void FolderListing::apply_ignore_files(int fd, IgnoreFilter filter, std::string_view folder_name,
                                       const IgnoreScope* parent_scope, IgnoreScope& scope) {
    bool has_ignore = false, has_gitignore = false;
    scope.name.assign(folder_name);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string_view n = name(i);
        has_ignore |= n == ".ignore";
        has_gitignore |= n == ".gitignore";
        scope.has_git |= n == ".git";
    }
    ListingError error;
    if (has_ignore && !read_ignore_file(fd, ".ignore", scope.dot_ignore, error)) {
        errors_.push_back(std::move(error));
    }
    const bool in_git = scope.has_git || (parent_scope && parent_scope->in_git);
    if (in_git && has_gitignore && !read_ignore_file(fd, ".gitignore", scope.git_ignore, error)) {
        errors_.push_back(std::move(error));
    }
    scope.attach(parent_scope);
    if (!scope.any_rules) {
        return;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        bool is_dir = e.type == DT_DIR;
        if (e.type == DT_UNKNOWN) {
            struct stat st {};
            is_dir = ::fstatat(fd, c_name(i), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        e.ignored = scope.ignores(name(i), is_dir);
    }
    if (filter == IgnoreFilter::Skip) {
        std::erase_if(entries_, [](const Entry& e) { return e.ignored; });
        // Listing places without gaps again. Still in listing order, so entry k's place is k or
        // later, and the names' offsets move down in place.
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            offsets_[k] = offsets_[entries_[k].listed];
            entries_[k].listed = static_cast<std::uint32_t>(k);
        }
        offsets_.resize(entries_.size());
    }
}

}  // namespace plotmere::scan
