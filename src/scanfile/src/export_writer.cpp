#include "plotmere/scanfile/export_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <vector>

#include "byte_sink.h"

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
// escaped, everything else (bytes that are not UTF-8 included) written unchanged, which is
// what the readers of this format expect.
void put_string(ByteSink& sink, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    sink.put('"');
    std::size_t plain = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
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
void put_info(ByteSink& sink, scan::Node node, std::optional<std::uint64_t> parent_device) {
    sink.write("{\"name\":");
    put_string(sink, node.name());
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
        sink.write(",\"ino\":");
        put_number(sink, id->inode);
        if (!node.is_dir() && id->links >= 2) {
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
    if (node.skipped_mount()) {
        sink.write(",\"excluded\":\"otherfs\"");
    }
    if (node.entry_type() == scan::EntryType::Special) {
        sink.write(",\"notreg\":true");
    }
    sink.put('}');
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
        return std::string("the scan's root is not a folder");
    }
    ByteSink sink(fd, options.zstd);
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
    const auto open_entry = [&](scan::Node node, std::optional<std::uint64_t> parent_device) {
        if (node.is_dir()) {
            sink.put('[');
            put_info(sink, node, parent_device);
            stack.push_back(Frame{node.children(), 0, device_of(node, parent_device)});
        } else {
            put_info(sink, node, parent_device);
        }
        ++pending;
    };
    open_entry(root, std::nullopt);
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
        open_entry(child, top.device);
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
    if (target.empty()) {
        return std::string("no file name given");
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) {
        return std::string("the file name names a folder");
    }
    // Hidden and beside the target, so the rename stays on one file system.
    std::string temporary = (slash == std::string::npos ? std::string() : folder) + "." + base + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return scan::os_error_text(errno);
    }
    // mkostemp makes the file private; an export gets the permissions of any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    std::optional<std::string> error = write_export(fd, root, options, control);
    if (!error && ::fsync(fd) != 0) {
        error = scan::os_error_text(errno);
    }
    if (::close(fd) != 0 && !error) {
        error = scan::os_error_text(errno);
    }
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = scan::os_error_text(errno);
    }
    if (error) {
        ::unlink(temporary.c_str());
    }
    return error;
}

}  // namespace plotmere::scanfile
