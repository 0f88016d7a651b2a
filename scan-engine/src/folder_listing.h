#pragma once
// The depth-1 lister: reads the entries of one open folder with getdents64, optionally
// applies the ignore files, and sorts the names in byte order (the path order of siblings).

#include <dirent.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ignore_scope.h"

namespace plotmere::scan {

class ScanControl;

enum class IgnoreFilter : std::uint8_t {
    Off,   // no ignore file of any kind is read
    Skip,  // entries the ignore files drop are not listed
    Mark,  // every entry is listed; the ones the ignore files drop are marked
};

// A problem met while listing; the listing goes on with the entries it can still read.
struct ListingError {
    int error = 0;  // errno, or 0 when the problem carries none
    std::string message;
};

class FolderListing {
public:
    std::size_t size() const { return entries_.size(); }
    // NUL-terminated, valid while the listing lives: ready for the *at() calls.
    const char* c_name(std::size_t i) const { return names_.data() + offsets_[entries_[i].listed]; }
    std::string_view name(std::size_t i) const { return {c_name(i), entries_[i].length}; }
    bool ignored(std::size_t i) const { return entries_[i].ignored; }
    // Whether the listing itself says the entry is a folder (its d_type).
    bool listed_folder(std::size_t i) const { return entries_[i].type == DT_DIR; }
    // The index of the entry the kernel listed `r`-th. That is the order in which a walk that
    // does not sort (this scanner's own, scan after scan) first met the entries and the kernel
    // cached them, and measuring in it takes the kernel less time than name order does.
    std::size_t in_listing_order(std::size_t r) const { return sorted_at_[r]; }
    bool complete() const { return errors_.empty(); }
    const std::vector<ListingError>& errors() const { return errors_; }

    // Reads folder `fd` (whose name inside its parent is `folder_name`). With a filter, `scope`
    // receives the folder's ignore files linked below `parent_scope`. Returns false, with the
    // entries dropped, when the control is cancelled.
    bool read(int fd, const ScanControl& control, IgnoreFilter filter, std::string_view folder_name,
              const IgnoreScope* parent_scope, IgnoreScope& scope);

private:
    // 16 bytes (24 with its place in offsets_ and sorted_at_): a folder of a million entries
    // holds this list while its entries are measured.
    struct Entry {
        std::uint64_t key;     // the name's first eight bytes, big-endian, zero-padded: sorts as they do
        std::uint32_t listed;  // its place in the kernel's listing, which offsets_ is kept in
        std::uint16_t length;  // a directory record is at most 65535 bytes long, its name shorter
        unsigned char type;    // d_type
        bool ignored;
    };
    static_assert(sizeof(Entry) == 16);
    void clear_entries();  // the names and every list of them, keeping their memory
    void sort_entries();
    void apply_ignore_files(int fd, IgnoreFilter filter, std::string_view folder_name,
                            const IgnoreScope* parent_scope, IgnoreScope& scope);
    std::string names_;
    std::vector<std::uint32_t> offsets_;    // each name's start in names_, in listing order
    std::vector<Entry> entries_;            // in byte order of the names once read
    std::vector<std::uint32_t> sorted_at_;  // listing place to index in entries_
    std::vector<ListingError> errors_;
};

// Reads one ignore file from folder `dir_fd`; nothing when it does not exist. Refuses
// anything but a regular file, so a FIFO or a device named ".gitignore" cannot stall a scan.
bool read_ignore_file(int dir_fd, const char* name, std::optional<IgnoreRules>& rules, ListingError& error);

}  // namespace plotmere::scan
