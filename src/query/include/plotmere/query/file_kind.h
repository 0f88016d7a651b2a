#pragma once
// Kinds of files, told apart by their extension, for colouring the map by file type and for
// a legend of what fills a folder. Folders have no kind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "plotmere/scan/node.h"

namespace plotmere::query {

// The order is the legend's order; the values are stable (documents carry the ids below).
enum class FileKind : std::uint8_t {
    Images,
    Video,
    Audio,
    Archives,  // archives and disk images
    Documents,
    Code,      // source code, markup and data formats people edit
    Binaries,  // executables, libraries and object files
    Packages,  // installable packages
    System,    // logs, caches, locks, configuration, databases, device nodes and sockets
    Other,
};

inline constexpr std::size_t kFileKindCount = 10;

// Every kind in legend order.
inline constexpr std::array<FileKind, kFileKindCount> kFileKinds = {
    FileKind::Images, FileKind::Video,    FileKind::Audio,    FileKind::Archives, FileKind::Documents,
    FileKind::Code,   FileKind::Binaries, FileKind::Packages, FileKind::System,   FileKind::Other,
};

// The kind's id in documents: "images", "video", "audio", "archives", "documents", "code",
// "binaries", "packages", "system", "other".
std::string_view kind_id(FileKind kind);

struct KindExtension {
    std::string_view extension;  // lower-case ASCII, without the dot, at most 8 bytes
    FileKind kind;
};

// The one table of extensions the classification reads.
std::span<const KindExtension> kind_table();

// The kind a file name says. The extension is what follows the last dot, unless the dot
// starts the name (".bashrc" has none); extensions made only of digits are passed over, so
// "libc.so.6" is a library and "syslog.2.gz" an archive. ASCII letters compare without case;
// a name without a known extension is Other.
FileKind kind_of_name(std::string_view name);

// The kind of a scanned entry: by name for files (symbolic links included), System for
// device nodes, sockets and FIFOs, Other for entries that could not be read; none for folders.
std::optional<FileKind> kind_of(const scan::Node& node);

}  // namespace plotmere::query
