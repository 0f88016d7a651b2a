#pragma once
// Turns the entries of an export, met folder by folder as the file nests them, into a tree.
//
// An export names a folder's entries one by one, each folder's entries before the folder is
// closed, and a child block must be made whole; so the entries of every folder still open wait
// here (their names and attributes only) until the folder closes. The block is then made in
// name order, as a scan orders it, and the folder's subfolders' blocks are attached to it. Once
// the root closes, one pass settles hard links and adds up totals as a scan's reduction does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plotmere/scan/scan.h"
#include "plotmere/scan/tree_builder.h"

namespace plotmere::scanfile {

// What the file says about one entry.
struct EntryInfo {
    std::uint64_t asize = 0;
    std::uint64_t dsize = 0;
    std::optional<std::uint64_t> dev;
    std::optional<std::uint64_t> ino;
    std::optional<std::uint64_t> nlink;
    bool has_size = false;  // asize or dsize was given
    bool hlnkc = false;
    bool read_error = false;
    bool partial = false;  // a folder a stopped scan did not finish measuring
    bool notreg = false;
    enum class Excluded : std::uint8_t { No, OtherFileSystem, Pattern } excluded = Excluded::No;
};

class TreeAssembly {
public:
    // `gdu_file`: the file comes from a writer that marks only the second and later links of
    // a file (not the first), so every marked link is one whose blocks were already counted,
    // and that writes no sizes for folders, which its own reader then takes as one 4 KiB block
    // each (so do we: the totals then match what that writer's scan reported).
    explicit TreeAssembly(bool gdu_file);

    // A folder opens with its own info; its entries follow until close_folder().
    void open_folder(std::string_view name, const EntryInfo& info);
    void add_file(std::string_view name, const EntryInfo& info);
    void close_folder();
    std::size_t depth() const { return open_.size(); }

    // What the assembly holds now, in bytes, and what finish() will add to it for settling hard
    // links: the tree built so far, the open folders' entries and the buffers kept for reuse.
    // Cheap enough to ask after every entry.
    std::uint64_t memory_bytes() const;

    // After the root folder closed: hard links settled and totals added up. Nothing when the
    // control was cancelled meanwhile.
    std::optional<scan::Tree> finish(const scan::ScanControl& control);

private:
    struct Pending {
        std::uint32_t name_at;
        std::uint32_t name_size;
        EntryInfo info;
        bool folder = false;
        scan::MutableChildren block;
    };
    struct OpenFolder {
        std::string names;
        std::vector<Pending> entries;
        std::optional<std::uint64_t> device;  // its own, or inherited from above
        std::size_t slot = 0;                 // its place among its parent's entries
    };
    void add(std::string_view name, const EntryInfo& info, bool folder);
    static std::uint64_t heap_bytes(const OpenFolder& folder);
    void apply(const scan::MutableNode& node, const EntryInfo& info, bool folder,
               std::optional<std::uint64_t> device) const;

    bool gdu_file_;
    scan::TreeBuilder builder_;
    std::vector<OpenFolder> open_;
    std::string root_name_;
    EntryInfo root_info_;
    std::optional<scan::MutableNode> root_;
    std::vector<OpenFolder> spare_;    // closed folders' buffers, kept for the next ones
    std::uint64_t buffer_bytes_ = 0;   // heap_bytes() of every folder in open_ and spare_
    std::uint64_t builder_bytes_ = 0;  // the builder's, as of the last block made
    std::uint64_t linked_ = 0;         // entries finish() may have to remember as hard links
};

}  // namespace plotmere::scanfile
