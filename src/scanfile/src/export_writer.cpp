#include "plotmere/scanfile/export_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "byte_sink.h"
#include "output_target.h"

namespace plotmere::scanfile {
namespace {

// Entries counted into the control at a time, and between two looks at its flag.
constexpr std::uint64_t kBatch = 1024;

void put_number(ByteSink& sink, std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    sink.write({digits, static_cast<std::size_t>(end - digits)});
}

// A JSON string holding the name's bytes as they are: quote, backslash and control characters
// escaped (DEL too: JSON allows it raw, but a reader of this format stops at it), everything
// else (bytes that are not UTF-8 included) written unchanged, which is what the readers of this
// format expect.
void put_string(ByteSink& sink, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    sink.put('"');
    std::size_t plain = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c != 0x7f && c != '"' && c != '\\') {
            continue;
        }
        sink.write(bytes.substr(plain, i - plain));
        plain = i + 1;
        switch (c) {
            case '"':
                sink.write("\\\"");
                break;
            case '\\':
                sink.write("\\\\");
                break;
            case '\b':
                sink.write("\\b");
                break;
            case '\t':
                sink.write("\\t");
                break;
            case '\n':
                sink.write("\\n");
                break;
            case '\f':
                sink.write("\\f");
                break;
            case '\r':
                sink.write("\\r");
                break;
            default: {
                const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                sink.write({escaped, sizeof escaped});
            }
        }
    }
    sink.write(bytes.substr(plain));
    sink.put('"');
}

// The info object of one entry. `parent_device` is the device its folder is on, if known.
// `name` is the entry's name (the root's: its absolute path).
void put_info(ByteSink& sink, scan::Node node, std::string_view name,
              std::optional<std::uint64_t> parent_device) {
    sink.write("{\"name\":");
    put_string(sink, name);
    const std::optional<scan::FileIdentity> id = node.identity();
    if (!node.skipped_mount() && node.entry_type() != scan::EntryType::Unknown) {
        sink.write(",\"asize\":");
        put_number(sink, node.own_bytes());
        sink.write(",\"dsize\":");
        put_number(sink, scan::blocks_to_bytes(node.own_blocks()));
    }
    if (id) {
        if (!parent_device || *parent_device != id->device) {
            sink.write(",\"dev\":");
            put_number(sink, id->device);
        }
        // The inode only where it tells names of one file apart: readers take entries with the
        // same inode for one file, also across devices, and a file linked once needs none.
        if (!node.is_dir() && id->links >= 2) {
            sink.write(",\"ino\":");
            put_number(sink, id->inode);
            sink.write(",\"hlnkc\":true,\"nlink\":");
            put_number(sink, id->links);
        }
    }
    // A folder that could not be listed (or only in part), and an entry whose metadata could
    // not be read, are read errors.
    if (!node.readable() || (node.is_dir() && !node.skipped_mount() && !node.complete() &&
                             std::all_of(node.children().begin(), node.children().end(),
                                         [](scan::Node child) { return child.complete(); }))) {
        sink.write(",\"read_error\":true");
    }
    // A folder a stopped scan did not finish: peers ignore the key, and our reader keeps it.
    if (node.partial()) {
        sink.write(",\"partial\":true");
    }
    if (node.skipped_mount()) {
        sink.write(",\"excluded\":\"otherfs\"");
    }
    // Anything that is neither a regular file nor a folder, a symbolic link included.
    if (node.entry_type() == scan::EntryType::Special || node.symlink()) {
        sink.write(",\"notreg\":true");
    }
    sink.put('}');
}

// Where the scan was taken, for the file to say so: a root given relative to the working folder
// ("T", ".", "a/") is made absolute, through its real path where it still resolves.
std::string absolute_root_name(std::string_view name) {
    if (!name.empty() && name.front() == '/') {
        return std::string(name);
    }
    const std::string relative(name);
    if (char* resolved = ::realpath(relative.c_str(), nullptr)) {
        std::string absolute(resolved);
        std::free(resolved);
        return absolute;
    }
    std::string absolute;
    if (char* folder = ::getcwd(nullptr, 0)) {
        absolute = folder;
        std::free(folder);
    }
    if (absolute.empty()) {
        return relative;  // no working folder to say
    }
    if (absolute.back() != '/') {
        absolute += '/';
    }
    absolute += relative;
    while (absolute.size() > 1 && absolute.back() == '/') {
        absolute.pop_back();
    }
    return absolute;
}

struct Frame {
    scan::Children children;
    std::size_t next = 0;
    std::optional<std::uint64_t> device;
};

std::optional<std::uint64_t> device_of(scan::Node node, std::optional<std::uint64_t> inherited) {
    const auto id = node.identity();
    return id ? std::optional<std::uint64_t>(id->device) : inherited;
}

}  // namespace

bool has_zstd_suffix(const std::string& path) {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".zst") == 0;
}

std::optional<std::string> write_export(int fd, scan::Node root, const ExportOptions& options,
                                        const scan::ScanControl& control) {
    if (!root.is_dir()) {
        // The format's root is always a folder (an array); nothing is written.
        return std::string(kRootNotAFolder);
    }
    ByteSink sink(fd, options.zstd, &control);
    sink.write("[1,2,{\"progname\":\"plotmere\",\"progver\":");
    put_string(sink, options.progver);
    sink.write(",\"timestamp\":");
    if (options.timestamp < 0) {
        sink.put('-');
    }
    put_number(sink, options.timestamp < 0 ? 0 - static_cast<std::uint64_t>(options.timestamp)
                                           : static_cast<std::uint64_t>(options.timestamp));
    sink.write("},\n");

    // A folder is an array of its own info followed by its entries; every entry on a line.
    std::uint64_t pending = 0;
    std::vector<Frame> stack;
    const auto open_entry = [&](scan::Node node, std::string_view name,
                                std::optional<std::uint64_t> parent_device) {
        if (node.is_dir()) {
            sink.put('[');
            put_info(sink, node, name, parent_device);
            stack.push_back(Frame{node.children(), 0, device_of(node, parent_device)});
        } else {
            put_info(sink, node, name, parent_device);
        }
        ++pending;
    };
    open_entry(root, absolute_root_name(root.name()), std::nullopt);
    while (!stack.empty() && !sink.failed()) {
        if (pending >= kBatch) {
            control.count_entries(pending);
            pending = 0;
            if (control.is_cancelled()) {
                return std::string("export cancelled");
            }
        }
        Frame& top = stack.back();
        if (top.next == top.children.size()) {
            sink.put(']');
            stack.pop_back();
            continue;
        }
        const scan::Node child = top.children[top.next++];
        sink.write(",\n");
        open_entry(child, child.name(), top.device);
    }
    control.count_entries(pending);
    sink.write("]\n");
    if (std::optional<std::string> error = sink.finish()) {
        return error;
    }
    if (control.is_cancelled()) {
        return std::string("export cancelled");
    }
    return std::nullopt;
}

std::optional<std::string> write_export_file(const std::string& target, scan::Node root,
                                             const ExportOptions& options, const scan::ScanControl& control) {
    return detail::write_export_to(target, root, options, control, true);
}

}  // namespace plotmere::scanfile
